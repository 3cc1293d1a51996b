/*
 * Redirects a module's fopen and fclose to wrappers that keep a running count and its peak, both
 * shared between threads and so touched only atomically.
 */
#include "tests/support/open_files_counter.h"

#include <cstdio>

#include "tests/support/import_slot.h"

namespace {

using OpenFunc = FILE*(__cdecl*)(const char* path, const char* mode);
using CloseFunc = int(__cdecl*)(FILE* file);
OpenFunc real_open = nullptr;
CloseFunc real_close = nullptr;
int open_now = 0;
int most_open = 0;

FILE* __cdecl CountingOpen(const char* path, const char* mode) {
    FILE* file = real_open(path, mode);
    if (!file) return file;
    // Failed opens stay uncounted, as no close will follow them.
    const int now = __atomic_add_fetch(&open_now, 1, __ATOMIC_SEQ_CST);
    // A failed exchange reloads `most`, so the loop ends once the peak is at least `now`: with now
    // 2 and most 1 it stores 2, unless another thread has already stored 2 or more.
    for (int most = __atomic_load_n(&most_open, __ATOMIC_SEQ_CST);
         now > most && !__atomic_compare_exchange_n(&most_open, &most, now, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);) {
    }
    Sleep(1);
    return file;
}

int __cdecl CountingClose(FILE* file) {
    // Uncounted before the real close: an open that a lock lets in only
    // after this close returns must never find this file still counted.
    __atomic_sub_fetch(&open_now, 1, __ATOMIC_SEQ_CST);
    return real_close(file);
}

}  // namespace

bool CountOpenFiles(HMODULE module) {
    void** open_slot = FindImportSlot(module, "msvcrt.dll", "fopen");
    void** close_slot = FindImportSlot(module, "msvcrt.dll", "fclose");
    if (!open_slot || !close_slot) return false;
    // Saved before the slots change, because the wrappers call through these pointers as soon as
    // they are installed.
    real_open = reinterpret_cast<OpenFunc>(*open_slot);
    real_close = reinterpret_cast<CloseFunc>(*close_slot);
    return ReplaceImport(open_slot, reinterpret_cast<void*>(&CountingOpen)) &&
           ReplaceImport(close_slot, reinterpret_cast<void*>(&CountingClose));
}

int MostOpenFilesAtOnce() {
    return __atomic_load_n(&most_open, __ATOMIC_SEQ_CST);
}

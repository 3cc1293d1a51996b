#include "tests/hosts/avisynth_win32/except_handler3.h"

#include <cstdint>

#include "tests/support/import_slot.h"

namespace {

// One __try level of the guarded function: the level around it, the filter
// expression (null for a __finally) and the __except block.
struct ScopeEntry {
    int enclosing_level;
    const void* filter;
    const void* handler;
};

// The guarded function's registration record, on its stack: its EBP is 16
// bytes past the record's start, and the EXCEPTION_POINTERS slot the filters
// read is the 4 bytes before it.
struct Registration {
    Registration* next;
    const void* handler;
    const ScopeEntry* scope_table;
    int try_level;
};
constexpr int kNoLevel = -1;
constexpr unsigned long kUnwinding = 2 | 4;  // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
constexpr int kContinueExecution = 0, kContinueSearch = 1;

extern "C" void __cdecl _global_unwind2(Registration* registration);
extern "C" void __cdecl _local_unwind2(Registration* registration, int stop_level);

// Calls a filter expression, a piece of the guarded function that reads its
// locals through EBP, with EBP set to that function's. The filter may change
// EBX, ESI and EDI, so all four are kept here.
extern "C" __attribute__((naked)) int __cdecl CallFilter(const void* filter, void* frame) {
    asm volatile(
        "pushl %ebp\n\t"
        "pushl %ebx\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movl 20(%esp), %eax\n\t"
        "movl 24(%esp), %ebp\n\t"
        "calll *%eax\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "popl %ebx\n\t"
        "popl %ebp\n\t"
        "retl\n\t");
}

// Enters an __except block with the guarded function's EBP; the block
// takes its stack pointer from that frame and never comes back here.
extern "C" __attribute__((naked, noreturn)) void __cdecl EnterHandler(const void* handler, void* frame) {
    asm volatile(
        "movl 4(%esp), %eax\n\t"
        "movl 8(%esp), %ebp\n\t"
        "jmpl *%eax\n\t");
}

extern "C" int __cdecl ExceptHandler3(EXCEPTION_RECORD* record, Registration* registration, void* context,
                                      void*) {
    if (record->ExceptionFlags & kUnwinding) {
        // Unwinding past this function: its __finally blocks run.
        _local_unwind2(registration, kNoLevel);
        return kContinueSearch;
    }
    EXCEPTION_POINTERS pointers = {record, context};
    reinterpret_cast<EXCEPTION_POINTERS**>(registration)[-1] = &pointers;
    char* frame = reinterpret_cast<char*>(registration) + 16;
    for (int level = registration->try_level; level != kNoLevel;) {
        const ScopeEntry& entry = registration->scope_table[level];
        if (entry.filter) {
            const int verdict = CallFilter(entry.filter, frame);
            if (verdict < 0) return kContinueExecution;
            if (verdict > 0) {
                // Handled here: every frame above this one unwinds, then this
                // function's own inner levels, then its __except block runs.
                _global_unwind2(registration);
                _local_unwind2(registration, level);
                registration->try_level = entry.enclosing_level;
                EnterHandler(entry.handler, frame);
            }
        }
        level = entry.enclosing_level;
    }
    return kContinueSearch;
}

}  // namespace

bool ReplaceExceptHandler3(HMODULE module) {
    void** slot = FindImportSlot(module, "msvcrt.dll", "_except_handler3");
    return slot && ReplaceImport(slot, reinterpret_cast<void*>(&ExceptHandler3));
}

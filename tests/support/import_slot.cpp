#include "tests/support/import_slot.h"

#include <cstdint>
#include <cstring>

namespace {

// The parts of a PE image that lead to its imports.
constexpr uint32_t kNtHeadersOffsetField = 0x3c;  // in the DOS header
constexpr uint32_t kOptionalHeader = 4 + 20;      // after the signature and the file header
constexpr uint16_t kPe32PlusMagic = 0x20b;
// Data directory 1, the imports: 96 bytes into a PE32 optional header, 112 into a PE32+ one.
constexpr uint32_t kImportDirectory32 = 96 + 8, kImportDirectory64 = 112 + 8;

struct ImportDescriptor {
    uint32_t original_first_thunk;  // the names, by RVA; 0 when the module has no lookup table
    uint32_t time_date_stamp;
    uint32_t forwarder_chain;
    uint32_t name;
    uint32_t first_thunk;  // the slots the loader filled in
};

bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a + 32) : *a;
        const char y = *b >= 'A' && *b <= 'Z' ? static_cast<char>(*b + 32) : *b;
        if (x != y) return false;
        if (!x) return true;
    }
}

}  // namespace

void** FindImportSlot(HMODULE module, const char* dll, const char* function) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    uint32_t nt_headers, import_rva;
    uint16_t magic;
    std::memcpy(&nt_headers, base + kNtHeadersOffsetField, 4);
    std::memcpy(&magic, base + nt_headers + kOptionalHeader, 2);
    const uint32_t directory = magic == kPe32PlusMagic ? kImportDirectory64 : kImportDirectory32;
    std::memcpy(&import_rva, base + nt_headers + kOptionalHeader + directory, 4);
    if (!import_rva) return nullptr;
    // A lookup entry is as wide as a pointer; its top bit marks an import by ordinal.
    constexpr uintptr_t kByOrdinal = uintptr_t(1) << (8 * sizeof(uintptr_t) - 1);
    for (auto* imports = reinterpret_cast<ImportDescriptor*>(base + import_rva); imports->name; ++imports) {
        if (!imports->original_first_thunk || !SameName(reinterpret_cast<const char*>(base + imports->name), dll))
            continue;
        const auto* names = reinterpret_cast<const uintptr_t*>(base + imports->original_first_thunk);
        auto** slots = reinterpret_cast<void**>(base + imports->first_thunk);
        for (int i = 0; names[i]; ++i) {
            if (names[i] & kByOrdinal) continue;
            // A hint (2 bytes), then the name.
            if (std::strcmp(reinterpret_cast<const char*>(base + names[i] + 2), function) == 0) return &slots[i];
        }
    }
    return nullptr;
}

void* ReplaceImport(void** slot, void* replacement) {
    DWORD old;
    if (!VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &old)) return nullptr;
    void* const previous = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(void*), old, &old);
    return previous;
}

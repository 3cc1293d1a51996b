// The one place that knows how the platform loads a library.
#include "host/plugin_library.h"

#include "host/script_error.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

// The name a 32-bit Windows compiler gives the extern "C" __stdcall entry
// point of one pointer argument; plugins built for the real host carry it.
constexpr char kDecoratedEntryPoint[] = "_AvisynthPluginInit@4";

std::string LastErrorText() {
    const DWORD code = GetLastError();
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string reason = length && text ? std::string(text, length) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

}  // namespace

void* OpenPluginLibrary(const std::string& path) {
    HMODULE library = nullptr;
    if (path.find_first_of("/\\") == std::string::npos) {
        library = LoadLibraryA(path.c_str());
    } else {
        // A plugin's own dependencies are looked for beside it first, as
        // when it is loaded from its folder. That search needs a full path.
        char full[MAX_PATH];
        const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
        if (length > 0 && length < sizeof full)
            library = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        else
            library = LoadLibraryA(path.c_str());
    }
    if (!library) throw ScriptError("cannot load plugin \"" + path + "\": " + LastErrorText());
    return library;
}

PluginInitFunc FindPluginEntryPoint(void* library, const std::string& path) {
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), kDecoratedEntryPoint);
    if (!symbol) throw ScriptError("plugin \"" + path + "\" has no entry point " + kDecoratedEntryPoint);
    return reinterpret_cast<PluginInitFunc>(reinterpret_cast<void (*)()>(symbol));
}

void ClosePluginLibrary(void* library) {
    if (library) FreeLibrary(static_cast<HMODULE>(library));
}

#else
#include <dlfcn.h>
#include <elf.h>

#include <cstdio>
#include <cstring>

namespace {

template <typename Header, typename Segment>
bool SegmentsEndInsideFile(std::FILE* file, long size) {
    Header header;
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(&header, sizeof header, 1, file) != 1) return true;
    if (header.e_phentsize != sizeof(Segment)) return true;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Segment segment;
        if (std::fseek(file, static_cast<long>(header.e_phoff + i * sizeof segment), SEEK_SET) != 0 ||
            std::fread(&segment, sizeof segment, 1, file) != 1)
            return true;  // a cut header table is the loader's to report
        if (segment.p_type == PT_LOAD && segment.p_offset + segment.p_filesz > static_cast<unsigned long>(size))
            return false;
    }
    return true;
}

// The loader maps a library's segments as its program headers describe
// them; a segment that runs past the end of a cut-short file raises SIGBUS
// inside dlopen. Such a file is refused before it gets there. Paths without
// a slash are searched for by the loader, so they are left to it.
void RefuseCutShortLibrary(const std::string& path) {
    if (path.find('/') == std::string::npos) return;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;  // dlopen says why
    unsigned char ident[EI_NIDENT] = {};
    bool whole = true;
    if (std::fread(ident, sizeof ident, 1, file) == 1 && std::memcmp(ident, ELFMAG, SELFMAG) == 0 &&
        std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (ident[EI_CLASS] == ELFCLASS64) whole = SegmentsEndInsideFile<Elf64_Ehdr, Elf64_Phdr>(file, size);
        if (ident[EI_CLASS] == ELFCLASS32) whole = SegmentsEndInsideFile<Elf32_Ehdr, Elf32_Phdr>(file, size);
    }
    std::fclose(file);
    if (!whole) throw ScriptError("cannot load plugin \"" + path + "\": the file is cut short (not a whole library)");
}

}  // namespace

void* OpenPluginLibrary(const std::string& path) {
    RefuseCutShortLibrary(path);
    dlerror();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        throw ScriptError("cannot load plugin \"" + path + "\": " + (reason ? reason : "unknown reason"));
    }
    return library;
}

PluginInitFunc FindPluginEntryPoint(void* library, const std::string& path) {
    dlerror();
    void* symbol = dlsym(library, VANTRICE_PLUGIN_INIT_NAME);
    if (!symbol)
        throw ScriptError("plugin \"" + path + "\" has no entry point " VANTRICE_PLUGIN_INIT_NAME);
    return reinterpret_cast<PluginInitFunc>(symbol);
}

void ClosePluginLibrary(void* library) {
    if (library) dlclose(library);
}

#endif

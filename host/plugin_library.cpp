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

void* OpenPluginLibrary(const std::string& path) {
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

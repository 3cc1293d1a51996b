/*
 * Opens the core library with the platform's loader, looks up its one entry point by name and asks
 * that for the function table; each step that fails returns null with its own text in *error.
 */
#include "tests/hosts/vapoursynth_c_host/vapoursynth_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

const VSAPI* LoadVapourSynth(const std::string& path, std::string* error) {
#if defined(_WIN32)
    // The DLLs the core needs are looked for beside it, not beside us.
    HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library) {
        *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    auto entry = reinterpret_cast<VSGetVapourSynthAPI>(
        reinterpret_cast<void*>(GetProcAddress(library, "getVapourSynthAPI")));
#else
    // RTLD_NOW makes an unresolved symbol fail here, where dlerror can name it, not at a later
    // call; RTLD_LOCAL keeps the core's symbols from resolving those of libraries loaded
    // afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        *error = "cannot load " + path + ": " + dlerror();
        return nullptr;
    }
    auto entry = reinterpret_cast<VSGetVapourSynthAPI>(dlsym(library, "getVapourSynthAPI"));
#endif
    if (!entry) {
        *error = path + " has no getVapourSynthAPI";
        return nullptr;
    }
    const VSAPI* api = entry(VAPOURSYNTH_API_VERSION);
    if (!api) *error = path + " does not offer API " + std::to_string(VAPOURSYNTH_API_MAJOR) + "." +
                       std::to_string(VAPOURSYNTH_API_MINOR);
    return api;
}

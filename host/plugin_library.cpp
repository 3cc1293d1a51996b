// The one place that knows how the platform loads a library.
#include "host/plugin_library.h"

#include <dlfcn.h>

#include "host/script_error.h"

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

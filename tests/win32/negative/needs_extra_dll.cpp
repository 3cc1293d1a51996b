// Negative build for the frame-server model: a plugin that needs another
// DLL of ours beside it (extra_dll.cpp). Alone in its folder it cannot load.
__declspec(dllimport) int __cdecl ExtraValue();

extern "C" const char* __stdcall AvisynthPluginInit(void*) {
    return ExtraValue() ? nullptr : "";
}

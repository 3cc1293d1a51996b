// The DLL's entry point. Loading and unloading run nothing of the plugin's:
// there is no C runtime to start here (msvcrt.dll starts itself), no static
// object and nothing to do at exit.
extern "C" int __stdcall _DllMainCRTStartup(void*, unsigned long, void*) {
    return 1;
}

// The DLL that needs_extra_dll.cpp imports from.
__declspec(dllexport) int __cdecl ExtraValue() {
    return 1;
}

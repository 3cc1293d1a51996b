// The entry point of the Win32 test programs: msvcrt.dll's arguments, then
// main, then exit (which flushes the streams).
#include <stdlib.h>

extern "C" int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expand_wildcards, int* start_info);

int main(int argc, char** argv);

extern "C" void __cdecl mainCRTStartup() {
    int argc = 0;
    char** argv = nullptr;
    char** env = nullptr;
    int start_info = 0;
    __getmainargs(&argc, &argv, &env, 0, &start_info);
    exit(main(argc, argv));
}

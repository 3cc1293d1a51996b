// The C runtime functions of <stdlib.h> this build calls, as msvcrt.dll
// exports them. (clang's intrinsic headers include this file.)
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
void* __cdecl malloc(size_t size);
void* __cdecl calloc(size_t count, size_t size);
void __cdecl free(void* block);
int __cdecl abs(int value);
int __cdecl atoi(const char* text);
long __cdecl strtol(const char* text, char** end, int base);
__declspec(noreturn) void __cdecl exit(int code);
__declspec(noreturn) void __cdecl _exit(int code);
__declspec(noreturn) void __cdecl abort(void);
#ifdef __cplusplus
}
#endif

// The C runtime functions of <string.h> this build calls, as msvcrt.dll
// exports them.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif
// The two ranges must not overlap; memmove takes overlapping ones.
void* __cdecl memcpy(void* dst, const void* src, size_t size);
void* __cdecl memmove(void* dst, const void* src, size_t size);
void* __cdecl memset(void* dst, int value, size_t size);
// Compares exactly size bytes and goes on past a zero byte, where strncmp stops.
int __cdecl memcmp(const void* a, const void* b, size_t size);
size_t __cdecl strlen(const char* s);
int __cdecl strcmp(const char* a, const char* b);
int __cdecl strncmp(const char* a, const char* b, size_t size);
void* __cdecl memchr(const void* s, int c, size_t size);
// Takes const text but returns a plain pointer into it, as C does, so the compiler won't stop a
// write to constant text.
char* __cdecl strchr(const char* s, int c);
char* __cdecl strrchr(const char* s, int c);
char* __cdecl strstr(const char* s, const char* part);
#ifdef __cplusplus
}
#endif

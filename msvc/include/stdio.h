// The C runtime functions of <stdio.h> this build calls, as msvcrt.dll
// exports them. FILE stays opaque; a stream opened with "a" or "w" is in
// text mode, where msvcrt writes "\n" as CR LF.
#pragma once

#include <stdarg.h>
#include <stddef.h>

typedef struct _iobuf FILE;

#ifdef __cplusplus
extern "C" {
#endif
FILE* __cdecl fopen(const char* path, const char* mode);
int __cdecl fclose(FILE* stream);
int __cdecl fprintf(FILE* stream, const char* format, ...);
int __cdecl vfprintf(FILE* stream, const char* format, va_list args);
int __cdecl printf(const char* format, ...);
int __cdecl vprintf(const char* format, va_list args);
size_t __cdecl fread(void* buffer, size_t size, size_t count, FILE* stream);
size_t __cdecl fwrite(const void* buffer, size_t size, size_t count, FILE* stream);
int __cdecl fflush(FILE* stream);  // null: every open stream
char* __cdecl fgets(char* buffer, int size, FILE* stream);
int __cdecl fputs(const char* text, FILE* stream);
int __cdecl puts(const char* text);
int __cdecl putchar(int c);
int __cdecl fseek(FILE* stream, long offset, int origin);
long __cdecl ftell(FILE* stream);
int __cdecl remove(const char* path);
// msvcrt's own: no terminating zero when the text is cut.
int __cdecl _vsnprintf(char* buffer, size_t size, const char* format, va_list args);
#ifdef __cplusplus
}
#endif

#define SEEK_SET 0
#define SEEK_CUR 1
#define SEEK_END 2

// C99's snprintf, which msvcrt.dll lacks: always terminated.
static inline int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    if (size == 0) return 0;
    int written = _vsnprintf(buffer, size, format, args);
    buffer[size - 1] = 0;
    return written;
}
static inline int snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = vsnprintf(buffer, size, format, args);
    va_end(args);
    return written;
}

// The few KERNEL32 functions and types the Win32 test programs use, declared
// as the system exports them (stdcall). The plugin includes none of this.
#pragma once

#include <stddef.h>

// On 32-bit x86 the callee pops its arguments under stdcall, so a pointer type or prototype here
// that lost WINAPI would leave the stack pointer wrong after the call.
#define WINAPI __stdcall

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// long stays 32 bits on Windows even for x64, so DWORD and LONG keep the width the system expects;
// sizes and addresses need size_t instead.
typedef unsigned long DWORD;
typedef long LONG;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef DWORD* PDWORD;
typedef struct HINSTANCE__* HMODULE;
// The empty parameter list is a placeholder: cast the pointer to the export's real signature and
// calling convention before calling through it.
typedef int(WINAPI* FARPROC)();

#define TRUE 1
#define FALSE 0

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
// VirtualFree takes this flag with size 0 and the base address that VirtualAlloc returned; any
// other size makes the call fail.
#define MEM_RELEASE 0x8000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
// A modifier, to be combined with an access right such as PAGE_READWRITE. The first touch raises
// STATUS_GUARD_PAGE_VIOLATION and clears the guard, so a second touch goes through.
#define PAGE_GUARD 0x100

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x0008

#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOOPENFILEERRORBOX 0x8000

#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_EXECUTION (-1)
#define STATUS_ACCESS_VIOLATION 0xC0000005u
#define STATUS_GUARD_PAGE_VIOLATION 0x80000001u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

typedef struct _EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    struct _EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
    DWORD NumberParameters;
    // Just the first NumberParameters entries hold data. For an access violation, entry 0 tells a
    // read (0) from a write (1) and entry 1 is the address touched, hence the pointer-wide type.
    size_t ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD;

typedef struct _EXCEPTION_POINTERS {
    EXCEPTION_RECORD* ExceptionRecord;
    void* ContextRecord;
} EXCEPTION_POINTERS;

typedef LONG(WINAPI* LPTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* info);
typedef LONG(WINAPI* PVECTORED_EXCEPTION_HANDLER)(EXCEPTION_POINTERS* info);

typedef struct _SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    size_t dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO;

#ifdef __cplusplus
extern "C" {
#endif
__declspec(dllimport) __declspec(noreturn) void WINAPI ExitProcess(unsigned exit_code);
__declspec(dllimport) DWORD WINAPI GetLastError(void);
__declspec(dllimport) unsigned WINAPI SetErrorMode(unsigned mode);
__declspec(dllimport) HMODULE WINAPI LoadLibraryA(const char* path);
__declspec(dllimport) HMODULE WINAPI LoadLibraryExA(const char* path, void* reserved, DWORD flags);
__declspec(dllimport) FARPROC WINAPI GetProcAddress(HMODULE module, const char* name);
__declspec(dllimport) BOOL WINAPI FreeLibrary(HMODULE module);
__declspec(dllimport) BOOL WINAPI DeleteFileA(const char* path);
__declspec(dllimport) HMODULE WINAPI GetModuleHandleA(const char* name);
__declspec(dllimport) void WINAPI GetSystemInfo(SYSTEM_INFO* info);
__declspec(dllimport) BOOL WINAPI IsProcessorFeaturePresent(DWORD feature);
__declspec(dllimport) LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
__declspec(dllimport) BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD type);
// old_protect must point to a real DWORD: with null the call fails and the protection stays
// unchanged.
__declspec(dllimport) BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD protect, PDWORD old_protect);
__declspec(dllimport) LPTOP_LEVEL_EXCEPTION_FILTER WINAPI
SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// A nonzero first puts the handler ahead of those already registered. Keep the returned handle,
// since RemoveVectoredExceptionHandler takes that and not the function.
__declspec(dllimport) void* WINAPI AddVectoredExceptionHandler(unsigned long first, PVECTORED_EXCEPTION_HANDLER handler);
__declspec(dllimport) unsigned long WINAPI RemoveVectoredExceptionHandler(void* handle);
__declspec(dllimport) void WINAPI Sleep(DWORD milliseconds);
#ifdef __cplusplus
}
#endif

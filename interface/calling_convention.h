// How the frame servers' 32-bit Windows builds call: the keywords every
// interface header here puts on its slots and entry points. Elsewhere (our
// own host on Linux) there is one convention, and the entry point is the
// library's one visible symbol.
#pragma once

#if defined(_WIN32)
#define VANTRICE_CC_STDCALL __stdcall
#define VANTRICE_CC_CDECL __cdecl
// No dllexport: the Win32 build exports the entry point under its decorated
// name from a .def file, and dllexport would add an undecorated second one.
#define VANTRICE_EXPORT extern "C"
#else
#define VANTRICE_CC_STDCALL
#define VANTRICE_CC_CDECL
#define VANTRICE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

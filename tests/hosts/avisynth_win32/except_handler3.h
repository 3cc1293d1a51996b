// A stand-in for msvcrt's _except_handler3 in one loaded module, for Wine 8.0.
//
// avisynth.dll guards its calls of script functions with __try/__except,
// whose frames msvcrt's _except_handler3 handles. Its filter expressions
// change ESI and EDI, which MSVC's code may do; Wine 8.0's _except_handler3
// does not keep them across its call of the filter, then walks a garbage
// scope table, and the process dies on the first script error. The module's
// import slot for that handler is pointed at one with MSVC's semantics
// instead; the file on disk is untouched.
#pragma once

#include <windows.h>

// Points `module`'s import of msvcrt.dll!_except_handler3 at the stand-in.
// False when the module imports no such function or the slot cannot be
// written.
bool ReplaceExceptHandler3(HMODULE module);

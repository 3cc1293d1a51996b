// The import-table slots of a loaded module, for test programs that put a
// stand-in of their own between a module and a function it imports (the
// module on disk is untouched). Built for 32- and 64-bit Windows alike.
#pragma once

#include <windows.h>

// The slot through which `module` calls `function` of `dll` (the DLL's name
// compared without case), or null. Only imports by name are found, through
// the module's lookup table: a module linked without one (the loader has
// overwritten its only table with addresses) names none.
void** FindImportSlot(HMODULE module, const char* dll, const char* function);

// Points the slot at `replacement` and returns what it held, or null when
// the slot cannot be written.
void* ReplaceImport(void** slot, void* replacement);

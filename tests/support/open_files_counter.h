// Counts how many files a loaded module holds open at once through
// msvcrt.dll's fopen and fclose: for a test program that must see whether
// a plugin's log appends, made on the host's threads, ever overlap. The
// module's import slots are pointed at counting stand-ins (the file on disk
// is untouched).
#pragma once

#include <windows.h>

// From here on, counts the files `module` opens and closes. Each open is
// held for a millisecond, so that opens made at once on several threads
// are seen at once. False when the module imports neither function.
bool CountOpenFiles(HMODULE module);

// The most files the module held open at once so far.
int MostOpenFilesAtOnce();

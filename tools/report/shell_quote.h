// Words of a command line for the shell a user pastes it into: a POSIX
// shell, cmd.exe or PowerShell, each of which must hand the program the text
// exactly as it is, whatever it holds.
#pragma once

#include <string>

enum class Shell { kPosix, kCmd, kPowerShell };

// cmd.exe for the Windows build, where a user pastes into a console; a
// POSIX shell elsewhere.
Shell DefaultShell();

// "posix", "cmd", "powershell".
const char* ShellName(Shell shell);

// The shell of that name; false for any other name.
bool ParseShell(const std::string& name, Shell& shell);

// `text` as one word for `shell`, that the program receives unchanged:
// - posix: in single quotes, a single quote inside as '\''.
// - cmd: in double quotes as the C runtime of the program reads them
//   (backslashes doubled before a quote), with % and ! outside the quotes,
//   so that no %NAME% or !NAME! between them can name a variable; text with
//   a double quote (which no Windows file name has) is escaped with carets
//   throughout instead. Meant for the console (not a batch file, where %
//   doubles) with delayed expansion off, as cmd.exe starts.
// - powershell: in single quotes, each single quote (and its typographic
//   forms, which PowerShell takes for one) doubled.
std::string ShellQuote(const std::string& text, Shell shell = Shell::kPosix);

// Whether `shell` can hand `text` to a program at all: cmd.exe cannot pass
// a line break or a NUL, no shell passes a NUL.
bool ShellCanPass(const std::string& text, Shell shell);

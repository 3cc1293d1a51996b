#include "tools/report/shell_quote.h"

#include <cstring>

namespace {

std::string PosixQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// cmd.exe hands a program its command line as typed, after its own pass
// (%NAME% expanded; ^ escapes, and & | < > ( ) special, outside double
// quotes); the program's C runtime then splits it into words (double quotes
// group, backslashes escape only a quote). The word is written for the
// runtime first: quoted pieces, with % and ! between them, so that the text
// between any two of them holds a quote and names no variable, and a double
// quote as \" outside the pieces.
std::string RuntimeWord(const std::string& text, bool& has_quote) {
  std::string out;
  bool open = false;
  size_t backslashes = 0;  // ending the open piece: doubled when it closes
  auto close = [&] {
    if (open) out.append(backslashes, '\\').append(1, '"');
    open = false;
    backslashes = 0;
  };
  for (char c : text) {
    if (c == '%' || c == '!') {
      close();
      out += c;
    } else if (c == '"') {
      close();
      out += "\\\"";
      has_quote = true;
    } else {
      if (!open) out += '"';
      open = true;
      out += c;
      backslashes = c == '\\' ? backslashes + 1 : 0;
    }
  }
  close();
  return out.empty() ? "\"\"" : out;
}

std::string CmdQuote(const std::string& text) {
  bool has_quote = false;
  const std::string word = RuntimeWord(text, has_quote);
  // Without a double quote in the text, cmd.exe's quoting agrees with the
  // runtime's and leaves the quoted pieces alone. With one, the two disagree
  // on what is quoted: then cmd.exe sees no quote at all, every character it
  // treats specially escaped with a caret.
  if (!has_quote) return word;
  std::string out;
  for (char c : word) {
    if (c != '\0' && std::strchr("^&|<>()%!\"", c)) out += '^';
    out += c;
  }
  return out;
}

// PowerShell ends a single-quoted string at ' and at the typographic single
// quotes U+2018 to U+201B alike; any of them doubled stands for itself.
std::string PowerShellQuote(const std::string& text) {
  std::string out = "'";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\'') {
      out += "''";
      continue;
    }
    if (i + 2 < text.size() && text.compare(i, 2, "\xE2\x80") == 0 &&
        static_cast<unsigned char>(text[i + 2]) >= 0x98 && static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
      const std::string quote = text.substr(i, 3);
      out += quote + quote;
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out + "'";
}

}  // namespace

Shell DefaultShell() {
#ifdef _WIN32
  return Shell::kCmd;
#else
  return Shell::kPosix;
#endif
}

const char* ShellName(Shell shell) {
  switch (shell) {
    case Shell::kPosix: return "posix";
    case Shell::kCmd: return "cmd";
    case Shell::kPowerShell: return "powershell";
  }
  return "";
}

bool ParseShell(const std::string& name, Shell& shell) {
  for (Shell s : {Shell::kPosix, Shell::kCmd, Shell::kPowerShell}) {
    if (name == ShellName(s)) {
      shell = s;
      return true;
    }
  }
  return false;
}

std::string ShellQuote(const std::string& text, Shell shell) {
  switch (shell) {
    case Shell::kPosix: return PosixQuote(text);
    case Shell::kCmd: return CmdQuote(text);
    case Shell::kPowerShell: return PowerShellQuote(text);
  }
  return PosixQuote(text);
}

bool ShellCanPass(const std::string& text, Shell shell) {
  if (text.find('\0') != std::string::npos) return false;
  return shell != Shell::kCmd || text.find_first_of("\r\n") == std::string::npos;
}

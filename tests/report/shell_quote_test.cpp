#include "tools/report/shell_quote.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// --- the shells' documented rules, read back -------------------------------

// PowerShell (about_Quoting_Rules): a single-quoted string is literal; it
// starts and ends at any of ' and U+2018 to U+201B, and two of them in a row
// stand for one. The word must be one such string and nothing else.
bool PowerShellRead(const std::string& word, std::string& value) {
  auto quote_at = [&](size_t i) -> size_t {  // length of the quote at i, 0 for none
    if (i < word.size() && word[i] == '\'') return 1;
    if (i + 2 < word.size() && word.compare(i, 2, "\xE2\x80") == 0 &&
        static_cast<unsigned char>(word[i + 2]) >= 0x98 && static_cast<unsigned char>(word[i + 2]) <= 0x9B)
      return 3;
    return 0;
  };
  size_t i = quote_at(0);
  if (i == 0) return false;
  value.clear();
  while (i < word.size()) {
    const size_t q = quote_at(i);
    if (q == 0) {
      value += word[i++];
      continue;
    }
    const size_t next = quote_at(i + q);
    if (next == 0) return i + q == word.size();  // the closing quote ends the word
    value += word.substr(i, q);  // doubled: one of them
    i += q + next;
  }
  return false;  // never closed
}

// cmd.exe on the console, with delayed expansion off: outside double quotes
// a caret takes the next character literally and & | < > ( ) would end or
// redirect the command; a double quote, unless escaped, switches quoting.
// %NAME% is expanded where NAME is defined; the words here must name none.
// Then the C runtime's rules (Microsoft's "Parsing C++ command-line
// arguments"): white space outside quotes ends a word, 2n backslashes before
// a quote are n and the quote groups, 2n+1 are n and a literal quote,
// backslashes elsewhere are literal.
bool CmdRead(const std::string& word, std::vector<std::string>& args) {
  std::string line;
  bool quoted = false;
  for (size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '^') {
      if (++i == word.size()) return false;
      line += word[i];
      continue;
    }
    if (!quoted && std::string("&|<>()").find(c) != std::string::npos) return false;
    line += c;
  }
  // No variable can be named: between two % (or two !) there is a quote, or
  // nothing.
  for (char mark : {'%', '!'}) {
    for (size_t a = line.find(mark); a != std::string::npos;) {
      const size_t b = line.find(mark, a + 1);
      if (b == std::string::npos) break;
      if (b > a + 1 && line.substr(a + 1, b - a - 1).find('"') == std::string::npos) return false;
      a = b;
    }
  }
  args.clear();
  std::string arg;
  bool in_word = false, in_quotes = false;
  for (size_t i = 0; i < line.size();) {
    const char c = line[i];
    if (!in_quotes && (c == ' ' || c == '\t')) {
      if (in_word) args.push_back(arg), arg.clear(), in_word = false;
      ++i;
      continue;
    }
    in_word = true;
    if (c == '\\') {
      size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2) arg += '"', ++i;
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      in_quotes = !in_quotes;
      ++i;
      continue;
    }
    arg += c;
    ++i;
  }
  if (in_word) args.push_back(arg);
  return true;
}

// Names people give files, and what shells find hard.
const std::vector<std::string> kTexts = {
    "clip.mkv",
    "Movie (2001) DVD.mkv",
    "it's a clip.mkv",
    "100% & more ^ | <x> (y).mkv",
    "%PATH% !PATH! %%x%% !!",
    "%",
    "a%b",
    "end%",
    "dir\\sub\\",
    "dir\\ sub\\\\%x",
    "say \"hi\" & bye.mkv",
    "a\"b&c|d",
    "\"\\\"",
    "trailing \\\"",
    "tab\there",
    "caf\xC3\xA9 \xE2\x80\x98quoted\xE2\x80\x99 \xE2\x80\x9Ax\xE2\x80\x9B",
    "''",
    "$(rm -rf ~) `x` $HOME;*?[]{}",
    "",
    "setfield=tff,separatefields,select=eq(mod(n\\,10)\\,0)+eq(mod(n\\,10)\\,2)",
};

TEST(ShellQuote, PowerShellReadsBackEveryText) {
  for (const std::string& text : kTexts) {
    std::string back;
    const std::string word = ShellQuote(text, Shell::kPowerShell);
    EXPECT_TRUE(PowerShellRead(word, back) && back == text) << word;
  }
}

TEST(ShellQuote, CmdAndTheRuntimeReadBackEveryText) {
  for (const std::string& text : kTexts) {
    std::vector<std::string> args;
    const std::string word = ShellQuote(text, Shell::kCmd);
    EXPECT_TRUE(CmdRead(word, args)) << word;
    EXPECT_EQ(args, std::vector<std::string>{text}) << word;
  }
}

struct Quoted {
  std::string text;
  Shell shell;
  std::string word;
};
void PrintTo(const Quoted& q, std::ostream* os) { *os << ShellName(q.shell) << ": " << q.text; }

class ShellQuoteAs : public testing::TestWithParam<Quoted> {};

TEST_P(ShellQuoteAs, TheWordAUserPastes) { EXPECT_EQ(ShellQuote(GetParam().text, GetParam().shell), GetParam().word); }

INSTANTIATE_TEST_SUITE_P(
    Words, ShellQuoteAs,
    testing::Values(
        Quoted{"clip.mkv", Shell::kPosix, "'clip.mkv'"},
        Quoted{"", Shell::kPosix, "''"},
        Quoted{"it's a clip.mkv", Shell::kPosix, "'it'\\''s a clip.mkv'"},
        Quoted{"''", Shell::kPosix, "''\\'''\\'''"},
        Quoted{"$(rm -rf ~) `x` \\ \"q\"\n*", Shell::kPosix, "'$(rm -rf ~) `x` \\ \"q\"\n*'"},
        // cmd: quoted pieces, % and ! between them; backslashes doubled only
        // before a quote.
        Quoted{"Movie (2001) DVD.mkv", Shell::kCmd, "\"Movie (2001) DVD.mkv\""},
        Quoted{"it's & that ^.mkv", Shell::kCmd, "\"it's & that ^.mkv\""},
        Quoted{"", Shell::kCmd, "\"\""},
        Quoted{"50% off!.mkv", Shell::kCmd, "\"50\"%\" off\"!\".mkv\""},
        Quoted{"%PATH%", Shell::kCmd, "%\"PATH\"%"},
        Quoted{"dir\\", Shell::kCmd, "\"dir\\\\\""},
        Quoted{"a\\%b", Shell::kCmd, "\"a\\\\\"%\"b\""},
        Quoted{"a\\b", Shell::kCmd, "\"a\\b\""},
        // A double quote (no file name has one): carets throughout.
        Quoted{"say \"hi\" (x)", Shell::kCmd, "^\"say ^\"\\^\"^\"hi^\"\\^\"^\" ^(x^)^\""},
        Quoted{"clip.mkv", Shell::kPowerShell, "'clip.mkv'"},
        Quoted{"it's $x `y`.mkv", Shell::kPowerShell, "'it''s $x `y`.mkv'"},
        Quoted{"\xE2\x80\x99", Shell::kPowerShell, "'\xE2\x80\x99\xE2\x80\x99'"},
        Quoted{"\xE2\x80\x9C\"\xE2\x80\x9D", Shell::kPowerShell, "'\xE2\x80\x9C\"\xE2\x80\x9D'"}),
    [](const testing::TestParamInfo<Quoted>& info) { return "case" + std::to_string(info.index); });

TEST(ShellQuote, TheShellsByName) {
  for (Shell s : {Shell::kPosix, Shell::kCmd, Shell::kPowerShell}) {
    Shell parsed = s == Shell::kPosix ? Shell::kCmd : Shell::kPosix;
    EXPECT_TRUE(ParseShell(ShellName(s), parsed));
    EXPECT_EQ(parsed, s);
  }
  Shell shell = Shell::kCmd;
  for (const char* name : {"", "sh", "bash", "CMD", "pwsh"}) EXPECT_FALSE(ParseShell(name, shell)) << name;
  EXPECT_EQ(shell, Shell::kCmd);
#ifdef _WIN32
  EXPECT_EQ(DefaultShell(), Shell::kCmd);
#else
  EXPECT_EQ(DefaultShell(), Shell::kPosix);
#endif
}

TEST(ShellQuote, WhatNoShellCanPass) {
  EXPECT_TRUE(ShellCanPass("a\nb", Shell::kPosix));
  EXPECT_TRUE(ShellCanPass("a\nb", Shell::kPowerShell));
  EXPECT_FALSE(ShellCanPass("a\nb", Shell::kCmd));
  EXPECT_FALSE(ShellCanPass("a\rb", Shell::kCmd));
  EXPECT_TRUE(ShellCanPass("a%b!c^\"", Shell::kCmd));
  for (Shell s : {Shell::kPosix, Shell::kCmd, Shell::kPowerShell})
    EXPECT_FALSE(ShellCanPass(std::string("a\0b", 3), s)) << ShellName(s);
}

}  // namespace

// Writes the words of its command line after the program's name to
// argv.bin in the current folder, each in UTF-8 and ended by a NUL. It
// splits the command line as ffmpeg does on Windows (CommandLineToArgvW on
// the wide command line), so a word arrives here as it would reach ffmpeg.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!words) return 2;
  std::FILE* out = std::fopen("argv.bin", "wb");
  if (!out) return 2;
  for (int i = 1; i < count; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, words[i], -1, nullptr, 0, nullptr, nullptr);
    std::string word(static_cast<size_t>(size), '\0');  // the NUL included
    WideCharToMultiByte(CP_UTF8, 0, words[i], -1, word.data(), size, nullptr, nullptr);
    std::fwrite(word.data(), 1, word.size(), out);
  }
  LocalFree(words);
  return std::fclose(out) == 0 ? 0 : 2;
}

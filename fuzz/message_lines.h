// What the log readers' fuzz entries take apart: a text's lines as the
// readers split them, and a number in a refusal's message.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace fuzz_text {

// At each '\n'; a last line without one counts too.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t eol = text.find('\n', at);
        if (eol == std::string::npos) eol = text.size();
        lines.push_back(text.substr(at, eol - at));
        at = eol + 1;
    }
    return lines;
}

// The decimal at `from` in the message, up to the next non-digit, or 0.
inline size_t LineNumberIn(const std::string& message, size_t from) {
    size_t n = 0, i = from;
    while (i < message.size() && message[i] >= '0' && message[i] <= '9' && n < 1000000000) n = n * 10 + (message[i++] - '0');
    return i > from ? n : 0;
}

}  // namespace fuzz_text

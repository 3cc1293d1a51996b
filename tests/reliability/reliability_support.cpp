/*
 * Builds small Y4M streams, cuts such streams back into payloads, checks score logs and runs the
 * program with its peak memory measured. MakeY4M and Y4MPayloads share one layout, a header line
 * and then a FRAME line before each payload, and must be given the same frame_bytes. SplitLogLines
 * feeds LogIsWhole, which judges a line by its exact width, digits and CR LF, so a cut line is
 * rejected.
 */
#include "tests/reliability/reliability_support.h"

#include "tests/support/test_dir.h"

const char* const kRunPath = VANTRICE_RUN_PATH;
const char* const kPluginPath = VANTRICE_PLUGIN_PATH;

std::string FreshTestDir() { return FreshTestDir("vantrice_reliability"); }

size_t Frame422Bytes(int w, int h) {
    // Chroma width rounds up: 5 x 2 gives 10 + 2 * 3 * 2 = 22. The casts keep the products out of
    // int arithmetic.
    return size_t(w) * h + 2 * size_t((w + 1) / 2) * h;
}

std::string MakeY4M(const std::string& header, int frames, size_t frame_bytes) {
    std::string out = header + "\n";
    for (int f = 0; f < frames; ++f) {
        out += "FRAME\n";
        // 71 is odd, so a position gets the same byte again only 256 frames later, and swapped or
        // repeated frames show. Byte 7 of frame 1 is 203 + 71 + 1 = 275, stored as 19.
        for (size_t i = 0; i < frame_bytes; ++i) out += static_cast<char>((i * 29 + size_t(f) * 71 + i / 7) & 0xFF);
    }
    return out;
}

std::vector<std::string> Y4MPayloads(const std::string& bytes, size_t frame_bytes) {
    std::vector<std::string> frames;
    size_t at = bytes.find('\n');
    while (at != std::string::npos && at + 1 < bytes.size()) {
        const size_t eol = bytes.find('\n', at + 1);
        if (eol == std::string::npos) break;
        frames.push_back(bytes.substr(eol + 1, frame_bytes));
        // Now at the payload's last byte, so the next search starts on the following FRAME line
        // and an LF among the pixels is not taken for a line end. A cut last frame is kept,
        // shorter than frame_bytes.
        at = eol + frame_bytes;
    }
    return frames;
}

std::vector<std::string> SplitLogLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        const size_t lf = log.find('\n', start);
        if (lf == std::string::npos) {
            lines.push_back(log.substr(start));  // no line end: a cut line
            break;
        }
        lines.push_back(log.substr(start, lf + 1 - start));
        start = lf + 1;
    }
    return lines;
}

namespace {

// An unsigned decimal right-aligned in exactly `width` characters at `at`:
// spaces, then digits without a leading zero (0 itself is one digit).
bool IsField(const std::string& line, size_t at, size_t width) {
    size_t i = at;
    while (i < at + width && line[i] == ' ') ++i;
    if (i == at + width) return false;  // no digit
    if (line[i] == '0' && i + 1 < at + width) return false;
    for (; i < at + width; ++i)
        if (line[i] < '0' || line[i] > '9') return false;
    return true;
}

// The frame number in 6 characters, then `scores` times a space and a
// score in 8 characters.
bool IsScoreLine(const std::string& line, size_t scores) {
    // Ten scores make 96 characters, one makes 15. The size test must come first, because IsField
    // indexes the line without checking its length.
    if (line.size() != 6 + 9 * scores || !IsField(line, 0, 6)) return false;
    for (size_t k = 0; k < scores; ++k) {
        const size_t at = 6 + 9 * k;
        if (line[at] != ' ' || !IsField(line, at + 1, 8)) return false;
    }
    return true;
}

}  // namespace

bool IsTenScoreLine(const std::string& line) {
    return IsScoreLine(line, 10);
}

bool LogIsWhole(const std::string& log, size_t& lines) {
    // On a false return this holds the number of good lines before the first bad one.
    lines = 0;
    for (const std::string& l : SplitLogLines(log)) {
        if (l.size() < 2 || l.compare(l.size() - 2, 2, "\r\n") != 0) return false;
        const std::string body = l.substr(0, l.size() - 2);
        if (!IsScoreLine(body, 10) && !IsScoreLine(body, 1)) return false;
        ++lines;
    }
    return true;
}

ProcessResult RunVantrice(const std::vector<std::string>& args, const std::string& dir, long address_space_limit_mb,
                          const std::string& stdin_path) {
    std::vector<std::string> argv{kRunPath, "-q"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.cwd = dir;
    options.stdin_path = stdin_path;
    options.address_space_limit_mb = address_space_limit_mb;
    options.measure_peak_memory = true;
    return RunProcess(argv, options);
}

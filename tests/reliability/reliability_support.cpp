#include "tests/reliability/reliability_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

const char* const kRunPath = VANTRICE_RUN_PATH;
const char* const kPluginPath = VANTRICE_PLUGIN_PATH;

namespace fs = std::filesystem;

std::string FreshTestDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    const fs::path dir = fs::path(::testing::TempDir()) / "vantrice_reliability" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

size_t Frame422Bytes(int w, int h) {
    return size_t(w) * h + 2 * size_t((w + 1) / 2) * h;
}

std::string MakeY4M(const std::string& header, int frames, size_t frame_bytes) {
    std::string out = header + "\n";
    for (int f = 0; f < frames; ++f) {
        out += "FRAME\n";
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

// An unsigned decimal right-aligned in exactly `width` characters: spaces,
// then digits without a leading zero (0 itself is one digit).
std::string FieldPattern(int width) {
    std::string p = "(?:";
    for (int digits = 1; digits <= width; ++digits) {
        if (digits > 1) p += "|";
        p += " {" + std::to_string(width - digits) + "}";
        p += digits == 1 ? "[0-9]" : "[1-9][0-9]{" + std::to_string(digits - 1) + "}";
    }
    return p + ")";
}

const std::regex& TenScoreLine() {
    static const std::regex r(FieldPattern(6) + "(?: " + FieldPattern(8) + "){10}");
    return r;
}

const std::regex& OneScoreLine() {
    static const std::regex r(FieldPattern(6) + " " + FieldPattern(8));
    return r;
}

}  // namespace

bool IsTenScoreLine(const std::string& line) {
    return std::regex_match(line, TenScoreLine());
}

bool LogIsWhole(const std::string& log, size_t& lines) {
    lines = 0;
    for (const std::string& l : SplitLogLines(log)) {
        if (l.size() < 2 || l.compare(l.size() - 2, 2, "\r\n") != 0) return false;
        const std::string body = l.substr(0, l.size() - 2);
        if (!IsTenScoreLine(body) && !std::regex_match(body, OneScoreLine())) return false;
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
    return RunProcess(argv, options);
}

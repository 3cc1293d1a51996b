/*
 * Computes the expected log of a clip in plain, unhurried code. ReadLuma loads the luma planes of
 * a Y4M file; ReferenceLog walks the frames in order, has ReferenceScores weave the fields of
 * frames n and n + 1 in ten ways, and prints the chosen columns. All arithmetic is on integers, so
 * its text can be compared byte for byte.
 */
#include "tests/run/comb_reference.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

LumaClip ReadLuma(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t eol = bytes.find('\n');
    if (bytes.compare(0, 10, "YUV4MPEG2 ") != 0 || eol == std::string::npos)
        throw std::runtime_error(path + " is no Y4M file");
    const std::string header = bytes.substr(0, eol);
    LumaClip clip;
    std::string colour = "420";
    size_t pos = 0;
    while ((pos = header.find(' ', pos)) != std::string::npos) {
        ++pos;
        const char tag = header[pos];
        // For the last tag find gives npos; the length is then huge and substr cuts it at the end
        // of the header.
        const std::string value = header.substr(pos + 1, header.find(' ', pos) - pos - 1);
        if (tag == 'W') clip.width = std::atoi(value.c_str());
        if (tag == 'H') clip.height = std::atoi(value.c_str());
        if (tag == 'C') colour = value;
    }
    const size_t luma = size_t(clip.width) * clip.height;
    const size_t cw = size_t(clip.width + 1) / 2;
    // A value starting with 422 has chroma lines for every luma line; anything else is measured as
    // 4:2:0, with both chroma sizes rounded up.
    const size_t chroma = colour.rfind("422", 0) == 0 ? cw * clip.height : cw * ((clip.height + 1) / 2);
    size_t at = eol + 1;
    while (at < bytes.size()) {
        const size_t line_end = bytes.find('\n', at);
        if (bytes.compare(at, 5, "FRAME") != 0 || line_end == std::string::npos)
            throw std::runtime_error(path + ": no FRAME header");
        at = line_end + 1;
        if (at + luma + 2 * chroma > bytes.size()) throw std::runtime_error(path + ": truncated");
        // Only luma is kept. The chroma counts just for the step to the next FRAME line.
        clip.frames.emplace_back(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + luma));
        at += luma + 2 * chroma;
    }
    return clip;
}

namespace {

// One field: every second line of a luma plane, starting at `parity`.
struct Field {
    const unsigned char* plane;
    int parity;
    int width;
    unsigned char At(int line, int x) const { return plane[size_t(2 * line + parity) * width + x]; }
};

// Both filters in Weave have weights that sum to 8, so this rounds back to sample units. With
// threshold 4, d = 36 gives 5 and counts in full, while d = 35 gives 4 and counts as 0.
int Reduce(int d, int threshold) {
    const int r = (d + 4) / 8;
    return r > threshold ? r : 0;
}

// Scores of the weaves a over b and b over a, for a YUY2 frame whose row
// holds 2 * width bytes and whose even bytes are these luma samples.
void Weave(const Field& a, const Field& b, int height, int threshold, int& ab, int& ba) {
    int64_t sum_ab = 0, sum_ba = 0;
    // Heights below 15 score no line. For 480 lines k runs from 3 to 235, and the furthest line
    // read, k + 2 = 237, stays inside a field of 240.
    const int scored = height >= 15 ? (height - 15) / 2 + 1 : 0;
    for (int k = 3; k <= scored + 2; ++k) {
        for (int x = 0; x < a.width; ++x) {
            // m estimates the line halfway between lines k and k + 1 of a field, where the other
            // field has a line; l smooths that real line. With a on top, the gap after a's line k
            // holds b's line k, and the gap after b's line k holds a's line k + 1.
            auto m = [&](const Field& f) { return f.At(k - 1, x) + 3 * f.At(k, x) + 3 * f.At(k + 1, x) + f.At(k + 2, x); };
            auto l = [&](const Field& f, int j) { return 2 * (f.At(j - 1, x) + 2 * f.At(j, x) + f.At(j + 1, x)); };
            const int ma = m(a), mb = m(b);
            sum_ab += Reduce(std::abs(ma - l(b, k)), threshold) + Reduce(std::abs(mb - l(a, k + 1)), threshold);
            sum_ba += Reduce(std::abs(mb - l(a, k)), threshold) + Reduce(std::abs(ma - l(b, k + 1)), threshold);
        }
    }
    const int64_t divisor = int64_t(2 * a.width) * height;
    // Needs 64 bits: at 720x480 the sum can reach 85 million before it is multiplied by 1000. The
    // division truncates.
    ab = static_cast<int>(sum_ab * 1000 / divisor);
    ba = static_cast<int>(sum_ba * 1000 / divisor);
}

}  // namespace

std::array<int, 10> ReferenceScores(const LumaClip& clip, int n, int threshold) {
    const int w = clip.width, h = clip.height;
    const Field ct{clip.frames[size_t(n)].data(), 0, w}, cb{clip.frames[size_t(n)].data(), 1, w};
    const Field nt{clip.frames[size_t(n) + 1].data(), 0, w}, nb{clip.frames[size_t(n) + 1].data(), 1, w};
    // Even lines over odd lines, column by column.
    const Field pairs[10][2] = {{ct, cb}, {ct, nb}, {nt, cb}, {cb, ct}, {cb, nt},
                                {nb, ct}, {ct, nt}, {nb, cb}, {cb, nb}, {nt, ct}};
    std::array<int, 10> scores{};
    for (int c = 0; c < 10; ++c) {
        int ab = 0, ba = 0;
        Weave(pairs[c][0], pairs[c][1], h, threshold, ab, ba);
        // ba is dropped because each swapped weave has a column of its own.
        scores[size_t(c)] = ab;
    }
    return scores;
}

std::string ReferenceLog(const LumaClip& clip, int threshold, int selector) {
    std::string log;
    char line[256];
    for (int n = 0; n + 1 < static_cast<int>(clip.frames.size()); ++n) {
        const std::array<int, 10> s = ReferenceScores(clip, n, threshold);
        // 0 to 9 print one column and 10 prints all; any other selector leaves the log empty.
        if (selector >= 0 && selector <= 9) {
            std::snprintf(line, sizeof line, "%6u %8u\r\n", unsigned(n), unsigned(s[size_t(selector)]));
            log += line;
        } else if (selector == 10) {
            std::snprintf(line, sizeof line, "%6u", unsigned(n));
            log += line;
            for (int v : s) {
                std::snprintf(line, sizeof line, " %8u", unsigned(v));
                log += line;
            }
            log += "\r\n";
        }
    }
    return log;
}

/*
 * Parses and writes YUV4MPEG2 headers and finds where each frame's pixels lie. IndexY4M drives the
 * reading side: it has ParseY4MHeader turn the first line into a format, whose frame_bytes then
 * sets the stride from one frame header to the next. Only headers are interpreted; pixel bytes are
 * stepped over. Damage found on the way throws, so an index that is returned describes whole
 * frames only.
 */
#include "host/sources/y4m_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "host/pixel_type.h"
#include "host/script_error.h"

namespace {

// Generous for any header a writer emits, with its X extensions.
constexpr size_t kMaxStreamHeader = 64 * 1024;
// A frame header, LF included, must fit in this many bytes, as IndexY4M looks for its end in a
// single read.
constexpr size_t kMaxFrameHeader = 4096;

// Accepts decimal digits alone: no sign, space or empty text. `out` is written only on success.
bool ParseUnsigned(std::string_view text, uint64_t limit, uint64_t& out) {
    // Nineteen digits stay below 2^64, so the sum cannot wrap before it is compared with the
    // limit.
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > limit) return false;
    out = v;
    return true;
}

// The tags are views into `line`, which must outlive them. Runs of spaces yield no empty tags, so
// the parser may read tag[0] unchecked.
std::vector<std::string_view> SplitTags(std::string_view line) {
    std::vector<std::string_view> tags;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) tags.push_back(line.substr(start, i - start));
    }
    return tags;
}

}  // namespace

// Tags may come in any order, and a repeated one overrides the earlier. Width, height and frame
// rate are required; interlacing and colour space have defaults.
Y4MFormat ParseY4MHeader(std::string_view line, const std::string& who) {
    auto fail = [&](const std::string& message) { throw ScriptError(who + ": " + message); };
    const std::string_view magic = "YUV4MPEG2";
    // The magic must be the whole first word: "YUV4MPEG2 W4" passes, "YUV4MPEG25" does not.
    if (line.substr(0, magic.size()) != magic || (line.size() > magic.size() && line[magic.size()] != ' '))
        fail("not a YUV4MPEG2 (.y4m) file");

    Y4MFormat f;
    f.colorspace = "420jpeg";
    bool have_w = false, have_h = false, have_f = false;
    const std::vector<std::string_view> tags = SplitTags(line.substr(magic.size()));
    for (std::string_view tag : tags) {
        const char key = tag[0];
        const std::string_view value = tag.substr(1);
        uint64_t v = 0;
        switch (key) {
            case 'W':
                if (!ParseUnsigned(value, kMaxY4MDimension, v) || v == 0)
                    fail("width W" + std::string(value) + " is not between 1 and " + std::to_string(kMaxY4MDimension));
                f.width = static_cast<int>(v);
                have_w = true;
                break;
            case 'H':
                if (!ParseUnsigned(value, kMaxY4MDimension, v) || v == 0)
                    fail("height H" + std::string(value) + " is not between 1 and " + std::to_string(kMaxY4MDimension));
                f.height = static_cast<int>(v);
                have_h = true;
                break;
            case 'F': {
                const size_t colon = value.find(':');
                uint64_t num = 0, den = 0;
                // F30000:1001 gives 30000 and 1001. Zero on either side is refused, which includes
                // F0:0.
                if (colon == std::string_view::npos || !ParseUnsigned(value.substr(0, colon), 0xFFFFFFFFu, num) ||
                    !ParseUnsigned(value.substr(colon + 1), 0xFFFFFFFFu, den) || num == 0 || den == 0)
                    fail("frame rate F" + std::string(value) + " is not of the form N:D with N and D above 0");
                f.fps_numerator = static_cast<unsigned>(num);
                f.fps_denominator = static_cast<unsigned>(den);
                have_f = true;
                break;
            }
            case 'I':
                if (value.size() != 1 || std::string_view("ptbm?").find(value[0]) == std::string_view::npos)
                    fail("interlacing I" + std::string(value) + " is not one of Ip, It, Ib, Im, I?");
                f.interlace = value[0];
                break;
            case 'C':
                f.colorspace = std::string(value);
                break;
            default:  // A (aspect), X (extensions) and tags from later versions
                break;
        }
    }
    if (!have_w) fail("the header has no width (W)");
    if (!have_h) fail("the header has no height (H)");
    if (!have_f) fail("the header has no frame rate (F)");

    const std::string& c = f.colorspace;
    const size_t luma = size_t(f.width) * size_t(f.height);
    // Chroma sizes round up so an odd last column or row keeps its samples: 5x5 in 4:2:0 has 3x3
    // chroma planes and 25 + 2 * 9 = 43 bytes a frame.
    f.chroma_width = (f.width + 1) / 2;
    // The names are compared whole, so a high bit depth variant such as 420p10 falls through to
    // the error and is not read as 8-bit.
    if (c == "420" || c == "420jpeg" || c == "420paldv" || c == "420mpeg2") {
        f.pixel_type = kPixelTypeYV12;
        f.chroma_height = (f.height + 1) / 2;
    } else if (c == "422") {
        f.pixel_type = VideoInfo::CS_YUY2;
        f.chroma_height = f.height;
    } else {
        fail("colour space C" + c +
             " is not supported (8-bit 4:2:0 and 4:2:2 only); open the file with "
             "VideoSource(pixel_type=\"YUY2\"), or convert it with ffmpeg -pix_fmt yuv422p");
    }
    // At the 16384 limit, 4:2:2 comes to 536870912 bytes.
    f.frame_bytes = luma + 2 * size_t(f.chroma_width) * size_t(f.chroma_height);
    return f;
}

// Returns the distance from `data` to the first pixel byte: 6 for a bare "FRAME" and LF, more with
// parameters.
size_t Y4MFrameHeaderLength(const uint8_t* data, size_t size) {
    static const char magic[] = "FRAME";
    if (size < 6) return 0;
    for (size_t i = 0; i < 5; ++i)
        if (data[i] != static_cast<uint8_t>(magic[i])) return 0;
    if (data[5] == '\n') return 6;
    // Another character here means a longer word, such as "FRAMES".
    if (data[5] != ' ') return 0;
    for (size_t i = 6; i < size; ++i)
        if (data[i] == '\n') return i + 1;
    return 0;
}

// Walks the stream once. For "YUV4MPEG2 W4 H2 F25:1" the LF is byte 21, so the first frame header
// starts at 22. A bare FRAME line puts the pixels at 28, and with 12 bytes a frame the next header
// is at 40. A stream that ends after its header gives an index without frames.
Y4MIndex IndexY4M(const std::function<size_t(int64_t, uint8_t*, size_t)>& read, int64_t size,
                  const std::string& who) {
    if (size == 0) throw ScriptError(who + ": the file is empty");
    // A stream shorter than the header limit is read whole.
    std::vector<uint8_t> head(std::min<int64_t>(size, kMaxStreamHeader));
    const size_t got = read(0, head.data(), head.size());
    const void* lf = std::memchr(head.data(), '\n', got);
    if (!lf) {
        if (got >= 9 && std::memcmp(head.data(), "YUV4MPEG2", 9) == 0)
            throw ScriptError(who + ": the stream header has no end (no line feed in its first " +
                              std::to_string(got) + " bytes)");
        throw ScriptError(who + ": not a YUV4MPEG2 (.y4m) file");
    }
    const size_t header_length = static_cast<size_t>(static_cast<const uint8_t*>(lf) - head.data());
    Y4MIndex index;
    index.format = ParseY4MHeader(std::string_view(reinterpret_cast<const char*>(head.data()), header_length), who);

    int64_t pos = static_cast<int64_t>(header_length) + 1;
    const int64_t frame_bytes = static_cast<int64_t>(index.format.frame_bytes);
    std::vector<int64_t>& offsets = index.frame_offsets;
    uint8_t frame_head[kMaxFrameHeader];
    while (pos < size) {
        // This read usually runs on into the pixels; the header ends at the first LF, so the
        // excess is ignored.
        const size_t n = read(pos, frame_head, sizeof frame_head);
        const size_t length = Y4MFrameHeaderLength(frame_head, n);
        const std::string frame_name = "frame " + std::to_string(offsets.size());
        if (length == 0) {
            // Tells an unfinished frame header from bytes that are none at all, which points to a
            // wrong position.
            if (n >= 5 && std::memcmp(frame_head, "FRAME", 5) == 0)
                throw ScriptError(who + ": " + frame_name + ": the FRAME header has no end");
            throw ScriptError(who + ": " + frame_name + ": no FRAME header at byte " + std::to_string(pos) +
                              " (the file is damaged, or its header gives the wrong size)");
        }
        const int64_t data = pos + static_cast<int64_t>(length);
        // Written as a subtraction so nothing can overflow. Exactly frame_bytes left is a complete
        // last frame.
        if (size - data < frame_bytes)
            throw ScriptError(who + ": " + frame_name + " is cut short: " + std::to_string(size - data) + " of " +
                              std::to_string(frame_bytes) + " bytes (the file is truncated)");
        // Keeps the count within int, the type clips number their frames with.
        if (offsets.size() >= static_cast<size_t>(std::numeric_limits<int>::max() - 1))
            throw ScriptError(who + ": too many frames");
        offsets.push_back(data);
        pos = data + frame_bytes;
    }
    return index;
}

std::string FormatY4MHeader(int width, int height, unsigned fps_numerator, unsigned fps_denominator,
                            const char* colorspace) {
    // The fixed text and four numbers at their longest take 61 characters, leaving room for a
    // colour space name of 66.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "YUV4MPEG2 W%d H%d F%u:%u C%s\n", width, height, fps_numerator,
                  fps_denominator, colorspace);
    return buffer;
}

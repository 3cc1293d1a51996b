// The YUV4MPEG2 stream header and frame headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct Y4MFormat {
    int width = 0;
    int height = 0;
    unsigned fps_numerator = 0;
    unsigned fps_denominator = 0;
    char interlace = '?';          // 'p', 't', 'b', 'm' or '?' (not given)
    std::string colorspace;        // as written after C, "420jpeg" when not given
    unsigned char pixel_type = 0;  // kPixelTypeYV12 or VideoInfo::CS_YUY2
    int chroma_width = 0;          // samples per chroma line
    int chroma_height = 0;         // chroma lines per plane
    size_t frame_bytes = 0;        // Y, U and V planes of one frame
};

// Largest width and height accepted: far beyond any real video, small
// enough that no size computed from them overflows.
constexpr int kMaxY4MDimension = 16384;

// Parses the stream header line, without its LF. `who` starts every error,
// e.g. `Y4MSource: "clip.y4m"`. Throws ScriptError.
Y4MFormat ParseY4MHeader(std::string_view line, const std::string& who);

// Length of the frame header at `data`, its LF included; 0 when the bytes
// are not a frame header ("FRAME", optional parameters, LF) within `size`.
size_t Y4MFrameHeaderLength(const uint8_t* data, size_t size);

// A stream's header and where each of its frames' pixels start.
struct Y4MIndex {
    Y4MFormat format;
    std::vector<int64_t> frame_offsets;
};

// Reads `size` bytes' worth of stream through read(offset, data, size),
// which returns how many bytes arrived (fewer only at the end): its header,
// then every frame header. Throws ScriptError (`who` first) for an empty or
// damaged stream, a frame cut short or a header that does not parse.
Y4MIndex IndexY4M(const std::function<size_t(int64_t, uint8_t*, size_t)>& read, int64_t size,
                  const std::string& who);

// "YUV4MPEG2 W.. H.. F..:.. C422" and so on, with its LF.
std::string FormatY4MHeader(int width, int height, unsigned fps_numerator, unsigned fps_denominator,
                            const char* colorspace);

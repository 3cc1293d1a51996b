/*
 * Turns a clip's frames into a Y4M stream on a FILE that the caller opened and must close. The
 * constructor picks the colorspace tag, throws before writing anything if there is none, then
 * writes the header. Each WriteFrame call builds one frame in a reused buffer and appends it, so
 * calls must come in clip order and not overlap.
 */
#include "tests/hosts/avisynthplus/y4m_clip_writer.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/sources/y4m_format.h"
#include "host/sources/yuy2_packing.h"

namespace {

const char* Colorspace(const VideoInfo& vi) {
    // Tested first because YUY2 is packed, and the planar test below would refuse it.
    if (vi.IsYUY2()) return "422";
    if (!vi.IsPlanar() || !vi.IsYUV() || vi.IsYUVA() || vi.BitsPerComponent() != 8) return nullptr;
    if (vi.IsY()) return "mono";
    if (vi.IsYV12()) return "420jpeg";
    if (vi.IsYV16()) return "422";
    if (vi.IsYV24()) return "444";
    if (vi.IsYV411()) return "411";
    return nullptr;
}

}  // namespace

Y4MClipWriter::Y4MClipWriter(std::FILE* out, const VideoInfo& vi) : out(out), vi(vi) {
    const char* colorspace = Colorspace(vi);
    if (!colorspace) {
        char type[16];
        std::snprintf(type, sizeof type, "0x%08X", static_cast<unsigned>(vi.pixel_type));
        throw std::runtime_error(std::string("Y4M output takes YUY2 or 8-bit planar YUV without alpha, not pixel_type ") +
                                 type);
    }
    std::string header = FormatY4MHeader(vi.width, vi.height, vi.fps_numerator, vi.fps_denominator, colorspace);
    // The tag goes in before the header's last character, since the newline must stay at the end.
    if (!vi.IsFieldBased() && (vi.IsTFF() || vi.IsBFF())) header.insert(header.size() - 1, vi.IsTFF() ? " It" : " Ib");
    if (std::fwrite(header.data(), 1, header.size(), out) != header.size())
        throw std::runtime_error("cannot write the Y4M header");
}

void Y4MClipWriter::WriteFrame(const PVideoFrame& frame) {
    static const char kFrameHeader[] = "FRAME\n";
    // Six bytes, so the literal's closing null stays out of the stream.
    bytes.assign(kFrameHeader, kFrameHeader + 6);
    if (vi.IsYUY2()) {
        const int w = vi.width, h = vi.height, cw = (w + 1) / 2;
        // For 4x2, cw is 2 and the buffer takes 6 + 2 * (4 + 4) = 22 bytes.
        bytes.resize(6 + size_t(h) * (size_t(w) + 2 * size_t(cw)));
        uint8_t* y = bytes.data() + 6;
        uint8_t* u = y + size_t(h) * w;
        uint8_t* v = u + size_t(h) * cw;
        const uint8_t* src = frame->GetReadPtr();
        for (int row = 0; row < h; ++row)
            UnpackLineFromYUY2(src + size_t(row) * frame->GetPitch(), y + size_t(row) * w, u + size_t(row) * cw,
                               v + size_t(row) * cw, w);
    } else {
        const int planes[3] = {PLANAR_Y, PLANAR_U, PLANAR_V};
        for (int p = 0; p < (vi.IsY() ? 1 : 3); ++p) {
            const uint8_t* src = frame->GetReadPtr(planes[p]);
            const int row_size = frame->GetRowSize(planes[p]), pitch = frame->GetPitch(planes[p]);
            // Copied row by row because the pitch may exceed the row size, and Y4M has no padding.
            for (int row = 0; row < frame->GetHeight(planes[p]); ++row)
                bytes.insert(bytes.end(), src + size_t(row) * pitch, src + size_t(row) * pitch + row_size);
        }
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size())
        throw std::runtime_error("cannot write a Y4M frame");
}

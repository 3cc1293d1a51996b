/*
 * Turns clip frames into a Y4M stream on a caller-supplied FILE. The constructor rejects clips it
 * cannot carry, writes the stream header and sizes one reusable buffer. Each WriteFrame call then
 * refills that buffer with tightly packed Y, U and V planes and sends it through Write, which
 * turns a short write into a ScriptError. Frames land in the stream in call order, and the class
 * never closes the FILE.
 */
#include "host/sources/y4m_writer.h"

#include <cerrno>
#include <cstring>

#include "host/frame_buffer.h"
#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/y4m_format.h"
#include "host/sources/yuy2_packing.h"

namespace {

const char kFrameHeader[] = "FRAME\n";
// The array's size counts the terminating NUL, which must not reach the stream, so the length is
// 6.
constexpr size_t kFrameHeaderLength = sizeof kFrameHeader - 1;

}  // namespace

Y4MWriter::Y4MWriter(std::FILE* out, const VideoInfo& vi, std::string name)
    : out_(out), vi_(vi), name_(std::move(name)) {
    const char* colorspace = vi.IsYUY2() ? "422" : IsYV12(vi) ? "420" : nullptr;
    if (!colorspace)
        throw ScriptError(name_ + ": only YUY2 and YV12 clips can be written as Y4M; use ConvertToYUY2");
    if (vi.width <= 0 || vi.height <= 0) throw ScriptError(name_ + ": the clip has no picture to write");
    const std::string header = FormatY4MHeader(vi.width, vi.height, vi.fps_numerator, vi.fps_denominator, colorspace);
    Write(header.data(), header.size());
    // Chroma sizes round up so an odd last column or row keeps its sample. A 5x3 YV12 clip has 3x2
    // chroma planes, giving 6 + 15 + 2 * 6 = 33 bytes.
    const size_t cw = size_t(vi.width + 1) / 2;
    const size_t ch = IsYV12(vi) ? size_t(vi.height + 1) / 2 : size_t(vi.height);
    buffer_.resize(kFrameHeaderLength + size_t(vi.width) * size_t(vi.height) + 2 * cw * ch);
    // The marker is stored once; WriteFrame must only write beyond it, since it is sent again with
    // every frame.
    std::memcpy(buffer_.data(), kFrameHeader, kFrameHeaderLength);
}

void Y4MWriter::Write(const void* data, size_t size) {
    if (std::fwrite(data, 1, size, out_) != size)
        throw ScriptError(name_ + ": cannot write: " + std::strerror(errno));
}

void Y4MWriter::WriteFrame(const VideoFrame& frame) {
    const int w = vi_.width, h = vi_.height;
    const int cw = (w + 1) / 2;
    uint8_t* y = buffer_.data() + kFrameHeaderLength;
    if (vi_.IsYUY2()) {
        // This check comes before any copying because the buffer was sized from the clip, not from
        // the frame.
        if (frame.GetRowSize() != 2 * w || frame.GetHeight() != h)
            throw ScriptError(name_ + ": a frame does not have the clip's size");
        uint8_t* u = y + size_t(w) * h;
        uint8_t* v = u + size_t(cw) * h;
        const uint8_t* src = frame.GetReadPtr();
        for (int line = 0; line < h; ++line)
            UnpackLineFromYUY2(src + size_t(line) * frame.GetPitch(), y + size_t(line) * w, u + size_t(line) * cw,
                               v + size_t(line) * cw, w);
    } else {
        const HostFrame& planes_of = static_cast<const HostFrame&>(frame);  // YV12 frames are the host's own
        const int ch = (h + 1) / 2;
        if (frame.GetRowSize() != w || frame.GetHeight() != h ||
            planes_of.GetRowSize(HostFrame::PLANAR_U) != cw || planes_of.GetHeight(HostFrame::PLANAR_U) != ch)
            throw ScriptError(name_ + ": a frame does not have the clip's size");
        // dst runs on from plane to plane, so Y, U and V end up adjacent, while the source
        // advances by its pitch and any row padding is dropped.
        uint8_t* dst = y;
        const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (HostFrame::Plane p : planes) {
            const int pw = p == HostFrame::PLANAR_Y ? w : cw, ph = p == HostFrame::PLANAR_Y ? h : ch;
            const uint8_t* src = planes_of.GetReadPtr(p);
            for (int line = 0; line < ph; ++line, dst += pw)
                std::memcpy(dst, src + size_t(line) * planes_of.GetPitch(p), size_t(pw));
        }
    }
    Write(buffer_.data(), buffer_.size());
}

#include "fuzz/frame_pixels.h"

#include <cstddef>

namespace {

void AppendPlane(std::vector<uint8_t>& out, const uint8_t* data, int pitch, int row_size, int height) {
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = data + static_cast<std::ptrdiff_t>(y) * pitch;
        out.insert(out.end(), line, line + row_size);
    }
}

}  // namespace

std::vector<uint8_t> FramePixels(const VideoFrame& frame, const VideoInfo& vi) {
    std::vector<uint8_t> out;
    AppendPlane(out, frame.GetReadPtr(), frame.GetPitch(), frame.GetRowSize(), frame.GetHeight());
    if (vi.IsYV12()) {
        const VideoFrame::Plane chroma[2] = {VideoFrame::PLANAR_U, VideoFrame::PLANAR_V};
        for (VideoFrame::Plane p : chroma)
            AppendPlane(out, frame.GetReadPtr(p), frame.GetPitch(p), frame.GetRowSize(p), frame.GetHeight(p));
    }
    return out;
}

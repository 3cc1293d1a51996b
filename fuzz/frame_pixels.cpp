/*
 * Packs a frame's picture bytes into one vector, so equal pictures give equal bytes whatever their
 * pitch. The first plane is read through the VideoFrame interface; for YV12 clips, U and then V
 * follow through HostFrame.
 */
#include "fuzz/frame_pixels.h"

#include <cstddef>

#include "host/frame_buffer.h"
#include "host/pixel_type.h"

namespace {

void AppendPlane(std::vector<uint8_t>& out, const uint8_t* data, int pitch, int row_size, int height) {
    for (int y = 0; y < height; ++y) {
        // Widened before multiplying, so the line offset isn't limited to the range of int.
        const uint8_t* line = data + static_cast<std::ptrdiff_t>(y) * pitch;
        out.insert(out.end(), line, line + row_size);
    }
}

}  // namespace

std::vector<uint8_t> FramePixels(const VideoFrame& frame, const VideoInfo& vi) {
    std::vector<uint8_t> out;
    AppendPlane(out, frame.GetReadPtr(), frame.GetPitch(), frame.GetRowSize(), frame.GetHeight());
    if (IsYV12(vi)) {
        const HostFrame& planes = static_cast<const HostFrame&>(frame);  // YV12 frames are the host's own
        const HostFrame::Plane chroma[2] = {HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (HostFrame::Plane p : chroma)
            AppendPlane(out, planes.GetReadPtr(p), planes.GetPitch(p), planes.GetRowSize(p), planes.GetHeight(p));
    }
    return out;
}

// Frames whose buffers this host owns. Each line starts on an aligned
// address and the pitch is wider than the row when the alignment asks for it,
// as a real frame server's frames are.
//
// A PVideoFrame never deletes its frame: it only counts. The host keeps every
// frame and buffer it made and reclaims those whose count has fallen to 0
// when it makes the next one (and when an environment goes). Every frame in
// this host is a HostFrame, so host code reaches the planes of YV12 (this
// host's own extension) through HostFrame::Of.
#pragma once

#include <cstdint>

#include "interface/host_interface.h"

class HostFrame : public VideoFrame {
public:
    enum Plane : int { PLANAR_Y = 0, PLANAR_U = 1, PLANAR_V = 2 };

    // One plane (YUY2, RGB). pitch = row_size rounded up to `alignment`.
    // With junk_padding the bytes between row_size and pitch are filled with
    // a pattern, so that a reader that looks past the row shows up in tests.
    // Throws std::invalid_argument for a negative size, an alignment that is
    // not a power of two, or a frame of 2 GB or more.
    static PVideoFrame Create(int row_size, int height, int alignment = 64, bool junk_padding = false);
    // Three planes (YV12): luma row_size x height, chroma halved both ways.
    static PVideoFrame CreatePlanar(int row_size, int height, int alignment = 64);
    // A window into src's buffer, no copy: its first line `rel_offset` bytes
    // after src's. Chroma planes, if any, are carried over unchanged (see
    // SetChromaWindow). Throws std::invalid_argument when the window does not
    // lie inside the buffer.
    static PVideoFrame Window(const PVideoFrame& src, int rel_offset, int pitch, int row_size, int height);

    static HostFrame& Of(const PVideoFrame& frame) { return *static_cast<HostFrame*>(frame.get()); }

    using VideoFrame::GetHeight;
    using VideoFrame::GetPitch;
    using VideoFrame::GetReadPtr;
    using VideoFrame::GetRowSize;
    const uint8_t* GetReadPtr(Plane plane) const { return vfb->data + PlaneOffset(plane); }
    int GetPitch(Plane plane) const { return plane == PLANAR_Y ? pitch : chroma_pitch_; }
    int GetRowSize(Plane plane) const { return plane == PLANAR_Y ? row_size : chroma_row_size_; }
    int GetHeight(Plane plane) const { return plane == PLANAR_Y ? height : chroma_height_; }
    uint8_t* GetWritePtr(Plane plane = PLANAR_Y) { return vfb->data + PlaneOffset(plane); }
    // Where a plane starts in the buffer.
    int PlaneOffset(Plane plane) const {
        return plane == PLANAR_U ? offset_u_ : plane == PLANAR_V ? offset_v_ : offset;
    }

    // Moves the chroma planes of a window: offsets from the start of the
    // buffer, a row size and a height. Throws std::invalid_argument when a
    // plane would leave the buffer.
    void SetChromaWindow(int offset_u, int offset_v, int row_size, int height);

    // Frames with references now, for leak tests.
    static int LiveCount();
    // Frees the frames and buffers nobody refers to any more.
    static void ReclaimReleased();

private:
    friend class FrameRegistry;
    HostFrame() = default;

    int offset_u_ = 0;
    int offset_v_ = 0;
    int chroma_pitch_ = 0;
    int chroma_row_size_ = 0;
    int chroma_height_ = 0;
};

// Frames whose buffers this host owns. Each line starts on an aligned
// address and the pitch is wider than the row when the alignment asks for it,
// as a real frame server's frames are.
#pragma once

#include <cstdint>
#include <utility>

#include "interface/host_interface.h"

class HostFrame : public VideoFrame {
public:
    // One plane (YUY2, RGB). pitch = row_size rounded up to `alignment`.
    // With junk_padding the bytes between row_size and pitch are filled with
    // a pattern, so that a reader that looks past the row shows up in tests.
    static HostFrame* Create(int row_size, int height, int alignment = 64, bool junk_padding = false);
    // Three planes (YV12): luma row_size x height, chroma halved both ways.
    static HostFrame* CreatePlanar(int row_size, int height, int alignment = 64);

    uint8_t* GetWritePtr() { return const_cast<uint8_t*>(data_); }
    uint8_t* GetWritePtr(Plane plane);

    static int LiveCount();  // frames alive now, for leak tests

protected:
    ~HostFrame() override;

private:
    HostFrame(uint8_t* buffer, const uint8_t* data, int pitch, int row_size, int height);
    uint8_t* buffer_;
    int alignment_ = 1;  // the buffer is freed with the alignment it was made with
};

// A view of another frame: a rectangle of it, no copy. Keeps its parent alive.
class FrameView : public VideoFrame {
public:
    FrameView(PVideoFrame parent, const uint8_t* data, int pitch, int row_size, int height)
        : VideoFrame(data, pitch, row_size, height), parent_(std::move(parent)) {}
    // Planar views set their chroma planes through this.
    void SetChroma(const uint8_t* u, const uint8_t* v, int pitch, int row_size, int height) {
        SetChromaPlanes(u, v, pitch, row_size, height);
    }

private:
    PVideoFrame parent_;
};

#include "host/frame_buffer.h"

#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

std::atomic<int> live_frames{0};

int RoundUp(int value, int alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void CheckGeometry(int row_size, int height, int alignment) {
    if (row_size < 0 || height < 0) throw std::invalid_argument("HostFrame: negative row size or height");
    if (alignment <= 0 || (alignment & (alignment - 1)) != 0)
        throw std::invalid_argument("HostFrame: alignment must be a power of two");
}

// The buffer is exactly as large as its planes, no slack, so that a reader
// that strays past the last line is caught by a memory checker.
uint8_t* Allocate(size_t size, int alignment) {
    return static_cast<uint8_t*>(::operator new(size, std::align_val_t(static_cast<size_t>(alignment))));
}

void FillPadding(uint8_t* plane, int pitch, int row_size, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = row_size; x < pitch; ++x) plane[size_t(y) * pitch + x] = uint8_t(0xA5 ^ (x * 29 + y * 7));
    }
}

}  // namespace

HostFrame::HostFrame(uint8_t* buffer, const uint8_t* data, int pitch, int row_size, int height)
    : VideoFrame(data, pitch, row_size, height), buffer_(buffer) {
    ++live_frames;
}

HostFrame::~HostFrame() {
    ::operator delete(buffer_, std::align_val_t(alignment_));
    --live_frames;
}

HostFrame* HostFrame::Create(int row_size, int height, int alignment, bool junk_padding) {
    CheckGeometry(row_size, height, alignment);
    const int pitch = RoundUp(row_size, alignment);
    const size_t size = size_t(pitch) * size_t(height);
    uint8_t* buffer = Allocate(size, alignment);
    std::memset(buffer, 0, size);
    if (junk_padding) FillPadding(buffer, pitch, row_size, height);
    HostFrame* frame = new HostFrame(buffer, buffer, pitch, row_size, height);
    frame->alignment_ = alignment;
    return frame;
}

HostFrame* HostFrame::CreatePlanar(int row_size, int height, int alignment) {
    CheckGeometry(row_size, height, alignment);
    const int pitch = RoundUp(row_size, alignment);
    const int chroma_row_size = (row_size + 1) / 2;
    const int chroma_height = (height + 1) / 2;
    const int chroma_pitch = RoundUp(chroma_row_size, alignment);
    const size_t luma_size = size_t(pitch) * size_t(height);
    const size_t chroma_size = size_t(chroma_pitch) * size_t(chroma_height);
    uint8_t* buffer = Allocate(luma_size + 2 * chroma_size, alignment);
    std::memset(buffer, 0, luma_size + 2 * chroma_size);
    HostFrame* frame = new HostFrame(buffer, buffer, pitch, row_size, height);
    frame->alignment_ = alignment;
    frame->SetChromaPlanes(buffer + luma_size, buffer + luma_size + chroma_size, chroma_pitch, chroma_row_size,
                           chroma_height);
    return frame;
}

uint8_t* HostFrame::GetWritePtr(Plane plane) {
    return const_cast<uint8_t*>(GetReadPtr(plane));
}

int HostFrame::LiveCount() {
    return live_frames.load();
}

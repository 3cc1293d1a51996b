#include "host/frame_buffer.h"

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

// The buffer is exactly as large as its planes, no slack, so that a reader
// that strays past the last line is caught by a memory checker.
struct HostBuffer : VideoFrameBuffer {
    HostBuffer(long long size, int alignment, long sequence) : alignment(alignment) {
        data = static_cast<unsigned char*>(
            ::operator new(static_cast<size_t>(size), std::align_val_t(static_cast<size_t>(alignment))));
        data_size = static_cast<int>(size);
        sequence_number = sequence;
        std::memset(data, 0, static_cast<size_t>(size));
    }
    ~HostBuffer() { ::operator delete(data, std::align_val_t(static_cast<size_t>(alignment))); }
    HostBuffer(const HostBuffer&) = delete;
    HostBuffer& operator=(const HostBuffer&) = delete;

    int alignment;
};

long long RoundUp(long long value, int alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

void CheckGeometry(int row_size, int height, int alignment) {
    if (row_size < 0 || height < 0) throw std::invalid_argument("HostFrame: negative row size or height");
    if (alignment <= 0 || (alignment & (alignment - 1)) != 0)
        throw std::invalid_argument("HostFrame: alignment must be a power of two");
}

void CheckSize(long long size) {
    if (size > INT_MAX) throw std::invalid_argument("HostFrame: a frame must stay below 2 GB");
}

void FillPadding(uint8_t* plane, int pitch, int row_size, int height) {
    for (int y = 0; y < height; ++y) {
        for (int x = row_size; x < pitch; ++x) plane[size_t(y) * pitch + x] = uint8_t(0xA5 ^ (x * 29 + y * 7));
    }
}

// A plane of `pitch` x `height` at `offset` lies inside a buffer of `size`.
bool PlaneInside(long long offset, int pitch, int row_size, int height, int size) {
    if (offset < 0 || pitch < 0 || row_size < 0 || height < 0 || row_size > pitch) return false;
    if (height == 0 || row_size == 0) return offset <= size;
    return offset + static_cast<long long>(height - 1) * pitch + row_size <= size;
}

}  // namespace

// Owns every frame and buffer this host made. A PVideoFrame only counts, so a
// frame whose count has fallen to 0, and a buffer no live frame looks into,
// stay here until the next frame is made or ReclaimReleased runs. The counts
// are the interface's plain ints: a frame seen here at 0 has no reference
// left anywhere, so nobody else can touch it.
class FrameRegistry {
public:
    static FrameRegistry& Instance() {
        static FrameRegistry registry;
        return registry;
    }

    ~FrameRegistry() {
        for (HostFrame* f : frames_) delete f;
        for (HostBuffer* b : buffers_) delete b;
    }

    long NextSequence() {
        std::lock_guard<std::mutex> locked(lock_);
        return ++sequence_;
    }

    // Registers a new frame (and its new buffer, if it has one of its own)
    // and returns its first reference. It is referenced before the lock goes,
    // so no sweep ever sees it fresh at 0.
    PVideoFrame Adopt(std::unique_ptr<HostFrame> frame, std::unique_ptr<HostBuffer> buffer) {
        std::lock_guard<std::mutex> locked(lock_);
        SweepLocked();
        frames_.reserve(frames_.size() + 1);
        if (buffer) {
            buffers_.push_back(buffer.get());
            buffer.release();
        }
        HostFrame* f = frame.release();
        frames_.push_back(f);
        ++f->vfb->refcount;  // a live frame counts once in its buffer
        return PVideoFrame(f);
    }

    void Sweep() {
        std::lock_guard<std::mutex> locked(lock_);
        SweepLocked();
    }

    int Live() {
        std::lock_guard<std::mutex> locked(lock_);
        int live = 0;
        for (const HostFrame* f : frames_) live += f->refcount > 0;
        return live;
    }

    static std::unique_ptr<HostFrame> NewFrame() { return std::unique_ptr<HostFrame>(new HostFrame); }

private:
    FrameRegistry() = default;

    // Frames first: a buffer's count drops with its frames' last references.
    void SweepLocked() {
        size_t kept = 0;
        for (HostFrame* f : frames_) {
            if (f->refcount == 0)
                delete f;
            else
                frames_[kept++] = f;
        }
        frames_.resize(kept);
        kept = 0;
        for (HostBuffer* b : buffers_) {
            if (b->refcount == 0)
                delete b;
            else
                buffers_[kept++] = b;
        }
        buffers_.resize(kept);
    }

    std::mutex lock_;  // frames may be made on any thread
    std::vector<HostFrame*> frames_;
    std::vector<HostBuffer*> buffers_;
    long sequence_ = 0;
};

PVideoFrame HostFrame::Create(int row_size, int height, int alignment, bool junk_padding) {
    CheckGeometry(row_size, height, alignment);
    const long long pitch = RoundUp(row_size, alignment);
    CheckSize(pitch);
    CheckSize(pitch * height);
    FrameRegistry& registry = FrameRegistry::Instance();
    auto buffer = std::make_unique<HostBuffer>(pitch * height, alignment, registry.NextSequence());
    if (junk_padding) FillPadding(buffer->data, static_cast<int>(pitch), row_size, height);
    auto frame = FrameRegistry::NewFrame();
    frame->vfb = buffer.get();
    frame->pitch = static_cast<int>(pitch);
    frame->row_size = row_size;
    frame->height = height;
    return registry.Adopt(std::move(frame), std::move(buffer));
}

PVideoFrame HostFrame::CreatePlanar(int row_size, int height, int alignment) {
    CheckGeometry(row_size, height, alignment);
    const long long pitch = RoundUp(row_size, alignment);
    const int chroma_row_size = static_cast<int>((row_size + 1LL) / 2);
    const int chroma_height = static_cast<int>((height + 1LL) / 2);
    const long long chroma_pitch = RoundUp(chroma_row_size, alignment);
    const long long luma_size = pitch * height;
    const long long chroma_size = chroma_pitch * chroma_height;
    CheckSize(pitch);
    CheckSize(luma_size + 2 * chroma_size);
    FrameRegistry& registry = FrameRegistry::Instance();
    auto buffer = std::make_unique<HostBuffer>(luma_size + 2 * chroma_size, alignment, registry.NextSequence());
    auto frame = FrameRegistry::NewFrame();
    frame->vfb = buffer.get();
    frame->pitch = static_cast<int>(pitch);
    frame->row_size = row_size;
    frame->height = height;
    frame->offset_u_ = static_cast<int>(luma_size);
    frame->offset_v_ = static_cast<int>(luma_size + chroma_size);
    frame->chroma_pitch_ = static_cast<int>(chroma_pitch);
    frame->chroma_row_size_ = chroma_row_size;
    frame->chroma_height_ = chroma_height;
    return registry.Adopt(std::move(frame), std::move(buffer));
}

PVideoFrame HostFrame::Window(const PVideoFrame& src, int rel_offset, int pitch, int row_size, int height) {
    const HostFrame& from = Of(src);
    const long long offset = static_cast<long long>(from.offset) + rel_offset;
    if (!PlaneInside(offset, pitch, row_size, height, from.vfb->data_size))
        throw std::invalid_argument("HostFrame: the window does not lie inside the frame's buffer");
    auto frame = FrameRegistry::NewFrame();
    frame->vfb = from.vfb;
    frame->offset = static_cast<int>(offset);
    frame->pitch = pitch;
    frame->row_size = row_size;
    frame->height = height;
    frame->offset_u_ = from.offset_u_;
    frame->offset_v_ = from.offset_v_;
    frame->chroma_pitch_ = from.chroma_pitch_;
    frame->chroma_row_size_ = from.chroma_row_size_;
    frame->chroma_height_ = from.chroma_height_;
    return FrameRegistry::Instance().Adopt(std::move(frame), nullptr);
}

void HostFrame::SetChromaWindow(int offset_u, int offset_v, int chroma_row_size, int chroma_height) {
    if (!PlaneInside(offset_u, chroma_pitch_, chroma_row_size, chroma_height, vfb->data_size) ||
        !PlaneInside(offset_v, chroma_pitch_, chroma_row_size, chroma_height, vfb->data_size))
        throw std::invalid_argument("HostFrame: a chroma window does not lie inside the frame's buffer");
    offset_u_ = offset_u;
    offset_v_ = offset_v;
    chroma_row_size_ = chroma_row_size;
    chroma_height_ = chroma_height;
}

int HostFrame::LiveCount() {
    return FrameRegistry::Instance().Live();
}

void HostFrame::ReclaimReleased() {
    FrameRegistry::Instance().Sweep();
}

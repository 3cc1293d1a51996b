// Frame and field buffers for the pass tests: frames with junk chroma and
// padding, and fields whose readable bytes are fenced by unreadable pages.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace vantrice_test {

// A frame buffer whose frame line y holds luma(y, x) at the even offsets x
// below row_size; odd offsets and the bytes from row_size to pitch hold junk.
struct Frame {
    int row_size = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* Top() const { return bytes.data(); }
    const uint8_t* Bottom() const { return bytes.data() + pitch; }
};

// A frame of junk whose line y holds luma(y, x) at x = 0, step, 2 step, ...
// below row_end.
inline Frame FrameWithLuma(int row_end, int step, int height, int pitch, const std::function<int(int y, int x)>& luma,
                           uint32_t junk_seed) {
    Frame frame{row_end, height, pitch, std::vector<uint8_t>(static_cast<size_t>(pitch) * (height + 1))};
    std::mt19937 junk(junk_seed);
    for (auto& byte : frame.bytes) byte = static_cast<uint8_t>(junk());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < row_end; x += step)
            frame.bytes[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(luma(y, x));
    return frame;
}

inline Frame MakeFrame(int row_size, int height, int pitch, const std::function<int(int y, int x)>& luma,
                       uint32_t junk_seed = 1) {
    return FrameWithLuma(row_size, 2, height, pitch, luma, junk_seed);
}

// A planar luma frame: frame line y holds luma(y, i) at the bytes i below
// width; the bytes from width to pitch hold junk.
inline Frame MakePlanarFrame(int width, int height, int pitch, const std::function<int(int y, int i)>& luma,
                             uint32_t junk_seed = 1) {
    return FrameWithLuma(width, 1, height, pitch, luma, junk_seed);
}

inline size_t PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

// A readable block of exactly `size` bytes between two unreadable pages. With
// align_end the block ends where the following guard page begins (so reading
// one byte past it faults); otherwise it starts where the preceding guard page
// ends.
class GuardedBlock {
public:
    GuardedBlock(size_t size, bool align_end) {
        const size_t page = PageSize();
        const size_t data_pages = (size + page - 1) / page;
        mapped_size_ = (data_pages + 2) * page;
        void* base = mmap(nullptr, mapped_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
        base_ = static_cast<uint8_t*>(base);
        if (data_pages > 0 && mprotect(base_ + page, data_pages * page, PROT_READ | PROT_WRITE) != 0)
            throw std::runtime_error("mprotect failed");
        data_ = align_end ? base_ + page + data_pages * page - size : base_ + page;
    }
    ~GuardedBlock() { munmap(base_, mapped_size_); }
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;

    uint8_t* data() const { return data_; }
    // An address whose page cannot be read: for calls that must read nothing.
    const uint8_t* Unreadable() const { return base_ + mapped_size_ - PageSize() / 2; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t mapped_size_ = 0;
};

// The field lines WeaveComb reads for a frame height: 2 to last (inclusive);
// none when the height is below 15.
inline int LastReadLine(int height) { return height < 15 ? -1 : 5 + (height - 15) / 2; }

// Offset of the last byte read in a line: the largest even offset below row_size.
inline int LastReadByte(int row_size) { return (row_size - 1) & ~1; }

// Where the unreadable pages lie around a field's readable bytes.
enum class Fence {
    kAfterLastByte,    // the field's last read byte is followed by a guard page
    kBeforeFirstByte,  // its first read byte follows a guard page
    kAfterEachLine,    // every read line ends at a guard page (pitch = page size)
    kBeforeEachLine,   // every read line starts after a guard page (pitch = page size)
};

inline bool FencesEachLine(Fence fence) { return fence == Fence::kAfterEachLine || fence == Fence::kBeforeEachLine; }

// One field holding only the bytes WeaveComb may read, fenced by unreadable
// pages. sample(j, x) gives field line j's byte x; the other readable bytes
// hold junk. The field pointer addresses line 0, which lies outside the
// readable memory. With the per-line fences the pitch must be PageSize()
// and row_size at most that.
class GuardedField {
public:
    GuardedField(int row_size, int height, int pitch, Fence fence, const std::function<uint8_t(int j, int x)>& sample,
                 uint32_t junk_seed = 7) {
        const int last = LastReadLine(height);
        const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
        const size_t page = PageSize();
        if (last < 2 || row_size <= 0) {
            block_ = std::make_unique<GuardedBlock>(0, true);
            field_ = block_->Unreadable();
            return;
        }
        const size_t line_bytes = static_cast<size_t>(LastReadByte(row_size)) + 1;
        uint8_t* line2 = nullptr;
        if (FencesEachLine(fence)) {
            if (static_cast<size_t>(pitch) != page || line_bytes > page) throw std::invalid_argument("pitch");
            // Pages: guard, line 2, guard, line 3, ..., line last, guard.
            mapped_size_ = (2 * static_cast<size_t>(last - 1) + 1) * page;
            void* base = mmap(nullptr, mapped_size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (base == MAP_FAILED) throw std::runtime_error("mmap failed");
            mapped_ = static_cast<uint8_t*>(base);
            for (int j = 2; j <= last; ++j) {
                uint8_t* line_page = mapped_ + (2 * static_cast<size_t>(j - 2) + 1) * page;
                if (mprotect(line_page, page, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect failed");
                std::mt19937 junk(junk_seed + j);
                for (size_t i = 0; i < page; ++i) line_page[i] = static_cast<uint8_t>(junk());
            }
            line2 = mapped_ + page + (fence == Fence::kAfterEachLine ? page - line_bytes : 0);
        } else {
            const size_t size = static_cast<size_t>(last - 2) * field_pitch + line_bytes;
            block_ = std::make_unique<GuardedBlock>(size, fence == Fence::kAfterLastByte);
            std::mt19937 junk(junk_seed);
            for (size_t i = 0; i < size; ++i) block_->data()[i] = static_cast<uint8_t>(junk());
            line2 = block_->data();
        }
        for (int j = 2; j <= last; ++j)
            for (size_t x = 0; x < line_bytes; ++x) line2[(j - 2) * field_pitch + x] = sample(j, static_cast<int>(x));
        field_ = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(line2) -
                                                  static_cast<uintptr_t>(2 * field_pitch));
    }
    ~GuardedField() {
        if (mapped_) munmap(mapped_, mapped_size_);
    }
    GuardedField(const GuardedField&) = delete;
    GuardedField& operator=(const GuardedField&) = delete;

    const uint8_t* field() const { return field_; }

private:
    std::unique_ptr<GuardedBlock> block_;
    uint8_t* mapped_ = nullptr;
    size_t mapped_size_ = 0;
    const uint8_t* field_ = nullptr;
};

}  // namespace vantrice_test

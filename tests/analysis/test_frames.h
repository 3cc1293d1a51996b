// Frame and field buffers for the kernel tests: frames with junk chroma and
// padding, and fields whose readable bytes are fenced by unreadable pages.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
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

inline Frame MakeFrame(int row_size, int height, int pitch, const std::function<int(int y, int x)>& luma,
                       uint32_t junk_seed = 1) {
    Frame frame{row_size, height, pitch, std::vector<uint8_t>(static_cast<size_t>(pitch) * (height + 1))};
    std::mt19937 junk(junk_seed);
    for (auto& byte : frame.bytes) byte = static_cast<uint8_t>(junk());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < row_size; x += 2)
            frame.bytes[static_cast<size_t>(y) * pitch + x] = static_cast<uint8_t>(luma(y, x));
    return frame;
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

// One field holding only the bytes WeaveComb may read, fenced by unreadable
// pages. sample(j, x) gives field line j's byte x; the gaps between lines hold
// junk. The field pointer addresses line 0, which lies outside the block.
class GuardedField {
public:
    GuardedField(int row_size, int height, int pitch, bool align_end,
                 const std::function<uint8_t(int j, int x)>& sample, uint32_t junk_seed = 7)
        : block_(BlockSize(row_size, height, pitch), align_end) {
        const int last = LastReadLine(height);
        const size_t size = BlockSize(row_size, height, pitch);
        std::mt19937 junk(junk_seed);
        for (size_t i = 0; i < size; ++i) block_.data()[i] = static_cast<uint8_t>(junk());
        const ptrdiff_t field_pitch = 2 * static_cast<ptrdiff_t>(pitch);
        for (int j = 2; j <= last; ++j)
            for (int x = 0; x <= LastReadByte(row_size); ++x)
                block_.data()[(j - 2) * field_pitch + x] = sample(j, x);
        field_ = last < 2 ? block_.Unreadable()
                          : reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(block_.data()) -
                                                             static_cast<uintptr_t>(2 * field_pitch));
    }

    const uint8_t* field() const { return field_; }

private:
    static size_t BlockSize(int row_size, int height, int pitch) {
        const int last = LastReadLine(height);
        if (last < 2 || row_size <= 0) return 0;
        return static_cast<size_t>(last - 2) * 2 * pitch + LastReadByte(row_size) + 1;
    }

    GuardedBlock block_;
    const uint8_t* field_ = nullptr;
};

}  // namespace vantrice_test

/*
 * Tests the layout and lifetime of host frames. Create and CreatePlanar make a frame with a buffer
 * behind it, and Window makes a second frame over part of an existing buffer. Two counts are
 * followed throughout: references to a frame, and frames placed in a buffer. LiveCount is compared
 * with a value taken at the start of a test, so frames alive elsewhere do not matter.
 */
#include "host/frame_buffer.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Sizes in bytes. The pitch is the row size rounded up to a multiple of the alignment: 718 at 16
// gives 720, 65 at 64 gives 128, and an exact multiple such as 768 stays as it is.
struct GeometryCase {
    int row_size;
    int height;
    int alignment;
    int pitch;
};

TEST(HostFrame, PitchIsTheRowRoundedUpToTheAlignment) {
    const std::vector<GeometryCase> cases = {
        {720, 480, 64, 768}, {768, 4, 64, 768}, {718, 2, 16, 720}, {1, 1, 1, 1},
        {4, 16, 32, 32},     {0, 16, 64, 0},    {65, 3, 64, 128},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.row_size) + "/" + std::to_string(c.alignment));
        PVideoFrame frame = HostFrame::Create(c.row_size, c.height, c.alignment);
        EXPECT_EQ(frame->GetPitch(), c.pitch);
        EXPECT_EQ(frame->GetRowSize(), c.row_size);
        EXPECT_EQ(frame->GetHeight(), c.height);
        for (int y = 0; y < c.height; ++y) {
            const auto line = reinterpret_cast<uintptr_t>(frame->GetReadPtr() + y * frame->GetPitch());
            // Needs both an aligned first line and a pitch that is a multiple of the alignment.
            // Checking the first line alone would miss a wrong pitch.
            EXPECT_EQ(line % c.alignment, 0u) << "line " << y;
        }
    }
}

TEST(HostFrame, PictureStartsBlackAndJunkFillsOnlyThePadding) {
    PVideoFrame plain = HostFrame::Create(10, 3, 16, false);
    PVideoFrame junk = HostFrame::Create(10, 3, 16, true);
    int junk_bytes = 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(plain->GetReadPtr()[y * 16 + x], 0);
            // Rows are 10 bytes in a pitch of 16, so columns 10 to 15 are padding.
            if (x < 10) {
                EXPECT_EQ(junk->GetReadPtr()[y * 16 + x], 0);
            } else if (junk->GetReadPtr()[y * 16 + x] != 0) {
                ++junk_bytes;
            }
        }
    }
    // There are 3 rows of 6 padding bytes, 18 in all. The margin allows a few junk bytes to be
    // zero.
    EXPECT_GE(junk_bytes, 15) << "the padding should be nearly all non-zero";
}

TEST(HostFrame, WritesShowThroughTheReadPointer) {
    PVideoFrame held = HostFrame::Create(8, 2, 8);
    // Byte 9 at pitch 8 is the second byte of the second row.
    HostFrame::Of(held).GetWritePtr()[9] = 77;
    EXPECT_EQ(held->GetReadPtr()[9], 77);
}

TEST(HostFrame, PlanarFrameHasHalvedChromaPlanes) {
    // Luma rows of 100 round up to 128. Chroma rows are 50 and round up to 64, with 25 lines in
    // each plane.
    PVideoFrame held = HostFrame::CreatePlanar(100, 50, 32);
    HostFrame& frame = HostFrame::Of(held);
    EXPECT_EQ(held->GetPitch(), 128);
    EXPECT_EQ(frame.GetRowSize(HostFrame::PLANAR_U), 50);
    EXPECT_EQ(frame.GetHeight(HostFrame::PLANAR_V), 25);
    EXPECT_EQ(frame.GetPitch(HostFrame::PLANAR_U), 64);
    const uint8_t* y = frame.GetReadPtr(HostFrame::PLANAR_Y);
    const uint8_t* u = frame.GetReadPtr(HostFrame::PLANAR_U);
    const uint8_t* v = frame.GetReadPtr(HostFrame::PLANAR_V);
    EXPECT_EQ(y, held->GetReadPtr());
    // The planes follow one another without gaps: U starts at 6400 and V 1600 bytes later, at
    // 8000.
    EXPECT_EQ(u, y + 128 * 50);
    EXPECT_EQ(v, u + 64 * 25);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(u) % 32, 0u);
    EXPECT_EQ(held->GetFrameBuffer()->data_size, 128 * 50 + 2 * 64 * 25);
    // Offset 9599 in a buffer of 9600 bytes.
    frame.GetWritePtr(HostFrame::PLANAR_V)[64 * 25 - 1] = 9;  // the last byte is ours
    EXPECT_EQ(v[64 * 25 - 1], 9);
}

// Taking a reference counts the frame only; the last reference going also
// lets go of the frame's place in its buffer.
TEST(HostFrame, LiveCountAndBufferCountFollowReferences) {
    const int before = HostFrame::LiveCount();
    {
        PVideoFrame a = HostFrame::Create(4, 4);
        const VideoFrame* frame = a.get();
        EXPECT_EQ(frame->RefCount(), 1);
        EXPECT_EQ(frame->GetFrameBuffer()->refcount, 1);
        // A second handle to the same frame. It raises the frame's count but not the buffer's,
        // which counts frames.
        PVideoFrame b = a;
        PVideoFrame c = HostFrame::CreatePlanar(4, 4);
        EXPECT_EQ(HostFrame::LiveCount(), before + 2);
        EXPECT_EQ(frame->RefCount(), 2);
        EXPECT_EQ(frame->GetFrameBuffer()->refcount, 1);
        a.Reset();
        EXPECT_EQ(HostFrame::LiveCount(), before + 2);
        EXPECT_EQ(frame->RefCount(), 1);
        // Fetched while b still holds the frame, because the frame must not be read after the
        // reset below.
        VideoFrameBuffer* buffer = frame->GetFrameBuffer();
        b.Reset();
        // Only the planar frame c is left.
        EXPECT_EQ(HostFrame::LiveCount(), before + 1);
        EXPECT_EQ(buffer->refcount, 0);  // still ours until the next frame is made
    }
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(HostFrame, RefusesImpossibleGeometry) {
    const int before = HostFrame::LiveCount();
    EXPECT_THROW(HostFrame::Create(-1, 4), std::invalid_argument);
    EXPECT_THROW(HostFrame::Create(4, -1), std::invalid_argument);
    // The alignment must be a power of two, which 48, 0 and 3 are not.
    EXPECT_THROW(HostFrame::Create(4, 4, 48), std::invalid_argument);
    EXPECT_THROW(HostFrame::Create(4, 4, 0), std::invalid_argument);
    EXPECT_THROW(HostFrame::CreatePlanar(4, 4, 3), std::invalid_argument);
    // A buffer's size is an int: 2 GB and more cannot be described.
    EXPECT_THROW(HostFrame::Create(65536, 32768), std::invalid_argument);
    // The row fits in an int, but rounding it up to 64 gives 2147483648, one more than an int can
    // hold.
    EXPECT_THROW(HostFrame::Create(0x7fffffff, 1, 64), std::invalid_argument);
    // The luma plane alone, 65536 times 32768, is already 2147483648 bytes.
    EXPECT_THROW(HostFrame::CreatePlanar(65536, 32768), std::invalid_argument);
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(HostFrame, WindowShowsAPartOfItsBufferAndKeepsTheBufferAlive) {
    const int before = HostFrame::LiveCount();
    PVideoFrame parent = HostFrame::Create(16, 8, 16);
    // Byte 36, the fifth byte of the third row. The window below starts there, so it must read
    // this value first.
    HostFrame::Of(parent).GetWritePtr()[2 * 16 + 4] = 55;
    VideoFrameBuffer* buffer = parent->GetFrameBuffer();
    PVideoFrame view = HostFrame::Window(parent, 2 * 16 + 4, 16, 8, 4);
    EXPECT_EQ(view->GetFrameBuffer(), buffer);
    // Two frames now sit in the one buffer, the parent and the view.
    EXPECT_EQ(buffer->refcount, 2);
    EXPECT_EQ(view->GetReadPtr()[0], 55);
    EXPECT_EQ(view->GetPitch(), 16);
    EXPECT_EQ(view->GetRowSize(), 8);
    EXPECT_EQ(view->GetHeight(), 4);
    EXPECT_EQ(HostFrame::LiveCount(), before + 2);
    parent.Reset();
    // The parent has left the buffer, but the view's place keeps it in use.
    EXPECT_EQ(buffer->refcount, 1);
    EXPECT_EQ(HostFrame::LiveCount(), before + 1);
    PVideoFrame other = HostFrame::Create(4, 4);  // reclaims the parent, not its buffer
    EXPECT_EQ(view->GetReadPtr()[0], 55);
    // The offset counts from the view's start, not the buffer's: 16 is one line further down, byte
    // 52 of the buffer.
    PVideoFrame nested = HostFrame::Window(view, 16, 16, 4, 2);  // from the view's own first line
    EXPECT_EQ(nested->GetReadPtr(), view->GetReadPtr() + 16);
    view.Reset();
    nested.Reset();
    other.Reset();
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(HostFrame, WindowOutsideTheBufferIsRefused) {
    PVideoFrame parent = HostFrame::Create(16, 8, 16);  // 128 bytes
    // Taken after the parent is made, so a refused or dropped window must bring the count back to
    // exactly this.
    const int before = HostFrame::LiveCount();
    struct Case {
        int rel_offset, pitch, row_size, height;
    };
    // A window ends at offset + pitch * (height - 1) + row size, which may not pass 128. Nine rows
    // end at 144, and eight rows from offset 1 end at 129. A row of 17 is refused even at offset 0
    // because it is wider than the pitch, and the largest offset would overflow an int sum.
    for (const Case c : {Case{-1, 16, 16, 8}, Case{0, 16, 16, 9}, Case{1, 16, 16, 8}, Case{0, 16, 17, 1},
                         Case{0, -16, 16, 2}, Case{112, 16, 17, 1}, Case{0x7fffffff, 16, 16, 1}}) {
        SCOPED_TRACE(std::to_string(c.rel_offset) + " " + std::to_string(c.pitch) + " " + std::to_string(c.row_size) +
                     "x" + std::to_string(c.height));
        EXPECT_THROW(HostFrame::Window(parent, c.rel_offset, c.pitch, c.row_size, c.height), std::invalid_argument);
    }
    // Ends exactly at byte 128, the last position allowed.
    EXPECT_NO_THROW(HostFrame::Window(parent, 112, 16, 16, 1));
    // Twice the parent's pitch shows every other line. It ends at 32 * 3 + 16 = 112.
    EXPECT_NO_THROW(HostFrame::Window(parent, 0, 32, 16, 4));
    EXPECT_EQ(HostFrame::LiveCount(), before);
    EXPECT_EQ(parent->GetFrameBuffer()->refcount, 1);
}

}  // namespace

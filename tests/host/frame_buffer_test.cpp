#include "host/frame_buffer.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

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
            if (x < 10) {
                EXPECT_EQ(junk->GetReadPtr()[y * 16 + x], 0);
            } else if (junk->GetReadPtr()[y * 16 + x] != 0) {
                ++junk_bytes;
            }
        }
    }
    EXPECT_GE(junk_bytes, 15) << "the padding should be nearly all non-zero";
}

TEST(HostFrame, WritesShowThroughTheReadPointer) {
    HostFrame* frame = HostFrame::Create(8, 2, 8);
    PVideoFrame held(frame);
    frame->GetWritePtr()[9] = 77;
    EXPECT_EQ(held->GetReadPtr()[9], 77);
}

TEST(HostFrame, PlanarFrameHasHalvedChromaPlanes) {
    HostFrame* frame = HostFrame::CreatePlanar(100, 50, 32);
    PVideoFrame held(frame);
    EXPECT_EQ(held->GetPitch(), 128);
    EXPECT_EQ(held->GetRowSize(VideoFrame::PLANAR_U), 50);
    EXPECT_EQ(held->GetHeight(VideoFrame::PLANAR_V), 25);
    EXPECT_EQ(held->GetPitch(VideoFrame::PLANAR_U), 64);
    const uint8_t* y = held->GetReadPtr(VideoFrame::PLANAR_Y);
    const uint8_t* u = held->GetReadPtr(VideoFrame::PLANAR_U);
    const uint8_t* v = held->GetReadPtr(VideoFrame::PLANAR_V);
    EXPECT_EQ(u, y + 128 * 50);
    EXPECT_EQ(v, u + 64 * 25);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(u) % 32, 0u);
    frame->GetWritePtr(VideoFrame::PLANAR_V)[64 * 25 - 1] = 9;  // the last byte is ours
    EXPECT_EQ(v[64 * 25 - 1], 9);
}

TEST(HostFrame, LiveCountFollowsReferences) {
    const int before = HostFrame::LiveCount();
    {
        PVideoFrame a = HostFrame::Create(4, 4);
        PVideoFrame b = a;
        PVideoFrame c = HostFrame::CreatePlanar(4, 4);
        EXPECT_EQ(HostFrame::LiveCount(), before + 2);
        EXPECT_EQ(a->RefCount(), 2);
        a.Reset();
        EXPECT_EQ(HostFrame::LiveCount(), before + 2);
    }
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(HostFrame, RefusesImpossibleGeometry) {
    const int before = HostFrame::LiveCount();
    EXPECT_THROW(HostFrame::Create(-1, 4), std::invalid_argument);
    EXPECT_THROW(HostFrame::Create(4, -1), std::invalid_argument);
    EXPECT_THROW(HostFrame::Create(4, 4, 48), std::invalid_argument);
    EXPECT_THROW(HostFrame::Create(4, 4, 0), std::invalid_argument);
    EXPECT_THROW(HostFrame::CreatePlanar(4, 4, 3), std::invalid_argument);
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

TEST(FrameView, ShowsAPartOfItsParentAndKeepsItAlive) {
    const int before = HostFrame::LiveCount();
    HostFrame* parent = HostFrame::Create(16, 8, 16);
    parent->GetWritePtr()[2 * 16 + 4] = 55;
    PVideoFrame view;
    {
        PVideoFrame held(parent);
        view = new FrameView(held, parent->GetReadPtr() + 2 * 16 + 4, 16, 8, 4);
    }
    EXPECT_EQ(HostFrame::LiveCount(), before + 1);
    EXPECT_EQ(view->GetReadPtr()[0], 55);
    EXPECT_EQ(view->GetPitch(), 16);
    EXPECT_EQ(view->GetRowSize(), 8);
    view.Reset();
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

}  // namespace

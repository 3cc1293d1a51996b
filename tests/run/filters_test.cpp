// YUY2 packing, Crop as a view, ConvertToYUY2, and the built-in pulldown clip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/environment.h"
#include "host/filters/convert_to_yuy2.h"
#include "host/filters/crop.h"
#include "host/filters/filter_functions.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/pulldown_source.h"
#include "host/sources/yuy2_packing.h"

namespace {

// Widths 1 to 70 cover odd and even rows, and lengths on both sides of the usual block sizes. Each
// width is packed, checked byte by byte, then unpacked from the same buffer, so the second half
// tests the round trip only after the packed layout is known to be right.
TEST(Yuy2PackingTest, InterleavesLumaAndChromaAtEveryWidth) {
    for (int w = 1; w <= 70; ++w) {
        // Two pixels share one chroma sample, and an odd width rounds up: w = 5 needs 3 samples.
        const int cw = (w + 1) / 2;
        // Eight extra bytes of 0xEE follow the 2 * w bytes of the row and act as a guard against
        // overruns.
        std::vector<uint8_t> y(w), u(cw), v(cw), out(2 * w + 8, 0xEE);
        for (int i = 0; i < w; ++i) y[i] = uint8_t(i * 3 + 1);
        for (int i = 0; i < cw; ++i) {
            // U falls from 200 while V climbs from 100, and up to index 34 the two never match at
            // the same index, so swapped chroma can't pass.
            u[i] = uint8_t(200 - i);
            v[i] = uint8_t(100 + i * 2);
        }
        PackLineToYUY2(y.data(), u.data(), v.data(), out.data(), w);
        for (int i = 0; i < w; ++i) {
            ASSERT_EQ(out[2 * i], y[i]) << "w " << w << " pixel " << i;
            // Even pixels carry U and odd pixels carry V. For w = 5 the row reads Y0 U0 Y1 V0 Y2
            // U1 Y3 V1 Y4 U2, which leaves no slot for V2.
            ASSERT_EQ(out[2 * i + 1], i % 2 == 0 ? u[i / 2] : v[i / 2]) << "w " << w << " pixel " << i;
        }
        for (size_t i = 2 * w; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << "w " << w << ": wrote past the row";

        std::vector<uint8_t> y2(w), u2(cw), v2(cw);
        UnpackLineFromYUY2(out.data(), y2.data(), u2.data(), v2.data(), w);
        EXPECT_EQ(y2, y) << w;
        EXPECT_EQ(u2, u) << w;
        // Only w / 2 V samples survive packing. At w = 5, v[0] and v[1] come back, and the third
        // is filled with the neutral value 128.
        for (int i = 0; i < w / 2; ++i) ASSERT_EQ(v2[i], v[i]) << w;
        if (w % 2) {
            EXPECT_EQ(v2[cw - 1], 128) << "an odd width's last V has no place in YUY2";
        }
    }
}

// A YUY2 or YV12 clip whose byte at (plane, x, y) is a function of the position.
PClip PatternClip(int pixel_type, int w, int h, int frames = 3) {
    // The frame count isn't set here; the tests rely on it following from the AddFrame calls
    // below.
    VideoInfo vi;
    vi.width = w;
    vi.height = h;
    vi.pixel_type = static_cast<unsigned char>(pixel_type);
    vi.fps_numerator = 25;
    MemoryClip* clip = new MemoryClip(vi);
    for (int f = 0; f < frames; ++f) {
        // Packed frames are sized in bytes per row: 2 per pixel for YUY2 and 4 for any other
        // packed type. YV12 takes its size in pixels.
        PVideoFrame made = pixel_type == kPixelTypeYV12
                               ? HostFrame::CreatePlanar(w, h)
                               : HostFrame::Create(w * (pixel_type == VideoInfo::CS_YUY2 ? 2 : 4), h);
        HostFrame& frame = HostFrame::Of(made);
        const int planes = pixel_type == kPixelTypeYV12 ? 3 : 1;
        for (int p = 0; p < planes; ++p) {
            const HostFrame::Plane plane = static_cast<HostFrame::Plane>(p);
            uint8_t* data = frame.GetWritePtr(plane);
            // Rows advance by pitch, not by row size, and sums wrap at 256: frame 1, plane 2, row
            // 3, column 4 gives 50 + 180 + 33 + 4 = 267, stored as 11.
            for (int y = 0; y < frame.GetHeight(plane); ++y)
                for (int x = 0; x < frame.GetRowSize(plane); ++x)
                    data[size_t(y) * frame.GetPitch(plane) + x] = uint8_t(f * 50 + p * 90 + y * 11 + x);
        }
        clip->AddFrame(made);
    }
    return PClip(clip);
}

TEST(CropTest, IsAViewIntoTheSourceFrame) {
    PClip source = PatternClip(VideoInfo::CS_YUY2, 16, 8);
    PClip crop(new Crop(source, 2, 1, 6, 5));
    EXPECT_EQ(crop->GetVideoInfo().width, 6);
    EXPECT_EQ(crop->GetVideoInfo().height, 5);
    EXPECT_EQ(crop->GetVideoInfo().num_frames, 3);
    PVideoFrame in = source->GetFrame(1, nullptr);
    PVideoFrame out = crop->GetFrame(1, nullptr);
    // Pointer equality shows that no pixels were copied: one row down, then 2 pixels of 2 bytes
    // each. The pitch must stay that of the source, since the rows still lie in its buffer.
    EXPECT_EQ(out->GetReadPtr(), in->GetReadPtr() + 1 * in->GetPitch() + 2 * 2);
    EXPECT_EQ(out->GetPitch(), in->GetPitch());
    EXPECT_EQ(out->GetRowSize(), 12);
    EXPECT_EQ(out->GetHeight(), 5);
}

TEST(CropTest, ViewKeepsItsFrameAlive) {
    // Live frames are counted across the program, so the test compares against this starting value
    // rather than zero.
    const int before = HostFrame::LiveCount();
    PVideoFrame view;
    {
        // Both clips exist only inside this block. Of the three pattern frames, just the one
        // behind the view may outlive it.
        PClip crop(new Crop(PatternClip(VideoInfo::CS_YUY2, 8, 4), 0, 0, 4, 2));
        view = crop->GetFrame(0, nullptr);
    }
    EXPECT_EQ(HostFrame::LiveCount() - before, 1);
    // Reading through the view after the clips are gone checks the memory itself, not only the
    // count. Dropping this last reference must then bring the count back to its start.
    EXPECT_EQ(view->GetReadPtr()[0], 0 + 0);
    view.Reset();
    EXPECT_EQ(HostFrame::LiveCount(), before);
}

// Width and height are the raw arguments to Crop, where zero or less is an offset from the right
// or bottom edge; want_w and want_h are the resolved size.
struct CropSizeCase {
    int left, top, width, height;
    int want_w, want_h;
};

class CropSizeTest : public ::testing::TestWithParam<CropSizeCase> {};

TEST_P(CropSizeTest, NegativeAndZeroSizesCountFromTheFarEdges) {
    const CropSizeCase& c = GetParam();
    PClip crop(new Crop(PatternClip(VideoInfo::CS_YUY2, 20, 10), c.left, c.top, c.width, c.height));
    EXPECT_EQ(crop->GetVideoInfo().width, c.want_w);
    EXPECT_EQ(crop->GetVideoInfo().height, c.want_h);
    EXPECT_EQ(crop->GetFrame(0, nullptr)->GetRowSize(), 2 * c.want_w);
}

// In the second case, 20 - 2 - 2 = 16 and 10 - 1 - 1 = 8. The case at 18, 9 ends exactly on the
// far corner, and the last keeps an odd height, which YUY2 allows because its chroma is shared
// only across a row.
INSTANTIATE_TEST_SUITE_P(Sizes, CropSizeTest,
                         ::testing::Values(CropSizeCase{0, 0, 0, 0, 20, 10}, CropSizeCase{2, 1, -2, -1, 16, 8},
                                           CropSizeCase{4, 3, 0, -3, 16, 4}, CropSizeCase{0, 0, 20, 10, 20, 10},
                                           CropSizeCase{18, 9, 2, 1, 2, 1}, CropSizeCase{0, 0, 2, 9, 2, 9}));

TEST(CropTest, CutsYV12PlanesAtHalfTheOffsets) {
    PClip source = PatternClip(kPixelTypeYV12, 16, 8);
    PClip crop(new Crop(source, 4, 2, 8, 4));
    // HostFrame::Of yields a reference, so these named handles must hold the frames for as long as
    // in and out are used.
    PVideoFrame held_in = source->GetFrame(0, nullptr);
    PVideoFrame held_out = crop->GetFrame(0, nullptr);
    const HostFrame& in = HostFrame::Of(held_in);
    const HostFrame& out = HostFrame::Of(held_out);
    EXPECT_EQ(out.GetReadPtr(), in.GetReadPtr() + 2 * in.GetPitch() + 4);
    for (HostFrame::Plane p : {HostFrame::PLANAR_U, HostFrame::PLANAR_V}) {
        // Left 4 and top 2 become 2 bytes and 1 row in each chroma plane, and the 8x4 area becomes
        // 4x2.
        EXPECT_EQ(out.GetReadPtr(p), in.GetReadPtr(p) + 1 * in.GetPitch(p) + 2);
        EXPECT_EQ(out.GetRowSize(p), 4);
        EXPECT_EQ(out.GetHeight(p), 2);
        EXPECT_EQ(out.GetPitch(p), in.GetPitch(p));
    }
}

// An odd-width YUY2 clip reaches Crop intact; cutting one column off its
// right edge is the remedy the plugin's width message names.
TEST(CropTest, OddWidthYUY2CanBeMadeEven) {
    PClip crop(new Crop(PatternClip(VideoInfo::CS_YUY2, 359, 4), 0, 0, -1, 0));
    EXPECT_EQ(crop->GetVideoInfo().width, 358);
    EXPECT_EQ(crop->GetFrame(0, nullptr)->GetRowSize(), 716);
}

struct CropErrorCase {
    int pixel_type;
    int left, top, width, height;
    const char* message;
};

class CropErrorTest : public ::testing::TestWithParam<CropErrorCase> {};

TEST_P(CropErrorTest, RefusesWithMessage) {
    const CropErrorCase& c = GetParam();
    try {
        // Reaching FAIL means the constructor accepted bad arguments. The whole message is
        // compared, so any change of wording in Crop has to be matched in the table below.
        PClip crop(new Crop(PatternClip(c.pixel_type, 20, 10), c.left, c.top, c.width, c.height));
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

// Messages echo the arguments as given, but "this gives" shows the resolved size: height -1 on 10
// rows is 9. Width -10 at left 10 leaves 20 - 10 - 10 = 0, hence empty. The lowest int is written
// as -2147483647 - 1 because 2147483648 doesn't fit an int literal.
INSTANTIATE_TEST_SUITE_P(
    Errors, CropErrorTest,
    ::testing::Values(
        CropErrorCase{VideoInfo::CS_YUY2, -2, 0, 4, 4, "Crop(-2, 0, 4, 4): left and top must not be negative"},
        CropErrorCase{VideoInfo::CS_YUY2, 0, -1, 4, 4, "Crop(0, -1, 4, 4): left and top must not be negative"},
        CropErrorCase{VideoInfo::CS_YUY2, 0, 0, 22, 4, "Crop(0, 0, 22, 4): the area lies outside the 20x10 clip, or is empty"},
        CropErrorCase{VideoInfo::CS_YUY2, 0, 0, 4, 11, "Crop(0, 0, 4, 11): the area lies outside the 20x10 clip, or is empty"},
        CropErrorCase{VideoInfo::CS_YUY2, 10, 0, -10, 4, "Crop(10, 0, -10, 4): the area lies outside the 20x10 clip, or is empty"},
        CropErrorCase{VideoInfo::CS_YUY2, 0, 0, 2147483647, 4,
                      "Crop(0, 0, 2147483647, 4): the area lies outside the 20x10 clip, or is empty"},
        CropErrorCase{VideoInfo::CS_YUY2, 4, 0, -2147483647 - 1, 4,
                      "Crop(4, 0, -2147483648, 4): the area lies outside the 20x10 clip, or is empty"},
        CropErrorCase{VideoInfo::CS_YUY2, 1, 0, 4, 4, "Crop(1, 0, 4, 4): a YUY2 clip can only be cut at an even left offset"},
        CropErrorCase{VideoInfo::CS_YUY2, 0, 0, 5, 4, "Crop(0, 0, 5, 4): a YUY2 clip must keep an even width (this gives 5)"},
        CropErrorCase{kPixelTypeYV12, 0, 1, 4, 4,
                      "Crop(0, 1, 4, 4): a YV12 clip can only be cut at even offsets to an even size (this gives 4x4)"},
        CropErrorCase{kPixelTypeYV12, 0, 0, 4, -1,
                      "Crop(0, 0, 4, -1): a YV12 clip can only be cut at even offsets to an even size (this gives 4x9)"}));

TEST(ConvertToYUY2Test, YV12KeepsLumaAndInterpolatesChroma) {
    PClip source = PatternClip(kPixelTypeYV12, 6, 6);
    PClip yuy2(new ConvertToYUY2(source));
    EXPECT_TRUE(yuy2->GetVideoInfo().IsYUY2());
    PVideoFrame in = source->GetFrame(2, nullptr);
    PVideoFrame out = yuy2->GetFrame(2, nullptr);
    ASSERT_EQ(out->GetRowSize(), 12);
    ASSERT_EQ(out->GetHeight(), 6);
    const HostFrame& planes = HostFrame::Of(in);
    auto chroma = [&](HostFrame::Plane p, int x, int y) { return int(planes.GetReadPtr(p)[y * planes.GetPitch(p) + x]); };
    for (int y = 0; y < 6; ++y) {
        const uint8_t* line = out->GetReadPtr() + y * out->GetPitch();
        // Each chroma row serves two luma rows. The second row to blend lies above for even y and
        // below for odd y, clamped to rows 0 and 2: y = 2 uses rows 1 and 0, y = 5 uses row 2
        // twice.
        const int near = y / 2;
        const int far = y % 2 == 0 ? (near > 0 ? near - 1 : 0) : (near < 2 ? near + 1 : 2);
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(line[2 * x], in->GetReadPtr()[y * in->GetPitch() + x]) << x << "," << y;
            const HostFrame::Plane p = x % 2 == 0 ? HostFrame::PLANAR_U : HostFrame::PLANAR_V;
            // The nearer row weighs three quarters, and the 2 rounds the division. With 201 near
            // and 190 far, (603 + 190 + 2) / 4 gives 198.
            EXPECT_EQ(line[2 * x + 1], (3 * chroma(p, x / 2, near) + chroma(p, x / 2, far) + 2) / 4) << x << "," << y;
        }
    }
}

TEST(ConvertToYUY2Test, ConvertedFrameIsCachedForTheNextRequest) {
    PClip source = PatternClip(kPixelTypeYV12, 8, 4, 4);
    // The typed pointer is kept for Decodes, while yuy2 holds the filter; convert is valid only as
    // long as that handle is.
    ConvertToYUY2* convert = new ConvertToYUY2(source);
    PClip yuy2(convert);
    // Holding a and b keeps both frames allocated, so a matching address later can't be a new
    // frame in reused memory.
    PVideoFrame a = yuy2->GetFrame(1, nullptr);
    PVideoFrame b = yuy2->GetFrame(2, nullptr);
    EXPECT_EQ(yuy2->GetFrame(1, nullptr).get(), a.get());
    EXPECT_EQ(yuy2->GetFrame(2, nullptr).get(), b.get());
    // Four requests cost two conversions, and the source was asked once for each frame. Asking for
    // 1 again after 2 shows that more than the latest frame is kept.
    EXPECT_EQ(convert->Decodes(), 2);
    EXPECT_EQ(static_cast<MemoryClip*>(source.get())->FrameRequests(), (std::vector<int>{1, 2}));
}

TEST(ConvertToYUY2Test, RGB32UsesBT601LimitedRange) {
    VideoInfo vi;
    vi.width = 5;  // odd: the last pixel stands alone
    vi.height = 1;
    vi.pixel_type = VideoInfo::CS_BGR32;
    MemoryClip* clip = new MemoryClip(vi);
    // Five pixels of 4 bytes make 20. With a single row, vertical order plays no part in the
    // result.
    PVideoFrame frame = HostFrame::Create(20, 1);
    // B G R A: white, black, red, red, grey 128
    const uint8_t pixels[20] = {255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 128, 128, 128, 0};
    std::copy(pixels, pixels + 20, HostFrame::Of(frame).GetWritePtr());
    clip->AddFrame(frame);
    PClip yuy2(new ConvertToYUY2(PClip(clip)));
    PVideoFrame out = yuy2->GetFrame(0, nullptr);
    ASSERT_EQ(out->GetRowSize(), 10);
    const uint8_t* p = out->GetReadPtr();
    EXPECT_EQ(p[0], 235);  // white
    EXPECT_EQ(p[2], 16);   // black
    EXPECT_EQ(p[1], 128);  // the white/black pair averages to grey: no colour
    EXPECT_EQ(p[3], 128);
    EXPECT_EQ(p[4], 82);   // red
    EXPECT_EQ(p[6], 82);
    EXPECT_EQ(p[5], 90);
    // Pure red drives V to the top of the limited range, 128 + 112 = 240, and pulls U below
    // neutral.
    EXPECT_EQ(p[7], 240);
    EXPECT_EQ(p[8], 126);  // grey 128: 16 + 219 * 128 / 255, rounded
    // The lone fifth pixel has only a U byte, taken from itself; the row ends here with no V.
    EXPECT_EQ(p[9], 128);
}

TEST(ConvertToYUY2Test, RefusesOtherPixelTypes) {
    VideoInfo vi;
    vi.width = 4;
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_BGR24;
    // The clip has no frames, so the refusal has to come from the constructor rather than from a
    // later GetFrame.
    EXPECT_THROW(PClip(new ConvertToYUY2(PClip(new MemoryClip(vi)))), ScriptError);
}

TEST(ConvertToYUY2Test, YUY2ClipIsReturnedAsItIs) {
    Environment env;
    RegisterFilters(env);
    PClip source = PatternClip(VideoInfo::CS_YUY2, 4, 2);
    AVSValue result = env.Apply("ConvertToYUY2", {AVSValue(source)});
    // The same pointer must come back, which rules out even a wrapper that passes frames through.
    EXPECT_EQ(result.AsClip().get(), source.get());
}

// 3:2 pulldown, top field first: frames AA AB BC CC DD of film frames A B C D.
TEST(PulldownSourceTest, FieldsFollowTheThreeTwoCadence) {
    PClip clip(new PulldownSource(10, 64, 32, "YUY2"));
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(vi.num_frames, 10);
    EXPECT_TRUE(vi.IsYUY2());
    EXPECT_EQ(vi.fps_numerator, 30000u);
    EXPECT_EQ(vi.fps_denominator, 1001u);
    EXPECT_TRUE(clip->GetParity(0));
    // Collects every second row, starting at parity, into one string. Only row-size bytes are
    // taken, because padding up to the pitch could make equal fields look different.
    auto field = [&](int n, int parity) {
        PVideoFrame f = clip->GetFrame(n, nullptr);
        std::string s;
        for (int y = parity; y < f->GetHeight(); y += 2)
            s.append(reinterpret_cast<const char*>(f->GetReadPtr() + y * f->GetPitch()), size_t(f->GetRowSize()));
        return s;
    };
    // Five video frames use four film frames, so each table repeats after five entries with 4
    // added. Video frame 1 has top 0 and bottom 1, the AB frame.
    const int top_film[10] = {0, 0, 1, 2, 3, 4, 4, 5, 6, 7};
    const int bottom_film[10] = {0, 1, 2, 2, 3, 4, 5, 6, 6, 7};
    for (int a = 0; a < 10; ++a) {
        EXPECT_EQ(PulldownSource::TopFilmFrame(a), top_film[a]);
        EXPECT_EQ(PulldownSource::BottomFilmFrame(a), bottom_film[a]);
        // Every pair is compared in both directions: fields from one film frame must be identical,
        // and fields from different ones must differ. Frames 0 and 1 share a top field but not a
        // bottom one.
        for (int b = a + 1; b < 10; ++b) {
            EXPECT_EQ(field(a, 0) == field(b, 0), top_film[a] == top_film[b]) << a << " " << b;
            EXPECT_EQ(field(a, 1) == field(b, 1), bottom_film[a] == bottom_film[b]) << a << " " << b;
        }
    }
}

TEST(PulldownSourceTest, RefusesBadParameters) {
    // Each call spoils a single argument and keeps the rest valid, so a throw can be traced to
    // that one check.
    EXPECT_THROW(PulldownSource(0, 64, 32, "YUY2"), ScriptError);
    EXPECT_THROW(PulldownSource(10, 0, 32, "YUY2"), ScriptError);
    EXPECT_THROW(PulldownSource(10, 64, 4097, "YUY2"), ScriptError);
    EXPECT_THROW(PulldownSource(10, 4097, 64, "YUY2"), ScriptError);
    EXPECT_THROW(PulldownSource(10, 64, 32, "RGB24"), ScriptError);
}

}  // namespace

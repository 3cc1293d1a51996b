// Y4M headers, the reader (file and in-memory), the writer, and the frame
// cache of the sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/frame_buffer.h"
#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/frame_cache.h"
#include "host/sources/y4m_format.h"
#include "host/sources/y4m_source.h"
#include "host/sources/y4m_writer.h"
#include "tests/support/file_bytes.h"

namespace {

std::string TempPath(const std::string& name) {
    // The prefix keeps these files apart from those of other tests that write to the same folder,
    // such as read_ahead_test.
    return ::testing::TempDir() + "y4m_test_" + name;
}

// Planes of frame f with recognisable bytes: plane p, line y, sample x.
std::string PlanarFrame(int f, int w, int h, int cw, int ch) {
    std::string s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s += char((f * 31 + y * 7 + x) & 0xFF);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) s += char((f * 13 + p * 100 + y * 5 + x * 3) & 0xFF);
    return s;
}

std::string Stream(const std::string& header, int frames, int w, int h, int cw, int ch,
                   const std::string& frame_header = "FRAME\n") {
    // With 0 frames this is the header line alone, to which a test can add frames of a size that
    // does not match it.
    std::string s = header + "\n";
    for (int f = 0; f < frames; ++f) s += frame_header + PlanarFrame(f, w, h, cw, ch);
    return s;
}

struct HeaderCase {
    const char* header;
    int width, height;
    unsigned num, den;
    char interlace;
    int pixel_type;
    // Both round up when halved: a width of 359 has 180 chroma samples, a height of 241 has 121
    // chroma lines. For 4:2:2 the height is not halved.
    int chroma_width, chroma_height;
};

class Y4MHeaderTest : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(Y4MHeaderTest, ParsesTags) {
    const HeaderCase& c = GetParam();
    const Y4MFormat f = ParseY4MHeader(c.header, "t");
    EXPECT_EQ(f.width, c.width);
    EXPECT_EQ(f.height, c.height);
    EXPECT_EQ(f.fps_numerator, c.num);
    EXPECT_EQ(f.fps_denominator, c.den);
    EXPECT_EQ(f.interlace, c.interlace);
    EXPECT_EQ(f.pixel_type, c.pixel_type);
    EXPECT_EQ(f.chroma_width, c.chroma_width);
    EXPECT_EQ(f.chroma_height, c.chroma_height);
    // One byte a sample, so 720x480 in 4:2:2 is 345600 bytes of luma and twice 172800 of chroma,
    // 691200 in total. The FRAME line is not part of it.
    EXPECT_EQ(f.frame_bytes, size_t(c.width) * c.height + 2 * size_t(c.chroma_width) * c.chroma_height);
}

// Tags may come in different orders and with several spaces between them, the A and X tags do not
// get in the way, and a header without a C tag means 4:2:0. The last case has the largest size
// that is accepted; the bad headers below include 16385.
INSTANTIATE_TEST_SUITE_P(
    Headers, Y4MHeaderTest,
    ::testing::Values(
        HeaderCase{"YUV4MPEG2 W720 H480 F30000:1001 It A10:11 C422 XYSCSS=422", 720, 480, 30000, 1001, 't',
                   VideoInfo::CS_YUY2, 360, 480},
        HeaderCase{"YUV4MPEG2 W720 H480 F25:1", 720, 480, 25, 1, '?', kPixelTypeYV12, 360, 240},
        HeaderCase{"YUV4MPEG2 C420paldv W358 H242 Ib F24000:1001", 358, 242, 24000, 1001, 'b', kPixelTypeYV12,
                   179, 121},
        HeaderCase{"YUV4MPEG2 W359 H241 F1:1 Ip C420mpeg2", 359, 241, 1, 1, 'p', kPixelTypeYV12, 180, 121},
        HeaderCase{"YUV4MPEG2 W359 H241 F1:1 C420", 359, 241, 1, 1, '?', kPixelTypeYV12, 180, 121},
        HeaderCase{"YUV4MPEG2  W7  H3  F1:1  C422  Im ", 7, 3, 1, 1, 'm', VideoInfo::CS_YUY2, 4, 3},
        HeaderCase{"YUV4MPEG2 W16384 H16384 F1:1 C422", 16384, 16384, 1, 1, '?', VideoInfo::CS_YUY2, 8192, 16384}));

struct BadHeaderCase {
    const char* header;
    std::string message;
};

class Y4MBadHeaderTest : public ::testing::TestWithParam<BadHeaderCase> {};

TEST_P(Y4MBadHeaderTest, RefusesWithMessage) {
    try {
        // The second argument says who is complaining; the parser puts it in front of its own
        // message with a colon and a space between.
        ParseY4MHeader(GetParam().header, "Y4MSource: \"x\"");
        FAIL() << GetParam().header;
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Y4MSource: \"x\": ") + GetParam().message);
    }
}

// Messages are compared whole, so the cases with an unsupported colour space share this ending.
const char kUnsupported[] =
    " is not supported (8-bit 4:2:0 and 4:2:2 only); open the file with VideoSource(pixel_type=\"YUY2\"), or "
    "convert it with ffmpeg -pix_fmt yuv422p";

// The messages quote the value as the header wrote it, even a width too long for an integer, which
// must be refused as out of range and not wrap round to something that looks valid. A tag with
// nothing after its letter, like H, counts as a bad value and not as a missing tag.
INSTANTIATE_TEST_SUITE_P(
    BadHeaders, Y4MBadHeaderTest,
    ::testing::Values(
        BadHeaderCase{"YUV4MPEG W720 H480 F25:1", "not a YUV4MPEG2 (.y4m) file"},
        BadHeaderCase{"YUV4MPEG2X W720 H480 F25:1", "not a YUV4MPEG2 (.y4m) file"},
        BadHeaderCase{"YUV4MPEG2 W0 H480 F25:1", "width W0 is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 W-720 H480 F25:1", "width W-720 is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 W99999999999999999999 H480 F25:1",
                      "width W99999999999999999999 is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 W16385 H480 F25:1", "width W16385 is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 W720 H F25:1", "height H is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 W720 Habc F25:1", "height Habc is not between 1 and 16384"},
        BadHeaderCase{"YUV4MPEG2 H480 F25:1", "the header has no width (W)"},
        BadHeaderCase{"YUV4MPEG2 W720 F25:1", "the header has no height (H)"},
        BadHeaderCase{"YUV4MPEG2 W720 H480", "the header has no frame rate (F)"},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F0:1", "frame rate F0:1 is not of the form N:D with N and D above 0"},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25:0", "frame rate F25:0 is not of the form N:D with N and D above 0"},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25", "frame rate F25 is not of the form N:D with N and D above 0"},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25:1 Ix", "interlacing Ix is not one of Ip, It, Ib, Im, I?"},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25:1 C444", std::string("colour space C444") + kUnsupported},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25:1 Cmono", std::string("colour space Cmono") + kUnsupported},
        BadHeaderCase{"YUV4MPEG2 W720 H480 F25:1 C420p10 XYSCSS=420P10",
                      std::string("colour space C420p10") + kUnsupported}));

TEST(Y4MFrameHeaderTest, AcceptsParametersAndNeedsLineFeed) {
    // The result is the length of the FRAME line with its line feed, which is where the samples
    // begin: "FRAME Ixyz\n" gives 11. It is 0 both for text that is no frame header and for one
    // whose line feed has not come yet.
    auto length = [](const std::string& s) {
        return Y4MFrameHeaderLength(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(length("FRAME\nxx"), 6u);
    EXPECT_EQ(length("FRAME Ixyz\nxx"), 11u);
    EXPECT_EQ(length("FRAME Ixyz"), 0u);
    EXPECT_EQ(length("FRAMEX\n"), 0u);
    EXPECT_EQ(length("FRAM\n"), 0u);
    EXPECT_EQ(length("frame\n"), 0u);
}

// Reads a stream both from a file and from memory; each check runs on both.
class Y4MSourceTest : public ::testing::TestWithParam<bool> {
protected:
    // With the parameter true the bytes go through a file, otherwise straight from memory. The
    // name serves both: as part of the path, or as what the source calls itself in its errors.
    PClip Open(const std::string& bytes, const std::string& name) {
        if (GetParam()) {
            const std::string path = TempPath(name);
            WriteFile(path, bytes);
            return PClip(new Y4MSource(path));
        }
        return PClip(new Y4MSource(std::vector<uint8_t>(bytes.begin(), bytes.end()), name));
    }
};

TEST_P(Y4MSourceTest, Reads420IntoYV12Planes) {
    // 4:2:0 halves both directions and rounds up, so 11x5 samples of luma come with 6x3 of chroma.
    const int w = 11, h = 5, cw = 6, ch = 3;
    PClip clip = Open(Stream("YUV4MPEG2 W11 H5 F25:1 It C420jpeg", 3, w, h, cw, ch), "a420.y4m");
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_EQ(vi.num_frames, 3);
    EXPECT_TRUE(IsYV12(vi));
    EXPECT_EQ(vi.width, w);
    EXPECT_EQ(vi.height, h);
    EXPECT_TRUE(clip->GetParity(0));
    for (int f = 0; f < 3; ++f) {
        const std::string want = PlanarFrame(f, w, h, cw, ch);
        PVideoFrame held = clip->GetFrame(f, nullptr);
        const HostFrame& frame = HostFrame::Of(held);
        std::string got;
        const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (HostFrame::Plane p : planes) {
            EXPECT_EQ(frame.GetRowSize(p), p == HostFrame::PLANAR_Y ? w : cw);
            EXPECT_EQ(frame.GetHeight(p), p == HostFrame::PLANAR_Y ? h : ch);
            // Lines are gathered one at a time, because the pitch may be larger than the row size
            // and the bytes between are not part of the picture.
            for (int y = 0; y < frame.GetHeight(p); ++y)
                got.append(reinterpret_cast<const char*>(frame.GetReadPtr(p) + size_t(y) * frame.GetPitch(p)),
                           size_t(frame.GetRowSize(p)));
        }
        EXPECT_EQ(got, want) << "frame " << f;
    }
}

TEST_P(Y4MSourceTest, Packs422IntoYUY2) {
    // 4:2:2 halves the width alone: 37 samples of luma go with 19 of chroma on each of the 3
    // lines.
    const int w = 37, h = 3, cw = 19, ch = 3;
    PClip clip = Open(Stream("YUV4MPEG2 W37 H3 F25:1 C422", 2, w, h, cw, ch, "FRAME Ixyz\n"), "a422.y4m");
    const VideoInfo& vi = clip->GetVideoInfo();
    EXPECT_TRUE(vi.IsYUY2());
    EXPECT_FALSE(clip->GetParity(0));
    // Frame 1 is the one checked, so the reader has to find it behind a whole frame and two FRAME
    // lines with parameters, which are longer than the plain ones.
    const std::string planes = PlanarFrame(1, w, h, cw, ch);
    PVideoFrame frame = clip->GetFrame(1, nullptr);
    ASSERT_EQ(frame->GetRowSize(), 2 * w);  // an odd width keeps its size: the plugin judges it
    ASSERT_EQ(frame->GetHeight(), h);
    for (int y = 0; y < h; ++y) {
        const uint8_t* line = frame->GetReadPtr() + size_t(y) * frame->GetPitch();
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(line[2 * x], uint8_t(planes[size_t(y) * w + x])) << y << "," << x;
            const size_t chroma = size_t(w) * h + (x % 2 == 0 ? 0 : size_t(cw) * ch) + size_t(y) * cw + x / 2;
            if (2 * x + 1 < 2 * w) {
                ASSERT_EQ(line[2 * x + 1], uint8_t(planes[chroma])) << y << "," << x;
            }
        }
    }
}

TEST_P(Y4MSourceTest, ClampsFrameNumbersToTheClip) {
    PClip clip = Open(Stream("YUV4MPEG2 W4 H2 F25:1 C422", 3, 4, 2, 2, 2), "clamp.y4m");
    // Both frames stay held until the comparison is done, so equal pointers mean one shared frame
    // and not an address used twice.
    EXPECT_EQ(clip->GetFrame(-5, nullptr).get(), clip->GetFrame(0, nullptr).get());
    EXPECT_EQ(clip->GetFrame(99, nullptr).get(), clip->GetFrame(2, nullptr).get());
}

TEST_P(Y4MSourceTest, HeaderOnlyStreamHasNoFrames) {
    // A stream that ends right after its header is valid and opens without an error, unlike the
    // empty file among the damaged streams.
    PClip clip = Open("YUV4MPEG2 W4 H2 F25:1 C422\n", "empty_frames.y4m");
    EXPECT_EQ(clip->GetVideoInfo().num_frames, 0);
}

struct BadStreamCase {
    const char* name;
    std::string bytes;
    const char* message_end;  // what follows `Y4MSource: <name>: `
};

std::vector<BadStreamCase> BadStreams() {
    // The positions in the messages follow from these sizes: 27 bytes of header line, then two
    // frames of 6 + 16 bytes, so good ends at byte 71. With lying_width the header promises 24
    // bytes a frame where 16 were written, so the second FRAME is looked for at 27 + 6 + 24 = 57,
    // inside the samples of the real second frame.
    const std::string good = Stream("YUV4MPEG2 W4 H2 F25:1 C422", 2, 4, 2, 2, 2);
    return {
        {"empty", "", "the file is empty"},
        {"garbage", "hello world\n", "not a YUV4MPEG2 (.y4m) file"},
        {"no_lf", "YUV4MPEG2 W4 H2 F25:1 C422", "the stream header has no end (no line feed in its first 26 bytes)"},
        {"truncated", good.substr(0, good.size() - 3), "frame 1 is cut short: 13 of 16 bytes (the file is truncated)"},
        {"cut_header", good + "FRA", "frame 2: no FRAME header at byte 71 (the file is damaged, or its header gives the wrong size)"},
        {"open_header", good + "FRAME Ix", "frame 2: the FRAME header has no end"},
        {"lying_width", Stream("YUV4MPEG2 W6 H2 F25:1 C422", 0, 0, 0, 0, 0) + "FRAME\n" + PlanarFrame(0, 4, 2, 2, 2) +
                            "FRAME\n" + PlanarFrame(1, 4, 2, 2, 2),
         "frame 1: no FRAME header at byte 57 (the file is damaged, or its header gives the wrong size)"},
        {"huge", "YUV4MPEG2 W16384 H16384 F25:1 C422\nFRAME\nabc",
         "frame 0 is cut short: 3 of 536870912 bytes (the file is truncated)"},
        {"trailing", good + "junk", "frame 2: no FRAME header at byte 71 (the file is damaged, or its header gives the wrong size)"},
    };
}

TEST_P(Y4MSourceTest, RefusesDamagedStreams) {
    for (const BadStreamCase& c : BadStreams()) {
        const std::string name = std::string(c.name) + ".y4m";
        // A file is named by its path in quotes, a stream in memory by its bare name.
        const std::string who = GetParam() ? "Y4MSource: \"" + TempPath(name) + "\"" : "Y4MSource: " + name;
        try {
            // No frame is requested: the damage has to be found while the source is being opened,
            // even when it lies behind the last good frame.
            Open(c.bytes, name);
            // Unlike FAIL, this does not return, so the remaining streams are still tried.
            ADD_FAILURE() << c.name << " accepted";
        } catch (const ScriptError& e) {
            EXPECT_EQ(std::string(e.what()), who + ": " + c.message_end) << c.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FileAndMemory, Y4MSourceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "File" : "Memory"; });

// A stream (standard input) read as frames are asked for: the same frames
// as the file, in a window of the latest ones, and an end found by reading.
class Y4MStreamTest : public ::testing::Test {
protected:
    // A pipe would block its writer; a temporary file reads as a stream does.
    PClip OpenStream(const std::string& bytes, bool read_ahead = false) {
        stream_ = std::tmpfile();
        std::fwrite(bytes.data(), 1, bytes.size(), stream_);
        std::rewind(stream_);
        auto* source = new Y4MSource(stream_, "standard input");
        source->SetReadAhead(read_ahead);
        return PClip(source);
    }
    ~Y4MStreamTest() override {
        if (stream_) std::fclose(stream_);
    }
    std::FILE* stream_ = nullptr;
};

std::string Luma(PClip& clip, int n) {
    PVideoFrame frame = clip->GetFrame(n, nullptr);
    std::string s;
    for (int y = 0; y < frame->GetHeight(); ++y)
        s.append(reinterpret_cast<const char*>(frame->GetReadPtr() + size_t(y) * frame->GetPitch()),
                 size_t(frame->GetRowSize()));
    return s;
}

TEST_F(Y4MStreamTest, GivesTheFileFramesUntilItEnds) {
    for (bool read_ahead : {false, true}) {
        for (const char* header : {"YUV4MPEG2 W8 H4 F25:1 C420jpeg", "YUV4MPEG2 W8 H4 F25:1 C422"}) {
            const int cw = 4, ch = std::string(header).find("C422") != std::string::npos ? 4 : 2;
            const std::string bytes = Stream(header, 30, 8, 4, cw, ch);
            PClip file(new Y4MSource(std::vector<uint8_t>(bytes.begin(), bytes.end()), "m"));
            PClip stream = OpenStream(bytes, read_ahead);
            EXPECT_TRUE(IsStreamLength(stream->GetVideoInfo().num_frames));
            for (int n = 0; n < 30; ++n) ASSERT_EQ(Luma(stream, n), Luma(file, n)) << header << " frame " << n;
            try {
                stream->GetFrame(30, nullptr);
                ADD_FAILURE() << "frame 30 of 30";
            } catch (const StreamEndError& e) {
                EXPECT_STREQ(e.what(), "Y4MSource: standard input: the stream ends after 30 frames; frame 30 is past its end");
            }
            if (stream_) std::fclose(stream_);
            stream_ = nullptr;
        }
    }
}

TEST_F(Y4MStreamTest, SkipsAheadAndRefusesFramesGoneByNamingTheWindow) {
    const std::string bytes = Stream("YUV4MPEG2 W8 H4 F25:1 C420jpeg", 60, 8, 4, 4, 2);
    PClip file(new Y4MSource(std::vector<uint8_t>(bytes.begin(), bytes.end()), "m"));
    PClip stream = OpenStream(bytes);
    EXPECT_EQ(Luma(stream, 40), Luma(file, 40));
    EXPECT_EQ(Luma(stream, 25), Luma(file, 25));  // still in the window of 16
    try {
        stream->GetFrame(3, nullptr);
        ADD_FAILURE() << "frame 3 after frame 40";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(),
                     "Y4MSource: standard input: frame 3 has gone: a stream keeps only its latest 16 frames, now 25 "
                     "to 40 (ask for the frames in order, or give the script a file instead of a stream)");
    }
}

TEST_F(Y4MStreamTest, RefusesAFrameCutShort) {
    const std::string bytes = Stream("YUV4MPEG2 W8 H4 F25:1 C420jpeg", 3, 8, 4, 4, 2);
    PClip stream = OpenStream(bytes.substr(0, bytes.size() - 5));
    stream->GetFrame(1, nullptr);
    EXPECT_THROW(
        {
            try {
                stream->GetFrame(2, nullptr);
            } catch (const StreamEndError&) {
                ADD_FAILURE() << "a frame cut short is no end";
            } catch (const ScriptError& e) {
                EXPECT_STREQ(e.what(), "Y4MSource: standard input: frame 2 is cut short: 43 of 48 bytes (the stream ended early)");
                throw;
            }
        },
        ScriptError);
}

TEST(Y4MSourceFileTest, MissingFileIsRefused) {
    try {
        Y4MSource source(TempPath("does_not_exist.y4m"));
        FAIL();
    } catch (const ScriptError& e) {
        // The rest of the message, from the path on, is not compared.
        EXPECT_NE(std::string(e.what()).find("Y4MSource: cannot open \""), std::string::npos) << e.what();
    }
}

TEST(Y4MSourceFileTest, FolderIsRefused) {
    try {
        // The path exists, so this is a different refusal from the missing file above: what it
        // names is the wrong kind of thing.
        Y4MSource source(::testing::TempDir());
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
}

// A repeated request gets the very same frame; the next request's frame n
// is the previous request's n+1 and is not read again.
TEST(Y4MSourceCacheTest, RepeatedRequestsDecodeOnce) {
    const std::string path = TempPath("cache.y4m");
    WriteFile(path, Stream("YUV4MPEG2 W8 H4 F25:1 C422", 10, 8, 4, 4, 4));
    // The plain pointer is kept to call Decodes(), which PClip does not offer. The clip owns the
    // source, so the pointer is good for as long as clip lives.
    Y4MSource* source = new Y4MSource(path);
    PClip clip(source);
    for (int n = 0; n + 1 < 10; ++n) {
        PVideoFrame a = clip->GetFrame(n, nullptr);
        PVideoFrame b = clip->GetFrame(n + 1, nullptr);
        // Since a and b are still held, the same address can only be the same frame, not a new one
        // in a recycled buffer.
        EXPECT_EQ(clip->GetFrame(n, nullptr).get(), a.get());
        EXPECT_EQ(clip->GetFrame(n + 1, nullptr).get(), b.get());
    }
    // Nine rounds of four requests make 36, but they name ten different frames, and each may be
    // decoded once.
    EXPECT_EQ(source->Decodes(), 10);
}

TEST(Y4MSourceCacheTest, FrameBuffersAreRecycledNotHoarded) {
    const std::string path = TempPath("recycle.y4m");
    WriteFile(path, Stream("YUV4MPEG2 W8 H4 F25:1 C420", 50, 8, 4, 4, 2));
    PClip clip(new Y4MSource(path));
    // Counted after the source is open, so that the check at the end sees the buffers that the
    // requests added.
    const int before = HostFrame::LiveCount();
    for (int n = 0; n < 50; ++n) {
        PVideoFrame f = clip->GetFrame(n, nullptr);
        EXPECT_EQ(f->GetReadPtr()[0], uint8_t((n * 31) & 0xFF)) << n;  // a recycled buffer holds the new frame
    }
    // Each f is let go at the end of its round, so what still lives here is held by the source,
    // and that must not grow with the 50 frames asked for.
    EXPECT_LE(HostFrame::LiveCount() - before, 5);
}

TEST(FrameCacheTest, KeepsTheLastFewAndGivesBackOnlyUnsharedFrames) {
    FrameCache cache(2);
    PVideoFrame a(HostFrame::Create(4, 2)), b(HostFrame::Create(4, 2)), c(HostFrame::Create(4, 2));
    // A plain pointer does not count as a holder, so it can recognise the buffer later without
    // keeping it shared.
    VideoFrame* a_ptr = a.get();
    cache.Insert(0, a);
    cache.Insert(1, b);
    EXPECT_EQ(cache.Find(0).get(), a.get());
    EXPECT_EQ(cache.Find(1).get(), b.get());
    EXPECT_FALSE(cache.Find(2));
    EXPECT_FALSE(cache.TakeReusable());  // frame 0 is still held here
    // Now the cache is the sole holder of frame 0. Frame 1 is still held by b and could not be
    // given away.
    a.Reset();
    PVideoFrame reused = cache.TakeReusable();
    EXPECT_EQ(reused.get(), a_ptr);
    // Giving a buffer away also drops its entry; otherwise a later request for frame 0 would find
    // whatever was decoded into it next.
    EXPECT_FALSE(cache.Find(0));
    // Taking frame 0 left one of the two places free, so frame 2 goes in without pushing out frame
    // 1.
    cache.Insert(2, c);
    EXPECT_EQ(cache.Find(2).get(), c.get());
    EXPECT_EQ(cache.Find(1).get(), b.get());
    // The cache is full again with 1 and 2, so this insert drops an entry. That b still holds
    // frame 1 does not protect its place in the cache, though it keeps the frame itself alive.
    cache.Insert(3, reused);
    EXPECT_FALSE(cache.Find(1));  // the oldest left
    EXPECT_EQ(cache.Find(3).get(), a_ptr);
}

// Frames written and read back are byte-identical, in both layouts.
TEST(Y4MWriterTest, RoundTripsYUY2AndYV12) {
    const struct {
        const char* header;
        int w, h, cw, ch;
    } cases[] = {{"YUV4MPEG2 W10 H4 F30000:1001 C422", 10, 4, 5, 4}, {"YUV4MPEG2 W10 H6 F24:1 C420", 10, 6, 5, 3}};
    for (const auto& c : cases) {
        const std::string in_path = TempPath("roundtrip_in.y4m"), out_path = TempPath("roundtrip_out.y4m");
        // The comparison below takes in the header line too, so the headers above must be worded
        // just as the writer words its own. The width is even because YUY2 has no room for the
        // last V sample of an odd one.
        const std::string bytes = Stream(c.header, 3, c.w, c.h, c.cw, c.ch);
        WriteFile(in_path, bytes);
        PClip clip(new Y4MSource(in_path));
        std::FILE* out = std::fopen(out_path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        {
            // The inner block ends the writer before the file is closed, so it does not outlive
            // the stream it writes to. Closing is left to the test.
            Y4MWriter writer(out, clip->GetVideoInfo(), "out");
            // The frame returned by GetFrame is held by a temporary that lasts until WriteFrame
            // returns, so the reference stays good during the call.
            for (int n = 0; n < 3; ++n) writer.WriteFrame(*clip->GetFrame(n, nullptr).get());
        }
        // The file must be closed before it is read back, as the last bytes may still be in the
        // stream's buffer.
        std::fclose(out);
        EXPECT_EQ(ReadFile(out_path), bytes) << c.header;
    }
}

TEST(Y4MWriterTest, RefusesRGB) {
    VideoInfo vi;
    vi.width = 4;
    vi.height = 2;
    vi.pixel_type = VideoInfo::CS_BGR32;
    try {
        // The constructor alone must refuse the clip, before a frame is offered. The third
        // argument is the name that the message starts with.
        Y4MWriter writer(stdout, vi, "out.y4m");
        FAIL();
    } catch (const ScriptError& e) {
        EXPECT_EQ(std::string(e.what()), "out.y4m: only YUY2 and YV12 clips can be written as Y4M; use ConvertToYUY2");
    }
}

}  // namespace

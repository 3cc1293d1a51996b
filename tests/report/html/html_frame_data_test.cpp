// The page's frame data: base64 and deflate against their definitions, and
// the packed layout on a small log worked out by hand.
#include "tools/report/html_frame_data.h"

#include <gtest/gtest.h>

#ifdef VANTRICE_HAVE_ZLIB
#include <zlib.h>
#endif

#include "tests/report/weave_model.h"

#ifdef VANTRICE_HAVE_ZLIB

namespace {

std::string Inflate(const std::string& raw) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -15), Z_OK);
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

}  // namespace

TEST(Base64, TheVectorsOfItsDefinition) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x00", "//4A"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64(std::string(in, std::char_traits<char>::length(in) + (in[0] == '\xff'))), out) << in;
}

TEST(Deflate, RawDeflateThatZlibInflatesBack) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>((i * 7919) % 251);
  const std::string packed = Deflate(bytes);
  EXPECT_LT(packed.size(), bytes.size());
  EXPECT_EQ(Inflate(packed), bytes);
  EXPECT_EQ(Inflate(Deflate("")), "");
}

#endif

// The layout read back by its definition (html_frame_data.h).
TEST(PackFrames, FrameStepsScoreChangesAndJudgementsInTheirPlaces) {
  // Seven frames, a gap before the last; changes that need up to three
  // bytes, of either sign, from five frames before (the one before for the
  // first five).
  std::vector<FrameScores> log(7);
  const uint32_t numbers[7] = {5, 6, 7, 8, 9, 10, 300};
  const uint32_t column0[7] = {100, 37, 37, 40, 40, 200000, 36};
  for (size_t i = 0; i < 7; ++i) {
    log[i].frame = numbers[i];
    for (int c = 0; c < kColumns; ++c) log[i].score[c] = column0[i] + static_cast<uint32_t>(c);
  }
  const ClipAnalysis a = AnalyseScores(log);
  const std::string p = PackFrames(log, a);
  size_t at = 0;
  auto byte = [&] { return static_cast<unsigned>(static_cast<unsigned char>(p.at(at++))); };
  // Frame numbers: 5, steps of 1, then 290 in two bytes (0xA2 0x02).
  for (unsigned want : {5u, 1u, 1u, 1u, 1u, 1u, 0xA2u, 0x02u}) EXPECT_EQ(byte(), want);
  // Column 0: changes +100, -63, 0, +3, 0 from the frame before, then from
  // five before: 200000 - 100 = +199900, 36 - 37 = -1; zigzagged 200, 125,
  // 0, 6, 0, 399800, 1: three planes.
  const uint32_t zig[7] = {200, 125, 0, 6, 0, 399800, 1};
  EXPECT_EQ(byte(), 3u);
  for (int plane = 0; plane < 3; ++plane) {
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(byte(), (zig[i] >> (8 * plane)) & 0xFF) << plane << " " << i;
  }
  // The other columns change alike, but the first frame's value.
  for (int c = 1; c < kColumns; ++c) {
    ASSERT_EQ(byte(), 3u);
    for (int plane = 0; plane < 3; ++plane) {
      for (size_t i = 0; i < 7; ++i) {
        const uint32_t z = i == 0 ? 2 * (100 + c) : zig[i];
        ASSERT_EQ(byte(), (z >> (8 * plane)) & 0xFF) << c << " " << plane << " " << i;
      }
    }
  }
  for (size_t i = 0; i < 7; ++i) {
    const unsigned flags = byte() | (byte() << 8);
    EXPECT_EQ(flags, FrameFlags(a.frames[i], false)) << i;
    EXPECT_EQ(flags & kFlagCleanestMask, static_cast<unsigned>(a.frames[i].cleanest));
  }
  // The noise levels, each as planes of its change from the frame before.
  for (auto level : {&NoiseLevel::clean, &NoiseLevel::floor, &NoiseLevel::margin}) {
    const unsigned planes = byte();
    ASSERT_GE(planes, 1u);
    std::vector<uint64_t> z(7, 0);
    for (unsigned plane = 0; plane < planes; ++plane)
      for (size_t i = 0; i < 7; ++i) z[i] |= uint64_t{byte()} << (8 * plane);
    int64_t v = 0;
    for (size_t i = 0; i < 7; ++i) {
      v += z[i] % 2 ? -static_cast<int64_t>((z[i] + 1) / 2) : static_cast<int64_t>(z[i] / 2);
      EXPECT_EQ(v, a.noise[i].*level) << i;
    }
  }
  EXPECT_EQ(at, p.size());
}

TEST(FrameFlags, EachJudgementItsOwnBit) {
  FrameVerdict v;
  v.cleanest = 9;
  EXPECT_EQ(FrameFlags(v, false), 9);
  v.combed = true;
  v.order = FieldOrder::kBottomFirst;
  EXPECT_EQ(FrameFlags(v, true), 9 | kFlagCombed | (2 << kFlagOrderShift) | kFlagBreaksPattern);
  FrameVerdict w;
  w.mismatched = w.two_pictures = w.interlaced = w.two_instants = w.clean = w.above_clean = true;
  w.order = FieldOrder::kTopFirst;
  EXPECT_EQ(FrameFlags(w, false), kFlagMismatched | kFlagTwoPictures | kFlagInterlaced | kFlagTwoInstants |
                                      kFlagClean | kFlagAboveClean | (1 << kFlagOrderShift));
}

#ifdef VANTRICE_HAVE_ZLIB
TEST(PackedFramesForPage, AClipOf200000FramesFitsWellUnderItsMegabytes) {
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(200001, true));
  const std::string page = PackedFramesForPage(log, AnalyseScores(log));
  EXPECT_LT(page.size(), 3u << 20);
}
#endif

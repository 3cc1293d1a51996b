// The page's frame data: base64 and deflate against their definitions, and
// the packed layout on a small log worked out by hand.
#include "tools/report/html_frame_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/report/weave_model.h"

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

// The layout read back by its definition: varints of 7 bits a byte, low
// first; changes zigzagged (0, -1, 1, -2, ... as 0, 1, 2, 3, ...).
TEST(PackFrames, FrameStepsScoreChangesAndJudgementsInTheirPlaces) {
  // Three frames, a gap before the third; scores that fall and rise by more
  // than a byte holds.
  std::vector<FrameScores> log(3);
  log[0].frame = 5, log[1].frame = 6, log[2].frame = 300;
  for (int c = 0; c < kColumns; ++c) {
    log[0].score[c] = 100 + 20 * c;
    log[1].score[c] = 37;
    log[2].score[c] = 200000;
  }
  const ClipAnalysis a = AnalyseScores(log);
  const std::string p = PackFrames(log, a);
  size_t at = 0;
  auto byte = [&] { return static_cast<unsigned char>(p.at(at++)); };
  auto varint = [&] {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const unsigned char b = byte();
      v |= uint64_t{b & 0x7Fu} << shift;
      if (!(b & 0x80)) return v;
    }
  };
  auto change = [&] {
    const uint64_t z = varint();
    return z % 2 ? -static_cast<int64_t>((z + 1) / 2) : static_cast<int64_t>(z / 2);
  };
  // Frame numbers: 5, then steps 1 and 294, the last in two bytes (0xA6 0x02).
  EXPECT_EQ(varint(), 5u);
  EXPECT_EQ(varint(), 1u);
  EXPECT_EQ(byte(), 0xA6);
  EXPECT_EQ(byte(), 0x02);
  // Column 0: +100 (zigzag 200: 0xC8 0x01), -63 (zigzag 125), +199963 (in three bytes).
  EXPECT_EQ(byte(), 0xC8);
  EXPECT_EQ(byte(), 0x01);
  EXPECT_EQ(byte(), 125);
  EXPECT_EQ(byte(), 0xB6);
  EXPECT_EQ(byte(), 0xB4);
  EXPECT_EQ(byte(), 0x18);
  for (int c = 1; c < kColumns; ++c) {
    EXPECT_EQ(change(), 100 + 20 * c) << c;
    EXPECT_EQ(change(), 37 - (100 + 20 * c)) << c;
    EXPECT_EQ(change(), 200000 - 37) << c;
  }
  // Then two bytes of judgement per frame, then the noise levels' changes.
  for (size_t i = 0; i < 3; ++i) {
    const uint16_t flags = static_cast<uint16_t>(byte() | (byte() << 8));
    EXPECT_EQ(flags, FrameFlags(a.frames[i], false)) << i;
    EXPECT_EQ(flags & kFlagCleanestMask, a.frames[i].cleanest);
  }
  for (auto level : {&NoiseLevel::clean, &NoiseLevel::floor, &NoiseLevel::margin}) {
    int64_t v = 0;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(v += change(), a.noise[i].*level) << i;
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

TEST(PackedFramesForPage, AClipOf200000FramesFitsWellUnderItsMegabytes) {
  std::vector<FrameScores> log = ModelLog(TelecinedFrames(200001, true));
  const std::string page = PackedFramesForPage(log, AnalyseScores(log));
  EXPECT_LT(page.size(), 3u << 20);
}

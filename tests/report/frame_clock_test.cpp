/*
 * Checks the conversion between frame numbers and clock time in both directions, and the reading
 * and printing of rates. A FrameClock answers from its list of frame times first and falls back on
 * the last step or the rate; when neither gives an answer, the result is empty. FrameAt is tested
 * as the inverse of StartMs, so both have to round alike.
 */
#include "tools/report/frame_clock.h"

#include <gtest/gtest.h>

namespace {

struct RateCase {
  const char* text;
  bool ok;
  uint32_t num, den;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class FrameRateParse : public testing::TestWithParam<RateCase> {};

TEST_P(FrameRateParse, IsReadAsItsFraction) {
  // A value that no case expects, so a failed parse that writes to its output shows up.
  FrameRate rate{7, 3};
  EXPECT_EQ(ParseFrameRate(GetParam().text, rate), GetParam().ok);
  if (GetParam().ok) {
    EXPECT_EQ(rate.num, GetParam().num);
    EXPECT_EQ(rate.den, GetParam().den);
  } else {
    EXPECT_EQ(rate.num, 7u);  // left as it was
  }
}

// Decimals near an NTSC rate snap to it, so 23.98 becomes 24000/1001, while 29.9 is too far off
// and stays 299/10. Fractions are reduced: 50/2 is 25/1.
INSTANTIATE_TEST_SUITE_P(
    Rates, FrameRateParse,
    testing::Values(RateCase{"30000/1001", true, 30000, 1001}, RateCase{"30000:1001", true, 30000, 1001},
                    RateCase{"50/2", true, 25, 1}, RateCase{"25", true, 25, 1}, RateCase{"25.0", true, 25, 1},
                    RateCase{"25.00", true, 25, 1},
                    // The decimals people write for the NTSC rates, as ffmpeg reads them.
                    RateCase{"29.97", true, 30000, 1001}, RateCase{"23.976", true, 24000, 1001},
                    RateCase{"59.94", true, 60000, 1001}, RateCase{"119.88", true, 120000, 1001},
                    RateCase{"23.98", true, 24000, 1001}, RateCase{"12.5", true, 25, 2},
                    RateCase{"29.9", true, 299, 10}, RateCase{"23.9", true, 239, 10},
                    RateCase{"0.5", true, 1, 2}, RateCase{"1000000000", true, 1000000000, 1},
                    RateCase{"", false, 0, 0}, RateCase{"0", false, 0, 0}, RateCase{"0/1", false, 0, 0}, RateCase{"25/0", false, 0, 0},
                    RateCase{"-25", false, 0, 0}, RateCase{"25fps", false, 0, 0}, RateCase{"25.", false, 0, 0}, RateCase{".5", false, 0, 0},
                    RateCase{"1.2345678", false, 0, 0}, RateCase{"1000000001", false, 0, 0}, RateCase{"1/1000001", false, 0, 0},
                    RateCase{"30000/1001/2", false, 0, 0}, RateCase{"99999999999999999999", false, 0, 0},
                    RateCase{" 25", false, 0, 0}, RateCase{"ntsc", false, 0, 0}),
    [](const testing::TestParamInfo<RateCase>& info) { return "case" + std::to_string(info.index); });

TEST(FrameClock, MillisecondsFromTheRateRoundedToTheNearest) {
  const FrameClock ntsc{{30000, 1001}, {}};
  EXPECT_EQ(ntsc.StartMs(0), 0);
  EXPECT_EQ(ntsc.StartMs(1), 33);    // 33.367
  EXPECT_EQ(ntsc.StartMs(2), 67);    // 66.733
  EXPECT_EQ(ntsc.EndMs(35998), 1201167);  // 35999 frames: 1201.1667 s
  const FrameClock film{{24000, 1001}, {}};
  EXPECT_EQ(film.StartMs(12), 501);  // 500.5 exactly: up
  EXPECT_EQ(film.StartMs(4294967295u), 179135927596);
  // The end is the start of frame n + 1, which would wrap to 0 in 32 bits.
  EXPECT_EQ(film.EndMs(4294967295u), 179135927637);
  EXPECT_FALSE(FrameClock{}.StartMs(0));
  EXPECT_FALSE(FrameClock{}.Known());
}

TEST(FrameClock, OwnTimesFirstThenTheRateOrTheLastStep) {
  // The last step is 0.0999 s, so frame 3 ends at 0.2999 s and frame 5 starts at 0.3998 s.
  FrameClock c{{}, {0.0, 0.040, 0.1001, 0.2}};
  EXPECT_TRUE(c.Known());
  EXPECT_EQ(c.StartMs(2), 100);
  EXPECT_EQ(c.EndMs(2), 200);
  EXPECT_EQ(c.EndMs(3), 300);  // past the list: as long as the last frame
  EXPECT_EQ(c.StartMs(5), 400);
  c.rate = {25, 1};
  EXPECT_EQ(c.EndMs(3), 300);  // still the last frame's length, not the rate's
  c.times.resize(1);
  // One time gives no step, so the rate applies: 4 frames of 40 ms.
  EXPECT_EQ(c.EndMs(3), 160);  // too short a list for a length: the rate counts
  EXPECT_EQ(FrameClock({{}, {1.5}}).StartMs(0), 1500);
  EXPECT_FALSE(FrameClock({{}, {1.5}}).EndMs(0));
}

TEST(FrameClock, TheFrameThatStartsAtATime) {
  const FrameClock ntsc{{30000, 1001}, {}};
  for (int64_t ms : {0, 1, 33, 34, 1000, 1001, 1002, 600000, 3600000}) {
    const auto f = ntsc.FrameAt(ms);
    ASSERT_TRUE(f) << ms;
    // Together these two checks demand the first frame starting at or after ms: 33 gives frame 1,
    // but 34 already gives frame 2.
    EXPECT_GE(*ntsc.StartMs(static_cast<uint32_t>(*f)), ms) << ms;
    if (*f > 0) {
      EXPECT_LT(*ntsc.StartMs(static_cast<uint32_t>(*f - 1)), ms) << ms;
    }
  }
  const FrameClock own{{}, {0.0, 0.5, 0.6, 2.0}};
  EXPECT_EQ(own.FrameAt(0), 0u);
  EXPECT_EQ(own.FrameAt(501), 2u);
  EXPECT_EQ(own.FrameAt(1000), 3u);
  EXPECT_EQ(own.FrameAt(2001), 4u);  // past the list, frames as long as the last
  // Frames past the list last 1.4 s, so frame 5 starts at exactly 2.0 + 2 * 1.4 = 4.8 s.
  EXPECT_EQ(own.FrameAt(4800), 5u);
  // With a last step of zero, no later frame would ever reach 2000 ms.
  EXPECT_FALSE(FrameClock({{}, {1.0, 1.0}}).FrameAt(2000));
  EXPECT_FALSE(FrameClock{}.FrameAt(0));
}

TEST(FrameClock, ClockText) {
  EXPECT_EQ(ClockText(0), "00:00:00.000");
  EXPECT_EQ(ClockText(1201167), "00:20:01.167");
  // Hours may grow beyond two digits; negative times are shown as zero.
  EXPECT_EQ(ClockText(3600000 * 100 + 61001), "100:01:01.001");
  EXPECT_EQ(ClockText(-5), "00:00:00.000");
  EXPECT_EQ(FrameRateText({30000, 1001}), "30000/1001");
  EXPECT_EQ(FrameRateText({25, 1}), "25");
}

}  // namespace

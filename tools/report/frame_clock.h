// When each frame of a clip is shown: from its frame rate, or from every
// frame's own time for a clip of variable frame rate. The report writes
// ranges as times with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct FrameRate {
  uint32_t num = 0, den = 1;  // frames a second, num/den; num 0: unknown
  bool Known() const { return num != 0; }
};

// "30000/1001", "30000:1001", "25" or "29.97" (decimals that round a rate of
// N*1000/1001 are taken as that rate, as ffmpeg takes them: 29.97 is
// 30000/1001). False for anything else, zero, or a rate past 10^9 or with a
// denominator past 10^6.
bool ParseFrameRate(const std::string& text, FrameRate& rate);

// "30000/1001", "25".
std::string FrameRateText(FrameRate rate);

struct FrameClock {
  FrameRate rate;
  // Each frame's start in seconds, from frame 0, not decreasing (a clip of
  // variable frame rate). Past its end frames last as long as its last one;
  // the rate counts where it has fewer than two.
  std::vector<double> times;

  bool Known() const { return rate.Known() || !times.empty(); }
  // The start of `frame` and its end (the next frame's start), in whole
  // milliseconds; none when not known.
  std::optional<int64_t> StartMs(uint32_t frame) const;
  std::optional<int64_t> EndMs(uint32_t frame) const;
  // The first frame that starts at `ms` or later, where known.
  std::optional<uint64_t> FrameAt(int64_t ms) const;
};

// "HH:MM:SS.mmm" (hours past 99 take more digits; a time before 0 is 0).
std::string ClockText(int64_t ms);

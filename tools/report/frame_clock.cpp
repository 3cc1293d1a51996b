#include "tools/report/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace {

constexpr uint64_t kMaxNum = 1000000000, kMaxDen = 1000000;

// Digits alone into `value`, at most 18 of them; false for anything else.
bool Digits(const std::string& text, uint64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

bool Set(uint64_t num, uint64_t den, FrameRate& rate) {
  if (num == 0 || den == 0) return false;
  const uint64_t g = std::gcd(num, den);
  num /= g, den /= g;
  if (num > kMaxNum || den > kMaxDen) return false;
  rate = {static_cast<uint32_t>(num), static_cast<uint32_t>(den)};
  return true;
}

}  // namespace

bool ParseFrameRate(const std::string& text, FrameRate& rate) {
  const size_t slash = text.find_first_of("/:");
  uint64_t num = 0, den = 0;
  if (slash != std::string::npos) {
    return Digits(text.substr(0, slash), num) && Digits(text.substr(slash + 1), den) && Set(num, den, rate);
  }
  const size_t dot = text.find('.');
  const std::string whole = text.substr(0, dot);
  const std::string decimals = dot == std::string::npos ? "" : text.substr(dot + 1);
  if (!Digits(whole, num) || num > kMaxNum || decimals.size() > 6 ||
      (!decimals.empty() && !Digits(decimals, den)) || (dot != std::string::npos && decimals.empty())) {
    return false;
  }
  uint64_t scale = 1;
  for (size_t i = 0; i < decimals.size(); ++i) scale *= 10;
  num = num * scale + (decimals.empty() ? 0 : den);
  den = scale;
  // 29.97 and 23.976 are how people write 30000/1001 and 24000/1001.
  if (decimals.size() >= 2 && num % den != 0) {
    const double value = static_cast<double>(num) / static_cast<double>(den);
    const double n = std::round(value * 1.001);
    if (n >= 1 && std::fabs(value - n * 1000 / 1001) < 0.5 / static_cast<double>(scale)) {
      return Set(static_cast<uint64_t>(n) * 1000, 1001, rate);
    }
  }
  return Set(num, den, rate);
}

std::string FrameRateText(FrameRate rate) {
  if (rate.den == 1) return std::to_string(rate.num);
  return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

namespace {

std::optional<int64_t> StartOf(const FrameClock& c, uint64_t frame) {
  const std::vector<double>& t = c.times;
  if (frame < t.size()) return std::llround(t[frame] * 1000);
  // Past the list, frames as long as its last one: a variable rate's
  // nominal rate need not fit its times.
  if (t.size() >= 2) {
    const double step = t.back() - t[t.size() - 2];
    return std::llround((t.back() + step * static_cast<double>(frame - (t.size() - 1))) * 1000);
  }
  if (c.rate.Known()) {
    // Rounded to the millisecond in integers, alike on every build; within
    // 64 bits for every frame number and rate ParseFrameRate takes.
    const uint64_t twice = 2 * frame * c.rate.den * 1000 + c.rate.num;
    return static_cast<int64_t>(twice / (2 * uint64_t{c.rate.num}));
  }
  return std::nullopt;
}

}  // namespace

std::optional<int64_t> FrameClock::StartMs(uint32_t frame) const { return StartOf(*this, frame); }

std::optional<int64_t> FrameClock::EndMs(uint32_t frame) const { return StartOf(*this, uint64_t{frame} + 1); }

std::optional<uint64_t> FrameClock::FrameAt(int64_t ms) const {
  uint64_t frame = 0;
  if (!times.empty()) {
    const auto it = std::lower_bound(times.begin(), times.end(), ms,
                                     [](double t, int64_t at) { return std::llround(t * 1000) < at; });
    if (it != times.end()) return static_cast<uint64_t>(it - times.begin());
    frame = times.size();
  }
  // Near the answer, from the last frame's length past the list or from the
  // rate, then to the first frame at or past `ms`.
  if (times.size() >= 2) {
    const double step = times.back() - times[times.size() - 2];
    if (step <= 0) return std::nullopt;
    frame = times.size() - 1 + static_cast<uint64_t>(std::ceil((static_cast<double>(ms) / 1000 - times.back()) / step));
  } else if (rate.Known()) {
    if (ms > 0) frame = std::max<uint64_t>(frame, static_cast<uint64_t>(ms) * rate.num / (uint64_t{rate.den} * 1000));
  } else {
    return std::nullopt;
  }
  while (frame > times.size() && *StartOf(*this, frame - 1) >= ms) --frame;
  while (*StartOf(*this, frame) < ms) ++frame;
  return frame;
}

std::string ClockText(int64_t ms) {
  if (ms < 0) ms = 0;
  char text[40];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%03lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>(ms / 60000 % 60), static_cast<long long>(ms / 1000 % 60),
                static_cast<long long>(ms % 1000));
  return text;
}

/*
 * Turns a clip's scores, verdicts and noise levels into one compact string that can stand in a
 * page. PackedFramesForPage runs the chain: PackFrames lays the numbers out series after series,
 * Deflate shrinks those bytes, and Base64 makes text of them. Neither the frame count nor any
 * label goes into the bytes, so the order of writing is itself the format: a series moved or
 * widened here needs the same change in the page's reader.
 */
#include "tools/report/html_frame_data.h"

#ifdef VANTRICE_HAVE_ZLIB
#include <zlib.h>
#endif

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "tools/report/range_pattern.h"

namespace {

// The high bit of a byte says that more follow: 300 goes out as 0xAC 0x02, and 0 still takes one
// byte.
void PutVarint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>(0x80 | (v & 0x7F));
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// Small numbers of either sign small: 0, -1, 1, -2, ... as 0, 1, 2, 3, ...
uint64_t Zigzag(int64_t d) { return d < 0 ? (static_cast<uint64_t>(-d) << 1) - 1 : static_cast<uint64_t>(d) << 1; }

// One series as byte planes: each value's change from the value `lag`
// frames before (from the one before for the first), zigzagged; a byte
// saying how many bytes each takes, then all their lowest bytes, then all
// their next ones, ... Deflate finds far more to share in planes than in
// values of mixed length.
template <typename Get>
void PutPlanes(std::string& out, size_t n, size_t lag, Get get) {
  std::vector<uint64_t> z(n);
  uint64_t most = 0;
  for (size_t i = 0; i < n; ++i) {
    // With a lag of 5, frame 0 is told from 0, frame 3 from frame 2, and frame 7 from frame 2 as
    // well.
    const int64_t before = i >= lag ? get(i - lag) : i > 0 ? get(i - 1) : 0;
    z[i] = Zigzag(static_cast<int64_t>(get(i)) - before);
    // ORed together, the values keep the highest set bit among them, which is enough to size the
    // planes: 300 >> 8 is not 0 but 300 >> 16 is, so two planes. A series without change still
    // writes one.
    most |= z[i];
  }
  int planes = 1;
  while (planes < 8 && (most >> (8 * planes)) != 0) ++planes;
  out += static_cast<char>(planes);
  for (int p = 0; p < planes; ++p) {
    for (size_t i = 0; i < n; ++i) out += static_cast<char>((z[i] >> (8 * p)) & 0xFF);
  }
}

}  // namespace

uint16_t FrameFlags(const FrameVerdict& v, bool breaks_pattern) {
  // Top first, combed, with column 3 cleanest gives 3 + 16 + (1 << 11) = 0x0813.
  const uint16_t order = v.order == FieldOrder::kTopFirst ? 1 : v.order == FieldOrder::kBottomFirst ? 2 : 0;
  return static_cast<uint16_t>((v.cleanest & kFlagCleanestMask) | (v.combed ? kFlagCombed : 0) |
                               (v.mismatched ? kFlagMismatched : 0) | (v.two_pictures ? kFlagTwoPictures : 0) |
                               (v.interlaced ? kFlagInterlaced : 0) | (v.two_instants ? kFlagTwoInstants : 0) |
                               (v.clean ? kFlagClean : 0) | (v.above_clean ? kFlagAboveClean : 0) |
                               (order << kFlagOrderShift) | (breaks_pattern ? kFlagBreaksPattern : 0));
}

std::string PackFrames(const std::vector<FrameScores>& frames, const ClipAnalysis& a) {
  const size_t n = frames.size();
  std::string out;
  out.reserve(n * 16);
  uint32_t before = 0;
  for (size_t i = 0; i < n; ++i) {
    // Consecutive frames step by 1 and so cost one byte each.
    PutVarint(out, frames[i].frame - before);
    before = frames[i].frame;
  }
  for (int c = 0; c < kColumns; ++c) {
    PutPlanes(out, n, kScoreLag, [&](size_t i) -> int64_t { return frames[i].score[c]; });
  }
  // Verdicts, ranges and noise are looked up by position in `frames`, not by frame number, so the
  // analysis must hold an entry for each of these frames.
  const std::vector<uint32_t> range = RangeOfEachFrame(a);
  for (size_t i = 0; i < n; ++i) {
    const uint16_t flags = FrameFlags(a.frames[i], BreaksPattern(a.segments[range[i]], a.frames[i]));
    out += static_cast<char>(flags & 0xFF);
    out += static_cast<char>(flags >> 8);
  }
  PutPlanes(out, n, 1, [&](size_t i) -> int64_t { return a.noise[i].clean; });
  PutPlanes(out, n, 1, [&](size_t i) -> int64_t { return a.noise[i].floor; });
  PutPlanes(out, n, 1, [&](size_t i) -> int64_t { return a.noise[i].margin; });
  return out;
}

#ifdef VANTRICE_HAVE_ZLIB

std::string Deflate(const std::string& bytes) {
  z_stream z{};
  // Negative window bits: raw deflate, as the page's DecompressionStream("deflate-raw") reads it.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("cannot start compressing the frame data");
  }
  // Room for the worst case lets a single call with Z_FINISH take everything; the string is cut to
  // the bytes really written afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The stream is released before the status is checked, so that a failure doesn't leak it.
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("cannot compress the frame data");
  return out;
}

#else

// Without zlib (a cross build without the target's), deflate's stored
// blocks: the page reads them alike, only larger.
std::string Deflate(const std::string& bytes) {
  std::string out;
  size_t at = 0;
  do {
    // A stored block's length has 16 bits, so 70,000 bytes become blocks of 65,535 and 4,465.
    // Empty input still passes here once and gives one empty last block, which a valid stream
    // needs.
    const size_t n = std::min<size_t>(65535, bytes.size() - at);
    const bool last = at + n == bytes.size();
    out += static_cast<char>(last ? 1 : 0);
    // The length, then its complement, each low byte first, as the format demands.
    for (const size_t v : {n, n ^ 0xFFFF}) {
      out += static_cast<char>(v & 0xFF);
      out += static_cast<char>((v >> 8) & 0xFF);
    }
    out.append(bytes, at, n);
    at += n;
  } while (at < bytes.size());
  return out;
}

#endif

std::string Base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap round for input under two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  // One byte left over gives two digits and "==", two bytes give three digits and "=".
  if (i < bytes.size()) {
    const uint32_t v = (p[i] << 16) | (i + 1 < bytes.size() ? p[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string PackedFramesForPage(const std::vector<FrameScores>& frames, const ClipAnalysis& a) {
  return Base64(Deflate(PackFrames(frames, a)));
}

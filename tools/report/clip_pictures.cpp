/*
 * Makes JPEGs of a clip's chosen frames, each as it is and, where the fix changes it, as fixed, by
 * running ffmpeg. Frames flow from a decoder through this process, which cuts each to its window,
 * into one encoder that writes numbered files to a TempDir; these are read back and kept as far as
 * the limit allows. Pictures carry no labels on the way, so PictureGraph's order, the reading loop
 * and the list `encoded` have to agree. A program that fails ends in the result's `problem`, not
 * in an exception.
 */
#include "tools/report/clip_pictures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <fstream>
#include <sstream>

#include "tools/report/child_process.h"

#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A folder of our own for ffmpeg's files, removed with what is in it.
class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device random;
    for (int i = 0; i < 100 && path_.empty(); ++i) {
      const std::filesystem::path p = base / ("vantrice-pictures-" + std::to_string(random()));
      // create_directory is false for a name that exists already, so another's folder is not taken
      // over; the next number is tried, up to 100 times.
      if (std::filesystem::create_directory(p, ec)) path_ = p.string();
    }
#else
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrice-pictures-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;  // readable by us alone
#endif
    if (path_.empty()) throw ChildProcessError("cannot make a folder for them in the temporary folder");
  }
  ~TempDir() {
    std::error_code ec;
    // With an error code instead of an exception, as a destructor must not throw.
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The first line ffmpeg wrote to its standard error, for a message.
std::string FirstLine(const std::string& path) {
  std::string text = ReadFile(path);
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text.size() > 300 ? text.substr(0, 300) + "..." : text;
}

// YUV4MPEG2 from a pipe, as ffmpeg's yuv4mpegpipe writes it: a header line,
// then each frame after a line beginning "FRAME".
class Y4mReader {
 public:
  explicit Y4mReader(ChildProcess& p) : p_(p) {}
  bool ReadHeader() {
    std::string line;
    if (!ReadLine(line) || line.rfind("YUV4MPEG2 ", 0) != 0) return false;
    std::istringstream words(line.substr(10));
    std::string w;
    std::string colour = "420jpeg";
    while (words >> w) {
      if (w[0] == 'W') width = std::atoi(w.c_str() + 1);
      if (w[0] == 'H') height = std::atoi(w.c_str() + 1);
      if (w[0] == 'C') colour = w.substr(1);
      if (w[0] == 'F' && std::sscanf(w.c_str() + 1, "%d:%d", &rate_num, &rate_den) != 2) rate_num = rate_den = 0;
    }
    // The bounds keep a frame's buffer to 16384 * 16384 * 3 bytes, 768 MiB, at most; ReadFrame
    // relies on three planes of full size, hence 444.
    return width > 0 && height > 0 && width <= 16384 && height <= 16384 && colour.rfind("444", 0) == 0;
  }
  // The next frame's three planes into `frame`; false at the end.
  bool ReadFrame(std::vector<uint8_t>& frame) {
    std::string line;
    if (!ReadLine(line) || line.rfind("FRAME", 0) != 0) return false;
    frame.resize(static_cast<size_t>(width) * height * 3);
    return p_.ReadAll(frame.data(), frame.size());
  }
  int width = 0, height = 0, rate_num = 0, rate_den = 0;

 private:
  bool ReadLine(std::string& line) {
    line.clear();
    char c;
    // Byte by byte, because what follows the newline is picture data that ReadFrame has to find
    // still in the pipe. The cap stops a stream without line ends from piling up in memory.
    while (p_.ReadAll(&c, 1)) {
      if (c == '\n') return true;
      if (line.size() > 4096) return false;
      line += c;
    }
    return false;
  }
  ChildProcess& p_;
};

// The planes of `frame` (w x h, yuv444p) inside `crop`, one after the other.
std::string Cut(const std::vector<uint8_t>& frame, int w, int h, const CropWindow& crop) {
  std::string out;
  out.reserve(static_cast<size_t>(crop.width) * crop.height * 3);
  for (int plane = 0; plane < 3; ++plane) {
    // In a 720x480 frame plane 1 starts at 345600, and a crop at x 40, y 100 begins 100 * 720 + 40
    // = 72040 bytes into it. The crop has to lie inside the frame.
    const uint8_t* base = frame.data() + static_cast<size_t>(plane) * w * h;
    for (int y = crop.y; y < crop.y + crop.height; ++y) {
      out.append(reinterpret_cast<const char*>(base + static_cast<size_t>(y) * w + crop.x), crop.width);
    }
  }
  return out;
}

// One frame to show: as it is, and what the fix makes of it.
struct Wanted {
  size_t choice;  // index in the choices
  FixedFrame fixed;
};

// Past this a graph is cut into several runs of ffmpeg: a Windows command
// line holds 32,767 characters.
constexpr size_t kGraphLength = 24000;

std::string ImagePattern(std::string path) {
  // The image writer reads '%' in its file name as a number's place.
  std::string out;
  for (char c : path) out += c == '%' ? std::string("%%") : std::string(1, c);
  return out;
}

// The clip's frame rate as ffprobe reads it from the container: its average
// rate, else its nominal one; 0/0 when it knows neither.
std::pair<int, int> ClipRate(const std::string& clip, const std::string& errors) {
  // "file:" keeps ffprobe from reading a colon in the clip's name as the end of a protocol's name.
  ChildProcess probe({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                      "stream=avg_frame_rate,r_frame_rate", "-of", "default=noprint_wrappers=1", "file:" + clip},
                     false, true, errors);
  std::string text;
  char buf[512];
  for (size_t got; text.size() < 4096 && (got = probe.Read(buf, sizeof buf)) > 0;) text.append(buf, got);
  probe.Wait();
  std::pair<int, int> rate{0, 0};
  // The average comes second and so overwrites the nominal rate, unless it is unusable: with
  // 30000/1001 and an average of 0/0 the result stays 30000/1001.
  for (const char* key : {"r_frame_rate=", "avg_frame_rate="}) {
    const size_t at = text.find(key);
    int num = 0, den = 0;
    if (at != std::string::npos && std::sscanf(text.c_str() + at + std::strlen(key), "%d/%d", &num, &den) == 2 &&
        num > 0 && den > 0) {
      rate = {num, den};
    }
  }
  return rate;
}

}  // namespace

// Each picture gets its own copy of the clip from split, a trim to the frames it needs, and a
// place in concat. Frame 10 changed and frame 20 not make three: 10 as it is, 10 fixed, 20.
// MakeClipPictures reads them back in just this order. `fixed` needs an entry for each frame.
std::string PictureGraph(const std::vector<uint32_t>& frames, const std::vector<FixedFrame>& fixed) {
  std::string branches, pads;
  size_t n = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    const std::string f = std::to_string(frames[i]);
    // trim stops before end_frame, so this passes one frame; the sum is 64 bits wide because frame
    // 4294967295 would otherwise end at 0.
    branches += "[s" + std::to_string(n) + "]trim=start_frame=" + f + ":end_frame=" + std::to_string(frames[i] + 1ull) +
                ",setpts=PTS-STARTPTS,setsar=1,format=yuv444p[o" + std::to_string(n) + "];";
    pads += "[o" + std::to_string(n++) + "]";
    if (!fixed[i].changed) continue;
    const FixedFrame& x = fixed[i];
    // The fix's chain runs on just the frames it needs, and select picks out the one wanted,
    // counted from 0 in the chain's output. The backslash keeps the comma from ending the filter.
    branches += "[s" + std::to_string(n) + "]trim=start_frame=" + std::to_string(x.trim_first) +
                ":end_frame=" + std::to_string(x.trim_end) + ",setpts=PTS-STARTPTS," + x.chain +
                ",select=eq(n\\," + std::to_string(x.output) + "),setsar=1,format=yuv444p[o" + std::to_string(n) + "];";
    pads += "[o" + std::to_string(n++) + "]";
  }
  std::string split = "[0:v:0]split=" + std::to_string(n);
  for (size_t i = 0; i < n; ++i) split += "[s" + std::to_string(i) + "]";
  return split + ";" + branches + pads + "concat=n=" + std::to_string(n) + ":v=1:a=0[out]";
}

ClipPictures MakeClipPictures(const std::string& clip, const std::vector<FrameScores>& frames,
                              const ClipAnalysis& a, const Fix& fix, size_t limit) {
  ClipPictures out;
  out.limit = limit;
  if (limit == 0) {
    out.problem = "no pictures (--picture-limit 0)";
    return out;
  }
  if (!std::ifstream(clip, std::ios::binary)) {
    out.problem = "no pictures: cannot read the clip " + clip;
    return out;
  }
  // Enough frames to fill the limit with pictures of middling size (a
  // 320x240 JPEG pair of some 60 KB), and never a great many.
  const size_t cap = std::clamp<size_t>(limit / (60 * 1024), 4, 400);
  // A limit of 10 MiB gives 10485760 / 61440 = 170 frames; one of 100000 bytes gives 1, raised to
  // 4.
  const std::vector<PictureChoice> choices = ChoosePictures(frames, a, cap);
  out.chosen = choices.size();
  if (choices.empty()) return out;

  // The frames in clip order, each group's picking frame first, so that
  // ffmpeg holds back few frames and each group's place is known before
  // its other frames come.
  std::vector<size_t> order(choices.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::vector<uint32_t> group_first(choices.size(), UINT32_MAX);
  for (const PictureChoice& c : choices) group_first[c.group] = std::min(group_first[c.group], c.frame);
  // With frames 500 and 498 in group 0 and 100 in group 1, the firsts are 498 and 100 and the
  // order becomes 100, 500, 498: being stable, the sort leaves a group's frames as ChoosePictures
  // gave them.
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    return group_first[choices[x].group] < group_first[choices[y].group];
  });

  // Indexed as `choices` is, not as `order`, so that the last loop can go by how much a picture is
  // wanted.
  std::vector<ClipPicture> made(choices.size());
  try {
    // Declared before the encoder and so destroyed after it, when ffmpeg has ended and writes here
    // no more.
    TempDir dir;
    const std::string errors = dir.File("ffmpeg-errors.txt");
    std::unique_ptr<ChildProcess> encoder;
    std::vector<CropWindow> group_crop(choices.size());
    std::vector<bool> group_placed(choices.size(), false);
    std::vector<std::pair<size_t, bool>> encoded;  // (choice, fixed) of each JPEG, in order
    std::vector<uint8_t> frame;
    CropWindow size;
    try {
      std::tie(out.rate_num, out.rate_den) = ClipRate(clip, errors);
    } catch (const ChildProcessError&) {
      // No ffprobe: the page gives frame numbers alone.
    }

    for (size_t at = 0; at < order.size();) {
      // As many frames as one command line holds.
      std::vector<uint32_t> chunk_frames;
      std::vector<FixedFrame> chunk_fixed;
      std::vector<size_t> chunk;
      std::string graph;
      for (; at < order.size(); ++at) {
        const PictureChoice& c = choices[order[at]];
        chunk_frames.push_back(c.frame);
        chunk_fixed.push_back(FixedFrameFor(a, fix, c.range, c.frame));
        const std::string longer = PictureGraph(chunk_frames, chunk_fixed);
        // Over the length, this frame is taken back and, `at` not having moved, opens the next
        // run. A chunk's first frame is taken whatever its length, or the outer loop would not
        // advance.
        if (longer.size() > kGraphLength && !chunk.empty()) {
          chunk_frames.pop_back();
          chunk_fixed.pop_back();
          break;
        }
        graph = longer;
        chunk.push_back(order[at]);
      }
      // passthrough keeps ffmpeg from doubling or dropping frames to suit a rate, which would put
      // the count out of step with the loop below.
      ChildProcess decoder({"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-i", "file:" + clip,
                            "-filter_complex", graph, "-map", "[out]", "-fps_mode", "passthrough", "-f",
                            "yuv4mpegpipe", "-pix_fmt", "yuv444p", "pipe:1"},
                           false, true, errors);
      Y4mReader y4m(decoder);
      if (!y4m.ReadHeader()) {
        decoder.Wait();
        out.problem = "no pictures: ffmpeg could not read " + clip + ": " + FirstLine(errors);
        return out;
      }
      // The encoder needs the frame size, known first from a decoder's header, and then serves the
      // later runs too, so that its file numbers run on.
      if (!encoder) {
        out.width = y4m.width, out.height = y4m.height;
        size = PictureSize(y4m.width, y4m.height);
        encoder = std::make_unique<ChildProcess>(
            std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-f", "yuv4mpegpipe",
                                     "-i", "pipe:0", "-c:v", "mjpeg", "-q:v", "3", "-pix_fmt", "yuvj444p", "-f",
                                     "image2", "-start_number", "0", ImagePattern(dir.File("")) + "p%06d.jpg"},
            true, false, dir.File("ffmpeg-encoder-errors.txt"));
        // From here the encoder expects size.width * size.height * 3 bytes after each FRAME line,
        // so the crops must have just this size.
        const std::string header = "YUV4MPEG2 W" + std::to_string(size.width) + " H" + std::to_string(size.height) +
                                   " F25:1 Ip A1:1 C444\n";
        encoder->Write(header.data(), header.size());
      } else if (y4m.width != out.width || y4m.height != out.height) {
        out.problem = "no pictures: " + clip + " changes its frame size";
        return out;
      }
      for (size_t i = 0; i < chunk.size(); ++i) {
        ClipPicture& p = made[chunk[i]];
        p.choice = choices[chunk[i]];
        p.fixed_how = chunk_fixed[i];
        for (bool fixed : {false, true}) {
          // The same test as in PictureGraph, which made no picture in this case; reading one
          // would shift those that follow.
          if (fixed && !p.fixed_how.changed) continue;
          if (!y4m.ReadFrame(frame)) {
            decoder.Wait();
            const std::string why = FirstLine(errors);
            out.problem = why.empty() ? "no pictures: " + clip + " ends before frame " + std::to_string(p.choice.frame) +
                                            ", which the log has: is it the clip that was measured?"
                                      : "no pictures: ffmpeg could not read " + clip + ": " + why;
            return out;
          }
          // The group's first picture places the window, and its other frames and the fixed
          // pictures reuse it, so that they can be compared spot by spot.
          if (!fixed) {
            const size_t g = p.choice.group;
            if (!group_placed[g]) {
              group_crop[g] = MostCombedWindow(frame.data(), out.width, out.height, out.width, size);
              group_placed[g] = true;
            }
            p.crop = group_crop[g];
          }
          const std::string piece = "FRAME\n" + Cut(frame, out.width, out.height, p.crop);
          if (!encoder->Write(piece.data(), piece.size())) {
            out.problem = "no pictures: ffmpeg stopped making them: " + FirstLine(dir.File("ffmpeg-encoder-errors.txt"));
            return out;
          }
          encoded.push_back({chunk[i], fixed});
        }
      }
      decoder.Wait();
    }
    // The encoder ends when its input does, so waiting before this would last for ever.
    encoder->CloseInput();
    if (encoder->Wait() != 0) {
      out.problem = "no pictures: ffmpeg could not make them: " + FirstLine(dir.File("ffmpeg-encoder-errors.txt"));
      return out;
    }
    for (size_t j = 0; j < encoded.size(); ++j) {
      char name[32];
      // Has to match the encoder's pattern and start number: the entry of `encoded` at 12 is
      // p000012.jpg.
      std::snprintf(name, sizeof name, "p%06zu.jpg", j);
      std::string jpeg = ReadFile(dir.File(name));
      if (jpeg.empty()) {
        out.problem = "no pictures: ffmpeg made fewer of them than asked";
        return out;
      }
      (encoded[j].second ? made[encoded[j].first].fixed : made[encoded[j].first].as_is) = std::move(jpeg);
    }
  } catch (const ChildProcessError& e) {
    out.problem = std::string("no pictures: ") + e.what();
    return out;
  }

  // Most wanted first, each frame with both its pictures, within the limit.
  size_t used = 0;
  // One too big is passed over and a smaller one after it may still fit: of 60, 50 and 30 KB under
  // a limit of 100 the first and third stay, and left_out is 1.
  for (ClipPicture& p : made) {
    const size_t bytes = p.as_is.size() + p.fixed.size();
    if (used + bytes > limit) {
      ++out.left_out;
      continue;
    }
    used += bytes;
    out.pictures.push_back(std::move(p));
  }
  return out;
}

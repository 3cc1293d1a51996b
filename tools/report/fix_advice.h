// What to do about a clip: a plan of what each range of the analysis needs
// (its film frames picked out of its fields, deinterlacing, dropping frames
// to the film's rate, or nothing), and that plan as ffmpeg filters and the
// command line that applies them. script_fix.h writes the same plan as
// AviSynth and VapourSynth script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/report/field_selection.h"
#include "tools/report/shell_quote.h"
#include "tools/report/verdict.h"

enum class FixAction {
  kNothing,    // progressive or still: leave the clip as it is
  kFilter,     // `filter` undoes the combing
  kUnfixable,  // no one chain fits; `note` says why
};

// A rate as a fraction of the clip's frame rate.
struct RateFactor {
  int num = 1, den = 1;
  bool operator==(const RateFactor& o) const { return num * o.den == o.num * den; }
};

// What one range's frames need.
struct RangePlan {
  enum class Step {
    kNone,         // as they are
    kFilmFrames,   // the film frames picked out of the fields (`film`): exact
    kDeinterlace,  // every field to a frame (`field_rate`) or one frame per frame
    kDrop,         // only the frame count changes (still frames at the film's rate)
  };
  Step step = Step::kNone;
  FieldOrder order = FieldOrder::kUnknown;
  FieldSelection film;
  bool field_rate = false;
  // Then keep `keep` frames of every `of`, to bring the range to the film's
  // rate (the last of each `of` dropped): 4 of 5 beside 3:2 pulldown.
  int keep = 1, of = 1;
};

struct Fix {
  FixAction action = FixAction::kNothing;
  // kFilter: a -vf chain, or with `joined` a -filter_complex graph that cuts
  // the clip at its ranges, treats each with its own chain and joins them.
  std::string filter;
  bool joined = false;
  // The joined ranges keep rates of their own (film beside full-rate video):
  // ffmpeg writes every frame with its timestamp, which needs a container
  // that keeps them.
  bool variable_rate = false;
  // Every film frame (or every frame) comes back unchanged; false where
  // frames are deinterlaced or dropped.
  bool exact = false;
  std::string note;  // what the fix does, or why there is none
  // One per range of the analysis: the ffmpeg chain for that range's frames
  // alone, counted from its first frame ("" when they need nothing, or when
  // there is no chain for them).
  std::vector<std::string> range_filters;
  // kFilter: what each range needs, and the clip's frame rate to be, both
  // written out by `filter` and by script_fix.h.
  std::vector<RangePlan> plans;
  RateFactor rate;
};

Fix SuggestFix(const ClipAnalysis& analysis);

// The film frames of a telecined range whose first frame is `first`.
FieldSelection FilmFramesOf(const Segment& segment, uint32_t first);

// The ffmpeg chain of one range's plan; "" for nothing.
std::string FfmpegChain(const RangePlan& plan);

// Whether a file named `output` can take the clip's audio beside the video:
// not one of the formats of video alone (.y4m, raw streams, images).
bool OutputTakesAudio(const std::string& output);

// The whole command line: `ffmpeg -i INPUT -vf '...' OUTPUT`, quoted for
// `shell`. The audio is copied as it is (`-map 0:a? -c:a copy`), as every
// chain keeps the clip's duration, unless the output cannot hold it
// (OutputTakesAudio). An empty name stays a placeholder (INPUT, OUTPUT);
// others are quoted, and a name that begins with '-' gets "./" so that
// ffmpeg cannot read it as an option. Empty when the fix has no filter.
std::string FfmpegCommand(const Fix& fix, const std::string& input, const std::string& output,
                          Shell shell = Shell::kPosix);

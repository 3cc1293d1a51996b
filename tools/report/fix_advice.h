// What to do about a clip: the ffmpeg filters that undo its telecine or
// interlacing, built from the ranges, field orders and phases the analysis
// found, and the command line that applies them.
#pragma once

#include <string>
#include <vector>

#include "tools/report/verdict.h"

enum class FixAction {
  kNothing,    // progressive or still: leave the clip as it is
  kFilter,     // `filter` undoes the combing
  kUnfixable,  // no one chain fits; `note` says why
};

struct Fix {
  FixAction action = FixAction::kNothing;
  // kFilter: a -vf chain, or with `joined` a -filter_complex graph that cuts
  // the clip at its ranges, treats each with its own chain and joins them.
  std::string filter;
  bool joined = false;
  std::string note;  // what the fix does, or why there is none
  // One per range of the analysis: the chain for that range's frames alone
  // ("" when they need nothing, or when there is no chain for them).
  std::vector<std::string> range_filters;
};

Fix SuggestFix(const ClipAnalysis& analysis);

// detelecine's start_frame for pulldown whose combed frames fall at
// n mod 5 = phase, phase + 1, counted from frame `first`.
int DetelecineStart(int phase, uint32_t first);

// `text` as one word for a POSIX shell, in single quotes.
std::string ShellQuote(const std::string& text);

// The whole command line: `ffmpeg -i INPUT -vf '...' OUTPUT`. An empty name
// stays a placeholder (INPUT, OUTPUT); others are quoted, and a name that
// begins with '-' gets "./" so that ffmpeg cannot read it as an option.
// Empty when the fix has no filter.
std::string FfmpegCommand(const Fix& fix, const std::string& input, const std::string& output);

// Prints the fix the report gives for a clip of one telecined range, without
// a log: report_fix_for_range CADENCE ORDER PHASE, with CADENCE as the JSON
// names it ("3:2", "2:3:3:2", "euro", "2:2 shifted") and ORDER tff or bff.
// Three sections follow one another: the ffmpeg chain, the AviSynth script and
// the VapourSynth lines, each after a line "== ffmpeg", "== avisynth",
// "== vapoursynth". The round-trip tests run them on clips of every phase.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/report/script_fix.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: report_fix_for_range CADENCE tff|bff PHASE\n");
    return 2;
  }
  Segment s;
  s.kind = ContentKind::kTelecined;
  bool known = false;
  for (Cadence c : AllCadences()) {
    if (InfoOf(c).name == std::string(argv[1])) s.cadence = c, known = true;
  }
  const std::string order = argv[2];
  if (!known || (order != "tff" && order != "bff")) {
    std::fprintf(stderr, "report_fix_for_range: unknown cadence or order\n");
    return 2;
  }
  s.order = order == "tff" ? FieldOrder::kTopFirst : FieldOrder::kBottomFirst;
  s.phase = std::atoi(argv[3]);
  s.last = 1000;
  ClipAnalysis a;
  a.segments = {s};
  const Fix fix = SuggestFix(a);
  std::printf("== ffmpeg\n%s\n== avisynth\n%s== vapoursynth\n%s", fix.filter.c_str(), AvisynthFix(fix, a).c_str(),
              VapourSynthFix(fix, a).c_str());
  return 0;
}

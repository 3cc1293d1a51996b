// The fix of fix_advice.h in the frame servers' own languages: AviSynth
// script with built-in filters only, and VapourSynth Python with the core's
// std filters. Film frames come back by the same field selection as in the
// ffmpeg chain; interlaced video gets AviSynth's Bob, and in VapourSynth a
// marked place for the deinterlacer plugin the user has.
#pragma once

#include <string>

#include "tools/report/fix_advice.h"

// Lines of AviSynth script that work on `last` (the clip as the source gave
// it); "" when the fix has no filter or AviSynth cannot hold it.
std::string AvisynthFix(const Fix& fix, const ClipAnalysis& analysis);

// Why AvisynthFix gave nothing for a fix with a filter ("" otherwise).
std::string AvisynthNone(const Fix& fix);

// Lines of VapourSynth Python that work on `clip` (and `core`); "" when the
// fix has no filter.
std::string VapourSynthFix(const Fix& fix, const ClipAnalysis& analysis);

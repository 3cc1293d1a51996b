// What the VapourSynth filter refuses at creation, and why: a clip it could
// not measure as the AviSynth builds do, or arguments that could only be
// mistakes. Each message names the remedy.
#pragma once

#include <string>

#include <VapourSynth4.h>

// The refusal of the input clip, or an empty string: a format or size that
// varies, a colour family other than YUV or GRAY, samples that are not 8-bit
// integers, fewer than 2 frames, then an odd width or height.
std::string RefuseClip(const VSVideoInfo& vi, VSCore* core, const VSAPI* api);

// The refusal of a selector other than a column (0 to 9) or all ten (10).
std::string RefuseSelector(int selector);

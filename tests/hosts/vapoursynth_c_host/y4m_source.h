// A Y4M file (8-bit: mono, 4:2:0, 4:2:2, 4:4:4, as ffmpeg writes them) as a
// VapourSynth source clip, made through the core's C API, so that a host
// program feeds a filter the test clips' own pictures with no source plugin.
// Each frame carries _DurationNum, _DurationDen and _FieldBased, as the
// file's frame rate and interlacing say.
#pragma once

#include <string>

#include <VapourSynth4.h>

// The clip, or null with the reason in *error.
VSNode* OpenY4mSource(const std::string& path, VSCore* core, const VSAPI* api, std::string* error);

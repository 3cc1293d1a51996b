// The VapourSynth core library (libvapoursynth.so, libvapoursynth.dll)
// loaded from the path given, as a program that embeds the core does.
#pragma once

#include <string>

#include <VapourSynth4.h>

// The core's API of the version these headers declare, or null with the
// reason in *error. The library stays loaded until the process ends.
const VSAPI* LoadVapourSynth(const std::string& path, std::string* error);

// The picture bytes of a frame, plane after plane and line after line,
// without the padding between row size and pitch. Reading every byte lets
// the sanitizers see a frame that points outside its buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "interface/host_interface.h"

std::vector<uint8_t> FramePixels(const VideoFrame& frame, const VideoInfo& vi);

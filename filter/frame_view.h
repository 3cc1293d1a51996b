// A frame as the filter core sees it, whichever host it came from: where its
// first line starts, how its lines lie, and how a line holds its luma.
#pragma once

#include <cstdint>

#include "analysis/weave_comb_fused.h"

struct FrameView {
    const uint8_t* data;  // the first line
    int pitch;            // bytes from one line to the next
    int row_size;         // bytes of picture in a line (YUY2: 2 per pixel; planar luma: 1)
    int height;           // lines
    LumaLayout layout;
};

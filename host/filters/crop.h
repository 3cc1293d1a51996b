// Crop(left, top, width, height): a view of each frame, no copy. A width or
// height of 0 or less is measured from the right or bottom edge.
#pragma once

#include "interface/host_interface.h"

class Crop : public GenericVideoFilter {
public:
    // Throws ScriptError for an area outside the clip or offsets the pixel
    // type cannot be cut at (YUY2: even left and width; YV12: all even).
    Crop(const PClip& child, int left, int top, int width, int height);

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override;

private:
    int left_;
    int top_;
};

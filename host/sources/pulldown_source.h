// A built-in clip that needs no file: moving film content at 24 frames per
// second, telecined to 30000/1001 with 3:2 pulldown, top field first. Of
// every five frames, the second and third weave fields of two film frames,
// so a comb log shows the cadence.
#pragma once

#include <string>
#include <vector>

#include "host/sources/cached_source.h"

class PulldownSource final : public CachedSource {
public:
    // pixel_type "YUY2" or "YV12". Throws ScriptError for bad parameters.
    PulldownSource(int frames, int width, int height, const std::string& pixel_type);
    ~PulldownSource() override;

    // The film frames whose top and bottom field make video frame n.
    static int TopFilmFrame(int n);
    static int BottomFilmFrame(int n);

protected:
    PVideoFrame NewFrame() override;
    void Decode(int n, HostFrame& frame, IScriptEnvironment* env) override;

private:
    void RenderLuma(int film, int y, uint8_t* out) const;
    void RenderChroma(int film, int luma_y, int count, int step, uint8_t* u, uint8_t* v) const;

    std::vector<uint8_t> line_;  // one planar line before packing
};

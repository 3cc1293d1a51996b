// ConvertToYUY2 from YV12 (chroma upsampled progressively, a line pair per
// chroma line, weights 3:1) and from RGB32 (BT.601, limited range). Only the
// luma reaches the comb scores, so the chroma filter does not affect them.
// Converted frames are cached like a source's, so a frame asked for twice in
// a row is converted once.
#pragma once

#include <vector>

#include "host/sources/cached_source.h"

class ConvertToYUY2 : public CachedSource {
public:
    // The child must be YV12 or RGB32. Throws ScriptError otherwise.
    explicit ConvertToYUY2(PClip child);

    bool VANTRICE_CC_STDCALL GetParity(int n) override { return child_->GetParity(n); }
    void VANTRICE_CC_STDCALL GetAudio(void* buf, int start, int count, IScriptEnvironment* env) override {
        child_->GetAudio(buf, start, count, env);
    }

protected:
    PVideoFrame NewFrame() override;
    void Decode(int n, HostFrame& frame, IScriptEnvironment* env) override;

private:
    PClip child_;
    std::vector<uint8_t> chroma_;  // one line of upsampled U and V
};

// One YV12 luma line with its two chroma lines (already interpolated) is
// packed by PackLineToYUY2; these convert one RGB32 (B G R A) line.
void ConvertLineRGB32ToYUY2(const uint8_t* bgra, uint8_t* out, int width);

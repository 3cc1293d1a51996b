// Base of the host's sources: frame numbers clamped to the clip as a frame
// server does, a small cache of recent frames, and frame buffers recycled
// once nobody holds them any more.
#pragma once

#include "host/frame_buffer.h"
#include "host/sources/frame_cache.h"
#include "interface/host_interface.h"

class CachedSource : public IClip {
public:
    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
    bool VANTRICE_CC_STDCALL GetParity(int) override { return top_field_first_; }
    void VANTRICE_CC_STDCALL GetAudio(void*, int, int, IScriptEnvironment*) override {}  // no audio
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi_; }

    int Decodes() const { return decodes_; }  // frames produced so far, for tests

protected:
    CachedSource() = default;
    // An empty frame of the clip's layout.
    virtual PVideoFrame NewFrame() = 0;
    // Fills `frame` (made by NewFrame, maybe holding an older picture) with frame n.
    virtual void Decode(int n, HostFrame& frame, IScriptEnvironment* env) = 0;

    VideoInfo vi_;
    bool top_field_first_ = false;

private:
    FrameCache cache_;
    int decodes_ = 0;
};

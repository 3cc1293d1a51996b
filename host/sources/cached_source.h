// Base of the host's sources: frame numbers clamped to the clip as a frame
// server does, a small cache of recent frames, frame buffers recycled once
// nobody holds them any more and, when switched on, the next frames decoded
// on a second thread while the caller works on the current one.
#pragma once

#include <memory>

#include "host/frame_buffer.h"
#include "host/sources/frame_cache.h"
#include "interface/host_interface.h"

class ReadAhead;

class CachedSource : public IClip {
public:
    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
    bool VANTRICE_CC_STDCALL GetParity(int) override { return top_field_first_; }
    void VANTRICE_CC_STDCALL GetAudio(void*, int, int, IScriptEnvironment*) override {}  // no audio
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi_; }

    // Before the first request. Off, every frame is decoded on the
    // requesting thread when it is asked for. Only for sources whose Decode
    // asks no other clip for frames.
    void SetReadAhead(bool on) { read_ahead_on_ = on; }

    int Decodes() const;  // frames produced so far, for tests

    static constexpr int kReadAheadFrames = 2;

protected:
    CachedSource();
    ~CachedSource() override;
    // An empty frame of the clip's layout.
    virtual PVideoFrame NewFrame() = 0;
    // Fills `frame` (made by NewFrame, maybe holding an older picture) with
    // frame n. When reading ahead it runs on the read-ahead thread, one call
    // at a time, with a null `env`: it may use the source's own members, but
    // nothing that another clip or the environment uses.
    virtual void Decode(int n, HostFrame& frame, IScriptEnvironment* env) = 0;
    // Completes frame n after Decode, on the requesting thread, where the
    // frame's caller will read it: work that writes the whole frame belongs
    // here, so that the frame is in this core's cache rather than in the
    // read-ahead thread's (whose modified lines cost more to fetch than
    // memory). Decode(n) then leaves its bytes where this finds them.
    virtual void Finish(int /*n*/, HostFrame& /*frame*/) {}
    // The worker calls Decode, which uses the members of the source that
    // derives from this: its destructor calls this first.
    void StopReadAhead();

    VideoInfo vi_;
    bool top_field_first_ = false;

private:
    PVideoFrame EmptyFrame();
    void QueueAfter(int n);

    FrameCache cache_;
    bool read_ahead_on_ = false;
    bool read_ahead_failed_ = false;  // no thread could be started: decode here
    std::unique_ptr<ReadAhead> read_ahead_;
    int decodes_ = 0;  // on this thread
};

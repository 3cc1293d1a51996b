// A clip over frames held in memory, for tests: every frame may have its own
// geometry, parity and audio answers are configurable, every request is
// recorded, and a given frame number can be made to fail.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "interface/host_interface.h"

class MemoryClip : public IClip {
public:
    struct AudioRequest {
        void* buf;
        int start;
        int count;
        IScriptEnvironment* env;
    };

    // num_frames follows the frames added; the rest of `vi` is reported as
    // given (change it later through Info()).
    explicit MemoryClip(const VideoInfo& vi);

    // Appends a frame and returns its number.
    int AddFrame(PVideoFrame frame);
    VideoInfo& Info() { return vi_; }

    // GetFrame(n) throws ScriptError(message) instead of delivering frame n.
    void FailOnFrame(int n, std::string message = "");
    // Default: bottom field first (false) for every frame.
    void SetParity(std::function<bool(int)> parity) { parity_ = std::move(parity); }
    // Default: byte i of sample s is (s * bytes_per_sample + i) & 0xFF.
    void SetAudio(std::function<void(void* buf, int start, int count)> audio) { audio_ = std::move(audio); }

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override;
    bool VANTRICE_CC_STDCALL GetParity(int n) override;
    void VANTRICE_CC_STDCALL GetAudio(void* buf, int start, int count, IScriptEnvironment* env) override;
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi_; }

    const std::vector<int>& FrameRequests() const { return frame_requests_; }
    const std::vector<int>& ParityRequests() const { return parity_requests_; }
    const std::vector<AudioRequest>& AudioRequests() const { return audio_requests_; }

    static int LiveCount();  // MemoryClips alive now, for leak tests

protected:
    ~MemoryClip() override;

private:
    VideoInfo vi_;
    std::vector<PVideoFrame> frames_;
    std::set<int> failing_;
    std::string fail_message_;
    std::function<bool(int)> parity_;
    std::function<void(void*, int, int)> audio_;
    std::vector<int> frame_requests_;
    std::vector<int> parity_requests_;
    std::vector<AudioRequest> audio_requests_;
};

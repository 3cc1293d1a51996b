/*
 * Serves frames from a vector and notes each request before answering it, so a test can check what
 * was asked for. AddFrame keeps the frame count in vi_ equal to the vector's size. Parity and
 * audio come from a callback if one is set, otherwise from a fixed default.
 */
#include "host/memory_clip.h"

#include <atomic>

#include "host/script_error.h"

namespace {
std::atomic<int> live_clips{0};
}

MemoryClip::MemoryClip(const VideoInfo& vi) : vi_(vi) {
    vi_.num_frames = 0;
    ++live_clips;
}

MemoryClip::~MemoryClip() {
    --live_clips;
}

int MemoryClip::AddFrame(PVideoFrame frame) {
    frames_.push_back(std::move(frame));
    vi_.num_frames = static_cast<int>(frames_.size());
    return vi_.num_frames - 1;
}

void MemoryClip::FailOnFrame(int n, std::string message) {
    failing_.insert(n);
    fail_message_ = message.empty() ? "MemoryClip: frame " + std::to_string(n) + " fails" : std::move(message);
}

PVideoFrame VANTRICE_CC_STDCALL MemoryClip::GetFrame(int n, IScriptEnvironment*) {
    // Recorded before both checks, so refused requests are listed too. A number marked as failing
    // throws even where no frame exists.
    frame_requests_.push_back(n);
    if (failing_.count(n)) throw ScriptError(fail_message_);
    if (n < 0 || n >= static_cast<int>(frames_.size()))
        throw ScriptError("MemoryClip: no frame " + std::to_string(n) + " (the clip has " +
                          std::to_string(frames_.size()) + ")");
    return frames_[static_cast<size_t>(n)];
}

bool VANTRICE_CC_STDCALL MemoryClip::GetParity(int n) {
    parity_requests_.push_back(n);
    return parity_ ? parity_(n) : false;
}

void VANTRICE_CC_STDCALL MemoryClip::GetAudio(void* buf, int start, int count, IScriptEnvironment* env) {
    audio_requests_.push_back({buf, start, count, env});
    if (audio_) {
        audio_(buf, start, count);
        return;
    }
    const long long bytes = vi_.BytesPerAudioSample();
    unsigned char* out = static_cast<unsigned char*>(buf);
    // With 4 bytes per sample, start 10 and count 2 write the values 40 to 47, so a block's
    // content shows which samples it holds.
    for (long long i = 0; i < count * bytes; ++i) out[i] = static_cast<unsigned char>((start * bytes + i) & 0xFF);
}

int MemoryClip::LiveCount() {
    return live_clips.load();
}

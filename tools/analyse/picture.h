// One decoded frame as the scoring sees it: where its luma lies, and a
// reference that keeps those bytes alive. Pictures pass between threads by
// reference, never by copying their pixels.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "filter/frame_view.h"

struct Picture {
    FrameView luma{};
    std::shared_ptr<const void> pixels;  // owns what luma points into
    double seconds = -1;                 // presentation time from the clip's start; < 0: unknown
};

// What a source knows of its clip before its first frame.
struct SourceInfo {
    int width = 0;
    int height = 0;
    unsigned fps_numerator = 0;  // 0: unknown
    unsigned fps_denominator = 1;
    long long frames_expected = 0;  // what the container says; 0: unknown (a stream)
    std::string description;        // "h264, yuv420p", for messages
};

// A clip's frames in presentation order, each once. Throws AnalyseError.
class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual const SourceInfo& Info() const = 0;
    // The next frame into `picture`; false at the end of the clip.
    virtual bool Next(Picture& picture) = 0;
};

// What stops the analysis of one input; the message says what to do.
class AnalyseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

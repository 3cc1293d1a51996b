// A YUV4MPEG2 stream read front to back, as it arrives on a pipe: its header,
// then one frame at a time into a buffer the caller owns. Nothing is kept
// between frames, so a stream of any length costs one frame of memory here.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/sources/y4m_format.h"

class Y4MStreamReader {
public:
    // Reads the stream header from `stream`. `who` starts every error, e.g.
    // `Y4MSource: standard input`. Throws ScriptError.
    Y4MStreamReader(std::FILE* stream, std::string who);

    const Y4MFormat& Format() const { return format_; }

    // The next frame's Y, U and V planes into `data` (Format().frame_bytes
    // bytes): true; false at the end of the stream. Throws ScriptError for a
    // frame cut short, a damaged frame header or a read error.
    bool ReadFrame(uint8_t* data);
    // Reads past the next frame; false at the end of the stream.
    bool SkipFrame();

    // Frames read (or skipped) so far.
    int64_t Frames() const { return frames_; }

private:
    bool ReadFrameHeader();
    std::FILE* stream_;
    std::string who_;
    Y4MFormat format_;
    int64_t frames_ = 0;
};

// Writes the frames of an AviSynth+ clip as a YUV4MPEG2 stream: YUY2 as
// C422 (unpacked), 8-bit planar YUV as it lies (C420jpeg, C422, C444, C411,
// Cmono for Y8), with It or Ib when a frame-based clip's field order is
// known.
#pragma once

#include <avisynth.h>

#include <cstdio>
#include <string>
#include <vector>

class Y4MClipWriter {
public:
    // Checks that Y4M can carry the clip and writes the stream header.
    // Throws std::runtime_error with the reason.
    Y4MClipWriter(std::FILE* out, const VideoInfo& vi);
    // Throws std::runtime_error when the write fails.
    void WriteFrame(const PVideoFrame& frame);

private:
    std::FILE* out;
    VideoInfo vi;
    std::vector<uint8_t> bytes;  // one frame with its header, written in one go
};

// Writes a clip's frames as a YUV4MPEG2 stream: YUY2 as C422, YV12 as C420.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "interface/host_interface.h"

class Y4MWriter {
public:
    // Writes the stream header. Throws ScriptError for a pixel type Y4M
    // cannot carry, or when writing fails. `name` names the output in errors.
    Y4MWriter(std::FILE* out, const VideoInfo& vi, std::string name);
    // Throws ScriptError when the frame does not have the clip's size or the
    // write fails.
    void WriteFrame(const VideoFrame& frame);

private:
    void Write(const void* data, size_t size);

    std::FILE* out_;
    VideoInfo vi_;
    std::string name_;
    std::vector<uint8_t> buffer_;  // one frame with its header, written in one go
};

// Any file libavformat and libavcodec read: the first video stream (cover
// art aside), decoded on the decoder's own threads, every frame once in
// presentation order, whatever the frame rate does. 8-bit pictures are
// measured on their luma as decoded; others become 8-bit 4:2:0 first, as
// `ffmpeg -pix_fmt yuv420p` makes them (libswscale, bicubic). No index, and
// nothing written anywhere.
#pragma once

#include <memory>
#include <string>

#include "tools/analyse/picture.h"

class LibavSource final : public FrameSource {
public:
    // Opens `path` as a file (never as a protocol or URL). Throws AnalyseError.
    explicit LibavSource(const std::string& path);
    ~LibavSource() override;

    const SourceInfo& Info() const override { return info_; }
    bool Next(Picture& picture) override;

    // Packets the decoder refused and read errors passed over, as ffmpeg
    // passes over them; the caller says so once the clip is done.
    int Damage() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    SourceInfo info_;
};

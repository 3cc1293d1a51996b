// VideoSource: any container and codec FFMS2 can read, indexed in memory,
// frame-accurate. 8-bit 4:2:0 becomes YV12, 8-bit 4:2:2 YUY2, RGB RGB32
// (top line first); pixel_type="YUY2", "YV12" or "RGB32" asks for one of
// them whatever the file holds.
#pragma once

#include <string>
#include <vector>

#include "host/sources/cached_source.h"

struct FFMS_VideoSource;

class Ffms2Source final : public CachedSource {
public:
    // track -1: the first video track. Throws ScriptError.
    Ffms2Source(const std::string& path, const std::string& pixel_type, int track, bool show_progress);

protected:
    ~Ffms2Source() override;
    PVideoFrame NewFrame() override;
    void Decode(int n, HostFrame& frame, IScriptEnvironment* env) override;

private:
    std::string who_;
    FFMS_VideoSource* video_ = nullptr;
    int output_format_ = -1;  // the FFMS2 pixel format frames arrive in
};

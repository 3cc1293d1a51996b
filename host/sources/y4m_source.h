// A clip over a YUV4MPEG2 file: 4:2:0 becomes YV12, read straight into the
// frame's planes; 4:2:2 becomes YUY2. "-" reads standard input in full first,
// since the frame count must be known before the first frame is served.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/sources/cached_source.h"
#include "host/sources/system_io.h"
#include "host/sources/y4m_format.h"

class Y4MSource final : public CachedSource {
public:
    // Throws ScriptError for a file it cannot open, read or make sense of.
    explicit Y4MSource(const std::string& path);
    // Reads a stream already held in memory (what standard input delivered).
    Y4MSource(std::vector<uint8_t> bytes, const std::string& name);
    ~Y4MSource() override;

    const Y4MFormat& Format() const { return format_; }

protected:
    PVideoFrame NewFrame() override;
    void Decode(int n, HostFrame& frame, IScriptEnvironment* env) override;

private:
    void Index(int64_t size);
    size_t Read(int64_t offset, uint8_t* data, size_t size) const;

    std::string who_;
    std::unique_ptr<InputFile> file_;
    std::vector<uint8_t> memory_;       // the whole stream, when read from standard input
    Y4MFormat format_;
    std::vector<int64_t> frame_offsets_;  // where each frame's pixels start
    std::vector<uint8_t> planes_;       // a slice of 4:2:2 lines, before packing
    std::vector<ReadSpan> spans_;       // one per plane line, reused by every read
};

// Everything standard input holds. Throws ScriptError on a read error.
std::vector<uint8_t> ReadAllStandardInput();

// Y4M on a stream (standard input): read as it arrives, frame by frame, into
// buffers that are reused once scored, so memory stays the few frames in
// flight however long the stream runs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/sources/y4m_stream_reader.h"
#include "tools/analyse/picture.h"

class Y4MStreamSource final : public FrameSource {
public:
    // Reads the stream header; `name` is the stream's name in messages.
    // Throws AnalyseError.
    Y4MStreamSource(std::FILE* stream, const std::string& name);
    ~Y4MStreamSource() override;

    const SourceInfo& Info() const override { return info_; }
    bool Next(Picture& picture) override;

private:
    struct Pool;
    std::string name_;
    std::unique_ptr<Y4MStreamReader> reader_;
    std::shared_ptr<Pool> pool_;
    SourceInfo info_;
    long long frames_ = 0;
};

// A clip over a YUV4MPEG2 file: 4:2:0 becomes YV12, read straight into the
// frame's planes; 4:2:2 becomes YUY2. Over a stream (standard input, "-") it
// reads frames as they are asked for and keeps only a window of the latest
// ones: its length is known only when it ends, so the clip states
// kStreamFrameCount frames, and a request past the end throws StreamEndError.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/sources/cached_source.h"
#include "host/sources/system_io.h"
#include "host/sources/y4m_format.h"
#include "host/sources/y4m_stream_reader.h"

// The frame count a clip over a stream states: as many as a clip may have.
constexpr int kStreamFrameCount = 0x7fffffff;

// A clip that counts a stream's frames, maybe less a few that its filters
// leave out: its length is not known before the end.
inline bool IsStreamLength(int num_frames) { return num_frames > kStreamFrameCount - (1 << 20); }

class Y4MSource final : public CachedSource {
public:
    // Throws ScriptError for a file it cannot open, read or make sense of.
    explicit Y4MSource(const std::string& path);
    // Reads a stream already held in memory.
    Y4MSource(std::vector<uint8_t> bytes, const std::string& name);
    // Reads `stream` front to back as frames are asked for; `name` as in
    // messages ("standard input"). Throws ScriptError for a bad header.
    Y4MSource(std::FILE* stream, const std::string& name);
    ~Y4MSource() override;

    const Y4MFormat& Format() const { return format_; }

protected:
    PVideoFrame NewFrame() override;
    void Decode(int n, HostFrame& frame, IScriptEnvironment* env) override;
    void Finish(int n, HostFrame& frame) override;

private:
    void Index(int64_t size);
    size_t Read(int64_t offset, uint8_t* data, size_t size) const;
    void SetClip();
    // Frame n's planes as the stream gave them, read up to n where needed.
    const uint8_t* StreamFrame(int n);
    std::vector<uint8_t>& UnpackedSlot(int n);
    // Frame n's planes, laid out as in the file, into the clip's frame.
    void FillFrame(const uint8_t* planes, HostFrame& frame) const;

    std::string who_;
    std::unique_ptr<InputFile> file_;
    std::vector<uint8_t> memory_;       // the whole stream, when given in memory
    std::unique_ptr<Y4MStreamReader> stream_;
    std::vector<std::vector<uint8_t>> window_;  // a stream's latest frames, frame k at k % size
    int64_t stream_next_ = 0;           // the stream's next frame to read
    int64_t stream_frames_ = -1;        // its frames, once its end is seen
    Y4MFormat format_;
    std::vector<int64_t> frame_offsets_;  // where each frame's pixels start
    // 4:2:2 frames as read, before packing: frame k at k % size, one more
    // than the read-ahead holds, so that a frame being read never meets
    // the one being packed.
    std::vector<std::vector<uint8_t>> unpacked_;
    std::vector<ReadSpan> spans_;       // one per plane line, reused by every read
};

/*
 * Reads a Y4M stream strictly forward, with the position of the FILE as the only record of where
 * it stands. The constructor consumes the stream header, and each frame after that is a short text
 * header followed by a fixed number of pixel bytes. Since nothing is ever sought, an error thrown
 * inside a frame leaves the position there.
 */
#include "host/sources/y4m_stream_reader.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/script_error.h"

namespace {

// As the file reader allows: any header a writer emits, with its X extensions.
constexpr size_t kMaxStreamHeader = 64 * 1024;
// Also the size of the stack buffer that ReadFrameHeader fills.
constexpr size_t kMaxFrameHeader = 4096;

}  // namespace

Y4MStreamReader::Y4MStreamReader(std::FILE* stream, std::string who) : stream_(stream), who_(std::move(who)) {
    std::string line;
    for (;;) {
        // Reading byte by byte stops right after the line feed, where the first frame header
        // begins.
        const int c = std::getc(stream_);
        if (c == EOF) {
            if (std::ferror(stream_)) throw ScriptError(who_ + ": cannot read: " + std::strerror(errno));
            if (line.empty()) throw ScriptError(who_ + ": the stream is empty");
            if (line.rfind("YUV4MPEG2", 0) == 0) throw ScriptError(who_ + ": the stream header has no end");
            throw ScriptError(who_ + ": not a YUV4MPEG2 stream");
        }
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
        // Refuses other input at its ninth byte instead of collecting up to 64 KB of it first.
        if (line.size() == 9 && line != "YUV4MPEG2") throw ScriptError(who_ + ": not a YUV4MPEG2 stream");
        if (line.size() > kMaxStreamHeader)
            throw ScriptError(who_ + ": the stream header has no end (no line feed in its first " +
                              std::to_string(kMaxStreamHeader) + " bytes)");
    }
    format_ = ParseY4MHeader(line, who_);
}

bool Y4MStreamReader::ReadFrameHeader() {
    char head[kMaxFrameHeader];
    size_t length = 0;
    const std::string frame_name = "frame " + std::to_string(frames_);
    for (;;) {
        const int c = std::getc(stream_);
        if (c == EOF) {
            if (std::ferror(stream_)) throw ScriptError(who_ + ": cannot read " + frame_name + ": " + std::strerror(errno));
            if (length == 0) return false;  // the end, between frames
            throw ScriptError(who_ + ": " + frame_name + ": the stream ends in its FRAME header");
        }
        head[length++] = static_cast<char>(c);
        if (c == '\n') break;
        // Tested after the line feed, so a header whose line feed is byte 4096 still passes, and
        // no byte is stored beyond the buffer.
        if (length == sizeof head) throw ScriptError(who_ + ": " + frame_name + ": the FRAME header has no end");
    }
    // The parsed length has to cover every byte read, line feed included; 0 means these bytes are
    // no frame header.
    if (Y4MFrameHeaderLength(reinterpret_cast<const uint8_t*>(head), length) != length)
        throw ScriptError(who_ + ": " + frame_name +
                          ": no FRAME header where one belongs (the stream is damaged, or its header gives the wrong size)");
    return true;
}

bool Y4MStreamReader::ReadFrame(uint8_t* data) {
    if (!ReadFrameHeader()) return false;
    const size_t got = std::fread(data, 1, format_.frame_bytes, stream_);
    if (got != format_.frame_bytes) {
        if (std::ferror(stream_))
            throw ScriptError(who_ + ": cannot read frame " + std::to_string(frames_) + ": " + std::strerror(errno));
        throw ScriptError(who_ + ": frame " + std::to_string(frames_) + " is cut short: " + std::to_string(got) +
                          " of " + std::to_string(format_.frame_bytes) + " bytes (the stream ended early)");
    }
    // Counted only once complete, so in the errors above frames_ is the index of the frame being
    // read.
    ++frames_;
    return true;
}

bool Y4MStreamReader::SkipFrame() {
    // A pipe cannot seek, so the frame is read in full and dropped, with the same checks and
    // count.
    std::vector<uint8_t> scratch(format_.frame_bytes);
    return ReadFrame(scratch.data());
}

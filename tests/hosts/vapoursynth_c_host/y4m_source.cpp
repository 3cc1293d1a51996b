/*
 * Serves an uncompressed Y4M file as a clip by indexing it once and reading samples on demand.
 * Opening parses the header into the clip's video info and walks the frame headers, storing the
 * offset of each frame's samples; a frame request then seeks to its offset and reads plane by
 * plane. Both use one FILE and its single position, so requests must not overlap, which the filter
 * mode given at creation ensures. The index and video info stay unchanged once the node exists.
 */
#include "tests/hosts/vapoursynth_c_host/y4m_source.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

#if defined(_WIN32)
int Seek(FILE* file, int64_t offset) { return _fseeki64(file, offset, SEEK_SET); }
int64_t Tell(FILE* file) { return _ftelli64(file); }
#else
int Seek(FILE* file, int64_t offset) { return fseeko(file, offset, SEEK_SET); }
int64_t Tell(FILE* file) { return ftello(file); }
#endif

// One line up to its '\n' (not kept); false at the end of the file or on a
// line longer than a header can be.
bool ReadLine(FILE* file, std::string* line) {
    line->clear();
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c == '\n') return true;
        if (line->size() > 4096) return false;
        line->push_back(static_cast<char>(c));
    }
    return false;
}

// Owns the open file: deleting the source closes it, on a failed open as well as when the core
// frees the filter.
struct Y4mSource {
    FILE* file = nullptr;
    VSVideoInfo vi{};
    std::vector<int64_t> frame_offsets;  // where each frame's samples start
    int field_based = 0;                 // 0 progressive, 1 bottom first, 2 top first

    ~Y4mSource() {
        if (file) std::fclose(file);
    }
};

// The format named by the header's C token (4:2:0 when there is none).
bool ChromaFormat(const std::string& c, VSVideoFormat* format, VSCore* core, const VSAPI* api) {
    if (c == "mono") return api->queryVideoFormat(format, cfGray, stInteger, 8, 0, 0, core);
    if (c == "444") return api->queryVideoFormat(format, cfYUV, stInteger, 8, 0, 0, core);
    if (c == "422") return api->queryVideoFormat(format, cfYUV, stInteger, 8, 1, 0, core);
    // Matched by prefix, so variants such as 420jpeg and 420mpeg2 are read as the same format; the
    // other tokens must match exactly.
    if (c.empty() || c.rfind("420", 0) == 0) return api->queryVideoFormat(format, cfYUV, stInteger, 8, 1, 1, core);
    return false;
}

// Size of one frame's samples in the file, at one byte each with no row padding: 16x16 in 4:2:0
// gives 256 + 2 * 8 * 8 = 384. The product is taken in 64 bits.
int64_t FrameBytes(const VSVideoFormat& format, int width, int height) {
    int64_t bytes = int64_t{width} * height;
    if (format.numPlanes == 3)
        bytes += 2 * int64_t{width >> format.subSamplingW} * (height >> format.subSamplingH);
    return bytes;
}

// Fills in the video info and frame index, leaving the file position anywhere, since each later
// read seeks first. Without an F token the rate stays 25:1, and unknown header tokens are skipped.
bool Parse(Y4mSource* source, const std::string& path, VSCore* core, const VSAPI* api, std::string* error) {
    std::string header;
    if (!ReadLine(source->file, &header) || header.rfind("YUV4MPEG2 ", 0) != 0) {
        *error = path + " is not a Y4M file";
        return false;
    }
    std::string chroma;
    int64_t fps_num = 25, fps_den = 1;
    // Starts at 10, just past the signature and its space. Each token is a letter followed
    // directly by its value, as in W16.
    for (size_t at = 10; at < header.size();) {
        size_t end = header.find(' ', at);
        if (end == std::string::npos) end = header.size();
        const std::string token = header.substr(at, end - at);
        at = end + 1;
        if (token.empty()) continue;
        const char* value = token.c_str() + 1;
        switch (token[0]) {
            case 'W': source->vi.width = std::atoi(value); break;
            case 'H': source->vi.height = std::atoi(value); break;
            case 'C': chroma = value; break;
            case 'I': source->field_based = value[0] == 't' ? 2 : value[0] == 'b' ? 1 : 0; break;
            case 'F':
                if (std::sscanf(value, "%lld:%lld", reinterpret_cast<long long*>(&fps_num),
                                reinterpret_cast<long long*>(&fps_den)) != 2 || fps_num <= 0 || fps_den <= 0) {
                    *error = path + ": a frame rate of " + value;
                    return false;
                }
                break;
            default: break;
        }
    }
    if (source->vi.width <= 0 || source->vi.height <= 0 || !ChromaFormat(chroma, &source->vi.format, core, api)) {
        *error = path + ": a Y4M header this source does not read: " + header;
        return false;
    }
    source->vi.fpsNum = fps_num;
    source->vi.fpsDen = fps_den;
    const int64_t frame_bytes = FrameBytes(source->vi.format, source->vi.width, source->vi.height);
    std::string frame_header;
    while (ReadLine(source->file, &frame_header)) {
        // Only the start is compared, because parameters may follow FRAME on the same line.
        if (frame_header.rfind("FRAME", 0) != 0) {
            *error = path + ": no FRAME header where frame " + std::to_string(source->frame_offsets.size()) + " begins";
            return false;
        }
        const int64_t start = Tell(source->file);
        if (Seek(source->file, start + frame_bytes) != 0) break;
        source->frame_offsets.push_back(start);
    }
    // The last frame must be whole: a seek past the end does not fail.
    if (!source->frame_offsets.empty()) {
        std::fseek(source->file, 0, SEEK_END);
        // Only the last entry can be short: after a seek past the end, the next header read fails
        // and ends the loop.
        if (Tell(source->file) < source->frame_offsets.back() + frame_bytes) source->frame_offsets.pop_back();
    }
    if (source->frame_offsets.empty()) {
        *error = path + " holds no whole frame";
        return false;
    }
    source->vi.numFrames = static_cast<int>(source->frame_offsets.size());
    return true;
}

const VSFrame* VS_CC GetFrame(int n, int activation_reason, void* instance_data, void**, VSFrameContext* frame_ctx,
                              VSCore* core, const VSAPI* api) {
    // A source has no input frames to wait for, so the frame is made whole in the first call.
    if (activation_reason != arInitial) return nullptr;
    auto* source = static_cast<Y4mSource*>(instance_data);
    const VSVideoFormat& format = source->vi.format;
    VSFrame* frame = api->newVideoFrame(&format, source->vi.width, source->vi.height, nullptr, core);
    // The filter's mode lets one request at a time read the file.
    bool read = Seek(source->file, source->frame_offsets[n]) == 0;
    for (int plane = 0; read && plane < format.numPlanes; ++plane) {
        uint8_t* row = api->getWritePtr(frame, plane);
        const size_t width = static_cast<size_t>(api->getFrameWidth(frame, plane));
        // Rows are packed in the file but may be padded in the frame, so each is read separately
        // and the pointer moves by the stride.
        for (int y = 0; read && y < api->getFrameHeight(frame, plane); ++y, row += api->getStride(frame, plane))
            read = std::fread(row, 1, width, source->file) == width;
    }
    if (!read) {
        api->freeFrame(frame);
        api->setFilterError(("Y4MSource: cannot read frame " + std::to_string(n)).c_str(), frame_ctx);
        return nullptr;
    }
    VSMap* props = api->getFramePropertiesRW(frame);
    // A frame's duration is the inverse of the rate, hence the swap: 30000:1001 fps gives
    // 1001/30000 of a second.
    api->mapSetInt(props, "_DurationNum", source->vi.fpsDen, maReplace);
    api->mapSetInt(props, "_DurationDen", source->vi.fpsNum, maReplace);
    api->mapSetInt(props, "_FieldBased", source->field_based, maReplace);
    return frame;
}

void VS_CC Free(void* instance_data, VSCore*, const VSAPI*) { delete static_cast<Y4mSource*>(instance_data); }

}  // namespace

VSNode* OpenY4mSource(const std::string& path, VSCore* core, const VSAPI* api, std::string* error) {
    auto* source = new Y4mSource;
    source->file = std::fopen(path.c_str(), "rb");
    if (!source->file) {
        *error = "cannot open " + path;
        delete source;
        return nullptr;
    }
    if (!Parse(source, path, core, api, error)) {
        delete source;
        return nullptr;
    }
    // From here the source belongs to the filter, and Free deletes it. The dependency list is
    // empty because the frames come from the file, not from another node.
    VSNode* node = api->createVideoFilter2("Y4MSource", &source->vi, GetFrame, Free, fmUnordered, nullptr, 0, source,
                                           core);
    if (!node) *error = "the core made no clip of " + path;
    return node;
}

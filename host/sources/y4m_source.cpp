/*
 * Serves Y4M frames from one of three inputs: a file, a block of memory or a forward-only stream.
 * File and memory are indexed at construction, so any frame can be reached by its offset, while a
 * stream is read in order into a ring of recent frames. Work on a frame is split in two: Decode
 * does the reading and Finish completes whatever Decode left in a side buffer. Decode must
 * therefore have run for a frame before Finish is called for it.
 */
#include "host/sources/y4m_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/yuy2_packing.h"

namespace {

// A stream's window: at least the frames n and n+1 of two requests, at most
// 16 frames and about 64 MB.
constexpr size_t kWindowBytes = 64 << 20;
constexpr size_t kMaxWindowFrames = 16;
constexpr size_t kMinWindowFrames = 4;

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

}  // namespace

// who_ is set first because Index passes it on as the start of its error messages.
Y4MSource::Y4MSource(const std::string& path) : who_("Y4MSource: " + Quoted(path)) {
    file_ = std::make_unique<InputFile>(path, "Y4MSource");
    Index(file_->Size());
}

Y4MSource::Y4MSource(std::vector<uint8_t> bytes, const std::string& name)
    : who_("Y4MSource: " + name), memory_(std::move(bytes)) {
    Index(static_cast<int64_t>(memory_.size()));
}

Y4MSource::Y4MSource(std::FILE* stream, const std::string& name) : who_("Y4MSource: " + name) {
    stream_ = std::make_unique<Y4MStreamReader>(stream, who_);
    format_ = stream_->Format();
    // A 3840x2160 4:2:0 frame has 12441600 bytes, so 67108864 / 12441600 gives 5 frames; at
    // 720x480 the quotient 129 is cut to 16. For very large frames the minimum of 4 wins over the
    // byte limit.
    const size_t frames = std::clamp(kWindowBytes / format_.frame_bytes, kMinWindowFrames, kMaxWindowFrames);
    window_.resize(frames);
    SetClip();
    // SetClip leaves the frame count alone, so each way of opening sets its own.
    vi_.num_frames = kStreamFrameCount;
}

Y4MSource::~Y4MSource() {
    // Has to happen here and not in a base destructor: the read-ahead calls Decode, which uses
    // members that are destroyed as soon as this body ends.
    StopReadAhead();
}

size_t Y4MSource::Read(int64_t offset, uint8_t* data, size_t size) const {
    if (file_) return file_->ReadAt(offset, data, size);
    // Also keeps the subtraction below from wrapping around when the offset lies past the end.
    if (offset >= static_cast<int64_t>(memory_.size())) return 0;
    const size_t n = std::min(size, memory_.size() - static_cast<size_t>(offset));
    std::memcpy(data, memory_.data() + offset, n);
    return n;
}

void Y4MSource::Index(int64_t size) {
    Y4MIndex index = IndexY4M([this](int64_t offset, uint8_t* data, size_t n) { return Read(offset, data, n); },
                              size, who_);
    format_ = std::move(index.format);
    frame_offsets_ = std::move(index.frame_offsets);
    SetClip();
    vi_.num_frames = static_cast<int>(frame_offsets_.size());
    unpacked_.resize(kReadAheadFrames + 1);
}

void Y4MSource::SetClip() {
    vi_.width = format_.width;
    vi_.height = format_.height;
    vi_.fps_numerator = format_.fps_numerator;
    vi_.fps_denominator = format_.fps_denominator;
    vi_.pixel_type = format_.pixel_type;
    top_field_first_ = format_.interlace == 't';
}

// The frame must match what FillFrame and Decode write: three planes for YV12, otherwise one plane
// with 2 bytes per pixel.
PVideoFrame Y4MSource::NewFrame() {
    if (format_.pixel_type == kPixelTypeYV12) return HostFrame::CreatePlanar(format_.width, format_.height);
    return HostFrame::Create(2 * format_.width, format_.height);
}

const uint8_t* Y4MSource::StreamFrame(int n) {
    // With a window of 16 and stream_next_ at 20, frames 4 to 19 are held: asking for 3 throws,
    // while asking for 22 reads 20, 21 and 22 over frames 4, 5 and 6.
    const int64_t held = std::min<int64_t>(stream_next_, static_cast<int64_t>(window_.size()));
    if (n < stream_next_ - held)
        throw ScriptError(who_ + ": frame " + std::to_string(n) + " has gone: a stream keeps only its latest " +
                          std::to_string(window_.size()) + " frames, now " + std::to_string(stream_next_ - held) +
                          " to " + std::to_string(stream_next_ - 1) +
                          " (ask for the frames in order, or give the script a file instead of a stream)");
    while (stream_next_ <= n) {
        std::vector<uint8_t>& slot = window_[size_t(stream_next_ % int64_t(window_.size()))];
        slot.resize(format_.frame_bytes);
        // Once the end has been seen, stream_frames_ stops any further read, so later requests
        // past the end fail with the same count.
        if (stream_frames_ >= 0 || !stream_->ReadFrame(slot.data())) {
            stream_frames_ = stream_next_;
            throw StreamEndError(who_ + ": the stream ends after " + std::to_string(stream_frames_) +
                                 " frames; frame " + std::to_string(n) + " is past its end");
        }
        // Advanced only after a whole frame has arrived, so a failed read does not count as a held
        // frame.
        ++stream_next_;
    }
    return window_[size_t(n % int64_t(window_.size()))].data();
}

void Y4MSource::FillFrame(const uint8_t* src, HostFrame& frame) const {
    const int w = format_.width, h = format_.height;
    const int cw = format_.chroma_width, ch = format_.chroma_height;
    if (format_.pixel_type == kPixelTypeYV12) {
        const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (HostFrame::Plane p : planes) {
            const int pw = p == HostFrame::PLANAR_Y ? w : cw, ph = p == HostFrame::PLANAR_Y ? h : ch;
            uint8_t* dst = frame.GetWritePtr(p);
            const int pitch = frame.GetPitch(p);
            // src runs on through all three planes, which are stored without padding, while the
            // frame's lines lie pitch bytes apart. The planes must therefore be visited in the
            // order Y, U, V.
            for (int y = 0; y < ph; ++y, src += pw) std::memcpy(dst + size_t(y) * pitch, src, size_t(pw));
        }
        return;
    }
    // 4:2:2 planar to YUY2.
    uint8_t* dst = frame.GetWritePtr();
    const int pitch = frame.GetPitch();
    const uint8_t* y_plane = src;
    // For 720x480 with 360 chroma samples per line, U starts at byte 345600 and V at 518400. Each
    // luma line has its own chroma line.
    const uint8_t* u_plane = y_plane + size_t(w) * size_t(h);
    const uint8_t* v_plane = u_plane + size_t(cw) * size_t(ch);
    for (int y = 0; y < h; ++y)
        PackLineToYUY2(y_plane + size_t(y) * w, u_plane + size_t(y) * cw, v_plane + size_t(y) * cw,
                       dst + size_t(y) * pitch, w);
}

std::vector<uint8_t>& Y4MSource::UnpackedSlot(int n) {
    return unpacked_[size_t(n) % unpacked_.size()];
}

void Y4MSource::Finish(int n, HostFrame& frame) {
    // Reads the window without a check: Decode must have read frame n, and the window must not
    // have moved past it since.
    if (stream_) return FillFrame(window_[size_t(n % int64_t(window_.size()))].data(), frame);
    // The remaining cases, YV12 from a file and anything from memory, were completed by Decode.
    if (file_ && format_.pixel_type != kPixelTypeYV12) FillFrame(UnpackedSlot(n).data(), frame);
}

void Y4MSource::Decode(int n, HostFrame& frame, IScriptEnvironment*) {
    // A stream's frames are read here and copied into the frame by Finish.
    if (stream_) {
        // Called only to bring frame n into the window; the pointer is not needed here.
        StreamFrame(n);
        return;
    }
    const int64_t offset = frame_offsets_[static_cast<size_t>(n)];
    if (!file_) return FillFrame(memory_.data() + offset, frame);
    const int w = format_.width, h = format_.height;
    const int cw = format_.chroma_width, ch = format_.chroma_height;

    if (format_.pixel_type == kPixelTypeYV12) {
        // The list is a member and refilled by each read, so two calls of Decode must not overlap.
        spans_.clear();
        const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (HostFrame::Plane p : planes) {
            const int pw = p == HostFrame::PLANAR_Y ? w : cw, ph = p == HostFrame::PLANAR_Y ? h : ch;
            uint8_t* dst = frame.GetWritePtr(p);
            const int pitch = frame.GetPitch(p);
            // One span per line, in file order, lets the read skip the padding between lines. A
            // 720x480 frame gives 480 + 240 + 240 = 960 spans.
            for (int y = 0; y < ph; ++y) spans_.push_back({dst + size_t(y) * pitch, size_t(pw)});
        }
        const size_t got = file_->ReadSpansAt(offset, spans_.data(), spans_.size());
        if (got != format_.frame_bytes)
            throw ScriptError(who_ + ": frame " + std::to_string(n) + " could not be read in full (the file changed?)");
        return;
    }

    // 4:2:2: read here, packed to YUY2 by Finish.
    std::vector<uint8_t>& planes = UnpackedSlot(n);
    planes.resize(format_.frame_bytes);
    if (file_->ReadAt(offset, planes.data(), planes.size()) != planes.size())
        throw ScriptError(who_ + ": frame " + std::to_string(n) + " could not be read in full (the file changed?)");
}


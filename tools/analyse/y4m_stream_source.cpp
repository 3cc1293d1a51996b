#include "tools/analyse/y4m_stream_source.h"

#include <mutex>
#include <vector>

#include "host/script_error.h"

namespace {

// The reader's messages begin with the stream's name, which the caller gives.
AnalyseError Unnamed(const ScriptError& e, const std::string& name) {
    const std::string message = e.what();
    const std::string prefix = name + ": ";
    return AnalyseError(message.rfind(prefix, 0) == 0 ? message.substr(prefix.size()) : message);
}

}  // namespace

// Frame buffers no longer held by anyone, ready for the next frame. Shared
// with the pictures, so a picture may outlive the source.
struct Y4MStreamSource::Pool {
    std::mutex mutex;
    std::vector<std::unique_ptr<uint8_t[]>> free;
};

Y4MStreamSource::Y4MStreamSource(std::FILE* stream, const std::string& name)
    : name_(name), pool_(std::make_shared<Pool>()) {
    try {
        reader_ = std::make_unique<Y4MStreamReader>(stream, name);
    } catch (const ScriptError& e) {
        throw Unnamed(e, name);
    }
    const Y4MFormat& f = reader_->Format();
    info_.width = f.width;
    info_.height = f.height;
    info_.fps_numerator = f.fps_numerator;
    info_.fps_denominator = f.fps_denominator ? f.fps_denominator : 1;
    info_.description = "Y4M, C" + f.colorspace;
}

Y4MStreamSource::~Y4MStreamSource() = default;

bool Y4MStreamSource::Next(Picture& picture) {
    const Y4MFormat& f = reader_->Format();
    std::unique_ptr<uint8_t[]> buffer;
    {
        std::lock_guard<std::mutex> lock(pool_->mutex);
        if (!pool_->free.empty()) {
            buffer = std::move(pool_->free.back());
            pool_->free.pop_back();
        }
    }
    if (!buffer) buffer.reset(new uint8_t[f.frame_bytes]);
    try {
        if (!reader_->ReadFrame(buffer.get())) return false;
    } catch (const ScriptError& e) {
        throw Unnamed(e, name_);
    }
    // The luma plane comes first, one byte a sample, lines back to back.
    picture.luma = {buffer.get(), f.width, f.width, f.height, LumaLayout::kPlanar};
    picture.seconds = f.fps_numerator ? double(frames_) * f.fps_denominator / f.fps_numerator : -1;
    ++frames_;
    std::weak_ptr<Pool> pool = pool_;
    picture.pixels = std::shared_ptr<const void>(buffer.release(), [pool](const void* p) {
        std::unique_ptr<uint8_t[]> owned(static_cast<uint8_t*>(const_cast<void*>(p)));
        if (auto alive = pool.lock()) {
            std::lock_guard<std::mutex> lock(alive->mutex);
            alive->free.push_back(std::move(owned));
        }
    });
    return true;
}

// A source plugin of the test suite for AviSynth+ on Linux, whose core has
// no file source there: Y4MSource("clip.y4m") reads 8-bit 4:2:2 as YUY2 and
// 4:2:0 as YV12, with the field order of the header's I tag, and refuses
// any other file with a message. Frames are read when asked for, with
// positional reads, so requests may come from many threads at once.
//
// Each frame carries the address of its first pixel as the property
// Y4MSourcePixels, so that a test can tell whether a frame further down
// still shows these very pixels.
//
// Y4MSource(path, requests="FILE") also counts the requests it serves at
// once and writes the most into FILE when the clip is destroyed: how the
// host ran the filters above it. Each request then lasts at least 2 ms, so
// that requests the host makes at once are seen at once.
#include <avisynth.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "host/script_error.h"
#include "host/sources/y4m_format.h"
#include "host/sources/yuy2_packing.h"

// The classes of avisynth.h call the host through this table, so it stays null until
// AvisynthPluginInit3 sets it.
const AVS_Linkage* AVS_linkage = nullptr;

namespace {

class Y4MSource : public IClip {
public:
    Y4MSource(const char* path, const char* requests_path)
        : who(std::string("Y4MSource: \"") + path + "\""), requests_path(requests_path ? requests_path : "") {
        fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) throw ScriptError(who + ": cannot open: " + std::strerror(errno));
        try {
            Index();
        } catch (...) {
            close(fd);
            throw;
        }
    }
    ~Y4MSource() override {
        close(fd);
        if (requests_path.empty()) return;
        if (std::FILE* out = std::fopen(requests_path.c_str(), "w")) {
            std::fprintf(out, "%d\n", most_at_once.load());
            std::fclose(out);
        }
    }

    PVideoFrame __stdcall GetFrame(int n, IScriptEnvironment* env) override {
        const Request request(*this);
        if (vi.num_frames == 0) env->ThrowError("%s: the file has no frames", who.c_str());
        n = n < 0 ? 0 : n >= vi.num_frames ? vi.num_frames - 1 : n;
        std::vector<uint8_t> planar(format.frame_bytes);
        if (ReadAt(offsets[size_t(n)], planar.data(), planar.size()) != planar.size())
            env->ThrowError("%s: frame %d could not be read in full", who.c_str(), n);
        PVideoFrame frame = env->NewVideoFrame(vi);
        const int w = format.width, h = format.height, cw = format.chroma_width, ch = format.chroma_height;
        const uint8_t* y = planar.data();
        const uint8_t* u = y + size_t(w) * h;
        const uint8_t* v = u + size_t(cw) * ch;
        if (vi.IsYUY2()) {
            for (int row = 0; row < h; ++row)
                PackLineToYUY2(y + size_t(row) * w, u + size_t(row) * cw, v + size_t(row) * cw,
                               frame->GetWritePtr() + size_t(row) * frame->GetPitch(), w);
        } else {
            env->BitBlt(frame->GetWritePtr(PLANAR_Y), frame->GetPitch(PLANAR_Y), y, w, w, h);
            env->BitBlt(frame->GetWritePtr(PLANAR_U), frame->GetPitch(PLANAR_U), u, cw, cw, ch);
            env->BitBlt(frame->GetWritePtr(PLANAR_V), frame->GetPitch(PLANAR_V), v, cw, cw, ch);
        }
        env->propSetInt(env->getFramePropsRW(frame), "Y4MSourcePixels",
                        static_cast<int64_t>(reinterpret_cast<intptr_t>(frame->GetReadPtr())), 0);
        return frame;
    }
    bool __stdcall GetParity(int) override { return vi.IsTFF(); }
    void __stdcall GetAudio(void*, int64_t, int64_t, IScriptEnvironment*) override {}
    const VideoInfo& __stdcall GetVideoInfo() override { return vi; }
    int __stdcall SetCacheHints(int cachehints, int) override {
        return cachehints == CACHE_GET_MTMODE ? MT_NICE_FILTER : 0;
    }

private:
    // One request while it lasts, counted when asked to.
    class Request {
    public:
        explicit Request(Y4MSource& source) : source(source) {
            if (source.requests_path.empty()) return;
            const int now = ++source.at_once;
            for (int most = source.most_at_once; now > most && !source.most_at_once.compare_exchange_weak(most, now);) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ~Request() {
            if (!source.requests_path.empty()) --source.at_once;
        }

    private:
        Y4MSource& source;
    };

    // The bytes that arrived of `size` at `offset`: fewer at the end of the file.
    size_t ReadAt(int64_t offset, uint8_t* data, size_t size) const {
        size_t got = 0;
        while (got < size) {
            // pread leaves the shared file position alone, so threads do not disturb each other.
            // It may return less than asked, hence the loop; an interrupted call is repeated,
            // while the end of the file or another error ends it with a short count.
            const ssize_t n = pread(fd, data + got, size - got, offset + int64_t(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += size_t(n);
        }
        return got;
    }

    // Runs once, from the constructor, with the descriptor already open; whatever it throws makes
    // the constructor close the file.
    void Index() {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw ScriptError(who + ": not a regular file");
        Y4MIndex index = IndexY4M(
            [this](int64_t offset, uint8_t* data, size_t size) { return ReadAt(offset, data, size); }, st.st_size,
            who);
        format = index.format;
        offsets = std::move(index.frame_offsets);

        vi.width = format.width;
        vi.height = format.height;
        vi.fps_numerator = format.fps_numerator;
        vi.fps_denominator = format.fps_denominator;
        vi.num_frames = static_cast<int>(offsets.size());
        // Chosen by chroma rows: 480 for a height of 480 give YUY2, 240 give YV12.
        vi.pixel_type = format.chroma_height == format.height ? VideoInfo::CS_YUY2 : VideoInfo::CS_YV12;
        if (format.interlace == 't') vi.image_type = VideoInfo::IT_TFF;
        if (format.interlace == 'b') vi.image_type = VideoInfo::IT_BFF;
        // YUY2 stores two pixels with one shared U and V, so its width must be even; YV12 shares
        // them over 2x2 pixels and needs both sizes even.
        if (vi.IsYUY2() && format.width % 2 != 0) throw ScriptError(who + ": 4:2:2 of an odd width is no YUY2");
        if (!vi.IsYUY2() && (format.width % 2 != 0 || format.height % 2 != 0))
            throw ScriptError(who + ": 4:2:0 of an odd width or height is no YV12");
    }

    std::string who;
    std::string requests_path;
    std::atomic<int> at_once{0};
    std::atomic<int> most_at_once{0};
    int fd = -1;
    Y4MFormat format;
    std::vector<int64_t> offsets;
    VideoInfo vi{};
};

AVSValue __cdecl Create_Y4MSource(AVSValue args, void*, IScriptEnvironment* env) {
    std::string refusal;
    try {
        return new Y4MSource(args[0].AsString(), args[1].AsString(nullptr));
    } catch (const ScriptError& e) {
        refusal = e.what();
    }
    env->ThrowError("%s", refusal.c_str());  // a path may hold a '%'
    return AVSValue();                      // not reached
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* __stdcall AvisynthPluginInit3(
    IScriptEnvironment* env, const AVS_Linkage* const vectors) {
    AVS_linkage = vectors;
    env->AddFunction("Y4MSource", "s[requests]s", Create_Y4MSource, nullptr);
    return "Y4MSource for the tests";
}

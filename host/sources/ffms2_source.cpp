/*
 * Opens a video file through an FFMS2 library loaded at run time and delivers its frames as YV12,
 * YUY2 or RGB32. The constructor indexes the file, settles the layout from the request or from
 * decoded frame 0, has FFMS2 convert to it and fills in vi_, on which NewFrame and Decode then
 * rely. The base class asks NewFrame for a buffer and Decode to fill it, possibly on its
 * read-ahead thread. When an FFMS2 call fails, its error text is carried into a ScriptError.
 */
#include "host/sources/ffms2_source.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <ffms.h>

#include "host/pixel_type.h"
#include "host/script_error.h"
#include "host/sources/system_io.h"
#include "host/sources/yuy2_packing.h"

namespace {

// Where FFMS2 writes its error text. info points into this object's own text array, so an
// ErrorBuffer has to stay where it was built and outlive the calls that are given &info.
class ErrorBuffer {
public:
    ErrorBuffer() {
        info.Buffer = text;
        info.BufferSize = sizeof text;
        info.ErrorType = FFMS_ERROR_SUCCESS;
        info.SubType = FFMS_ERROR_SUCCESS;
        // Leaves an empty string, not stray bytes, if a call fails without writing a message.
        text[0] = 0;
    }
    FFMS_ErrorInfo info;
    char text[1024];
};

// FFMS2 drags in the whole of libavcodec and its dependencies, whose loading
// costs more than reading a short clip: it is opened only when a script
// calls VideoSource.
struct Ffms2Api {
    // decltype only takes each type from ffms.h and refers to no symbol, so the program does not
    // need FFMS2 at link time.
    decltype(&FFMS_Init) Init;
    decltype(&FFMS_SetLogLevel) SetLogLevel;
    decltype(&FFMS_CreateIndexer) CreateIndexer;
    decltype(&FFMS_SetProgressCallback) SetProgressCallback;
    decltype(&FFMS_DoIndexing2) DoIndexing2;
    decltype(&FFMS_DestroyIndex) DestroyIndex;
    decltype(&FFMS_GetFirstTrackOfType) GetFirstTrackOfType;
    decltype(&FFMS_CreateVideoSource) CreateVideoSource;
    decltype(&FFMS_DestroyVideoSource) DestroyVideoSource;
    decltype(&FFMS_GetVideoProperties) GetVideoProperties;
    decltype(&FFMS_GetFrame) GetFrame;
    decltype(&FFMS_GetPixFmt) GetPixFmt;
    decltype(&FFMS_SetOutputFormatV2) SetOutputFormatV2;
};

// Loads the library on the first call and returns the same table afterwards. loaded is set only
// after the last step, so a call that throws leaves it false and the next one tries again from the
// start.
const Ffms2Api& Api() {
    static Ffms2Api api;
    static bool loaded = false;
    if (loaded) return api;
    std::string error;
    void* library = nullptr;
    // The name set by the build is tried first, then the versioned name, then the plain one; the
    // first that opens wins.
    for (const char* name : {VANTRICE_FFMS2_LIBRARY, "libffms2.so.5", "libffms2.so"}) {
        library = OpenSharedLibrary(name, error);
        if (library) break;
    }
    if (!library) throw ScriptError("VideoSource: cannot load the FFMS2 library: " + error);
    // The cast takes its type from the field passed in, so field and symbol name must match:
    // nothing else would notice a mix-up.
    auto find = [&](auto& pointer, const char* name) {
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(FindSharedSymbol(library, name));
        if (!pointer) throw ScriptError(std::string("VideoSource: the FFMS2 library has no ") + name);
    };
    find(api.Init, "FFMS_Init");
    find(api.SetLogLevel, "FFMS_SetLogLevel");
    find(api.CreateIndexer, "FFMS_CreateIndexer");
    find(api.SetProgressCallback, "FFMS_SetProgressCallback");
    find(api.DoIndexing2, "FFMS_DoIndexing2");
    find(api.DestroyIndex, "FFMS_DestroyIndex");
    find(api.GetFirstTrackOfType, "FFMS_GetFirstTrackOfType");
    find(api.CreateVideoSource, "FFMS_CreateVideoSource");
    find(api.DestroyVideoSource, "FFMS_DestroyVideoSource");
    find(api.GetVideoProperties, "FFMS_GetVideoProperties");
    find(api.GetFrame, "FFMS_GetFrame");
    find(api.GetPixFmt, "FFMS_GetPixFmt");
    find(api.SetOutputFormatV2, "FFMS_SetOutputFormatV2");
    // FFMS2 must be initialised before any other call into it.
    api.Init(0, 0);
    api.SetLogLevel(FFMS_LOG_QUIET);
    loaded = true;
    return api;
}

// None marks a format that is recognised or numbered for the error message but has no default
// output.
enum class Layout { None, Planar420, Planar422, Rgb };

struct KnownFormat {
    const char* name;
    Layout layout;
};

// What the file may hold, by FFMS2's (libavutil's) format names.
const KnownFormat kFormats[] = {
    {"yuv420p", Layout::Planar420}, {"yuvj420p", Layout::Planar420}, {"nv12", Layout::Planar420},
    {"nv21", Layout::Planar420},    {"yuv422p", Layout::Planar422},  {"yuvj422p", Layout::Planar422},
    {"yuyv422", Layout::Planar422}, {"uyvy422", Layout::Planar422},  {"nv16", Layout::Planar422},
    {"rgb24", Layout::Rgb},         {"bgr24", Layout::Rgb},          {"rgba", Layout::Rgb},
    {"bgra", Layout::Rgb},          {"argb", Layout::Rgb},           {"abgr", Layout::Rgb},
    {"rgb0", Layout::Rgb},          {"bgr0", Layout::Rgb},           {"0rgb", Layout::Rgb},
    {"0bgr", Layout::Rgb},          {"gbrp", Layout::Rgb},
};

// Names for the refusal message only.
const char* const kOtherNames[] = {"gray", "yuv444p", "yuvj444p", "yuv411p", "yuv410p", "yuv440p",
                                   "yuv420p10le", "yuv422p10le", "yuv444p10le", "yuv420p12le",
                                   "p010le", "rgb48le", "gbrp10le", "yuva420p"};

// Format numbers belong to the loaded library, so each known name is looked up there and compared,
// instead of compiling numbers in. name is always set, at worst to "number N", so the caller can
// report it.
Layout LayoutOf(int format, std::string& name) {
    for (const KnownFormat& k : kFormats)
        if (Api().GetPixFmt(k.name) == format) {
            name = k.name;
            return k.layout;
        }
    for (const char* other : kOtherNames)
        if (Api().GetPixFmt(other) == format) {
            name = other;
            return Layout::None;
        }
    name = "number " + std::to_string(format);
    return Layout::None;
}

// State handed to the indexing callback by pointer; it must live until DoIndexing2 returns.
struct Progress {
    std::string label;
    bool show;
    // -1 means nothing has been printed yet, which also tells the constructor whether a line needs
    // ending.
    int last_percent = -1;
    std::chrono::steady_clock::time_point last_print{};
};

int FFMS_CC OnIndexProgress(int64_t current, int64_t total, void* data) {
    auto* p = static_cast<Progress*>(data);
    if (!p->show || total <= 0) return 0;
    // Multiplied before dividing, in 64 bits, to keep the fraction: 3 of 8 gives 300 / 8 = 37,
    // where 3 / 8 first would give 0.
    const int percent = static_cast<int>(current * 100 / total);
    const auto now = std::chrono::steady_clock::now();
    // At most about ten updates a second, and only when the number changed; 100 skips the wait so
    // that the line does not stop short of it.
    if (percent != p->last_percent && (now - p->last_print > std::chrono::milliseconds(100) || percent == 100)) {
        std::fprintf(stderr, "\r%s %3d%%", p->label.c_str(), percent);
        std::fflush(stderr);
        p->last_percent = percent;
        p->last_print = now;
    }
    // Zero lets indexing go on; any other value would cancel it.
    return 0;
}

}  // namespace

// The pixel type is checked before the file is touched, as indexing can take long. Each later step
// needs the one before: indexer, index, track, video source, frame 0, output format.
Ffms2Source::Ffms2Source(const std::string& path, const std::string& pixel_type, int track, bool show_progress)
    : who_("VideoSource: \"" + path + "\"") {
    int wanted = VideoInfo::CS_UNKNOWN;
    if (pixel_type == "YUY2")
        wanted = VideoInfo::CS_YUY2;
    else if (pixel_type == "YV12")
        wanted = kPixelTypeYV12;
    else if (pixel_type == "RGB32")
        wanted = VideoInfo::CS_BGR32;
    else if (!pixel_type.empty())
        throw ScriptError("VideoSource: pixel_type must be \"YUY2\", \"YV12\" or \"RGB32\", not \"" + pixel_type + "\"");

    ErrorBuffer e;
    FFMS_Indexer* indexer = Api().CreateIndexer(path.c_str(), &e.info);
    if (!indexer) throw ScriptError(who_ + ": cannot open: " + e.text);
    Progress progress{"VideoSource: indexing \"" + path + "\"", show_progress};
    Api().SetProgressCallback(indexer, OnIndexProgress, &progress);
    FFMS_Index* index = Api().DoIndexing2(indexer, FFMS_IEH_ABORT, &e.info);  // frees the indexer
    if (progress.last_percent >= 0) std::fprintf(stderr, "\n");
    if (!index) throw ScriptError(who_ + ": cannot index: " + e.text);

    // Any negative track, not just -1, asks for the first video track; the lookup itself returns a
    // negative number when there is none.
    if (track < 0) track = Api().GetFirstTrackOfType(index, FFMS_TYPE_VIDEO, &e.info);
    if (track < 0) {
        Api().DestroyIndex(index);
        throw ScriptError(who_ + ": the file has no video track");
    }
    // Linear seeking: a jump decodes forward from a point known to be safe,
    // never trusting the container's timestamps. Seeking by timestamp lands
    // one frame off in MPEG program streams (DVD and capture files), and a
    // frame server must be frame-accurate; in-order requests cost the same.
    // Threads 0: as many decoding threads as cores, the decoder's own.
    video_ = Api().CreateVideoSource(path.c_str(), track, index, 0, FFMS_SEEK_LINEAR, &e.info);
    // The index is needed only to create the video source, so it is freed here, before the check,
    // on success and failure alike.
    Api().DestroyIndex(index);
    if (!video_) throw ScriptError(who_ + ": cannot decode track " + std::to_string(track) + ": " + e.text);

    // A constructor that throws never gets its own destructor run, so the catch below has to free
    // video_.
    try {
        const FFMS_VideoProperties* props = Api().GetVideoProperties(video_);
        if (props->NumFrames <= 0) throw ScriptError(who_ + ": the video track has no frames");
        // The encoded format and size are known only from a decoded frame, hence this request
        // before any output format is set.
        const FFMS_Frame* first = Api().GetFrame(video_, 0, &e.info);
        if (!first) throw ScriptError(who_ + ": cannot decode frame 0: " + e.text);
        std::string name;
        const Layout layout = LayoutOf(first->EncodedPixelFormat, name);
        // The file's layout matters only when no type was asked for: yuv420p10le is refused here
        // by default, but goes through conversion with pixel_type="YUY2".
        if (wanted == VideoInfo::CS_UNKNOWN) {
            if (layout == Layout::None)
                throw ScriptError(who_ + ": pixel format " + name +
                                  " is not supported (8-bit 4:2:0, 4:2:2 or RGB only); use VideoSource(pixel_type=\"YUY2\")");
            wanted = layout == Layout::Planar420   ? int{kPixelTypeYV12}
                     : layout == Layout::Planar422 ? int{VideoInfo::CS_YUY2}
                                                   : int{VideoInfo::CS_BGR32};
        }
        // YUY2 is requested as planar yuv422p because Decode packs the three planes itself. An
        // nv12 file with no pixel_type goes Planar420, YV12, "yuv420p".
        const char* target = wanted == kPixelTypeYV12 ? "yuv420p" : wanted == VideoInfo::CS_YUY2 ? "yuv422p" : "bgra";
        output_format_ = Api().GetPixFmt(target);
        // The list of accepted formats ends with -1.
        const int formats[2] = {output_format_, -1};
        // Nonzero means failure. The encoded size is passed back unchanged, so frames are
        // converted but not resized.
        if (Api().SetOutputFormatV2(video_, formats, first->EncodedWidth, first->EncodedHeight, FFMS_RESIZER_BICUBIC,
                                   &e.info))
            throw ScriptError(who_ + ": cannot convert to " + pixel_type + ": " + e.text);

        vi_.width = first->EncodedWidth;
        vi_.height = first->EncodedHeight;
        if (vi_.width <= 0 || vi_.height <= 0 || vi_.width > 16384 || vi_.height > 16384)
            throw ScriptError(who_ + ": frame size " + std::to_string(vi_.width) + "x" + std::to_string(vi_.height) +
                              " is out of range");
        vi_.fps_numerator = static_cast<unsigned>(props->FPSNumerator);
        // A denominator of zero or less becomes 1, so the rate can be divided safely.
        vi_.fps_denominator = static_cast<unsigned>(props->FPSDenominator > 0 ? props->FPSDenominator : 1);
        vi_.num_frames = props->NumFrames;
        vi_.pixel_type = static_cast<unsigned char>(wanted);
        // Frame 0 speaks for the whole clip: GetParity gives this answer for every frame.
        top_field_first_ = first->TopFieldFirst != 0;
    } catch (...) {
        Api().DestroyVideoSource(video_);
        video_ = nullptr;
        throw;
    }
}

Ffms2Source::~Ffms2Source() {
    // The worker may be inside GetFrame on video_, so it must stop before video_ is destroyed.
    StopReadAhead();
    if (video_) Api().DestroyVideoSource(video_);
}

PVideoFrame Ffms2Source::NewFrame() {
    if (IsYV12(vi_)) return HostFrame::CreatePlanar(vi_.width, vi_.height);
    return HostFrame::Create(vi_.RowSize(), vi_.height);
}

// Copies the picture out, since f belongs to video_ and lasts only until the next GetFrame. env is
// unused, which suits read-ahead, where it is null.
void Ffms2Source::Decode(int n, HostFrame& frame, IScriptEnvironment*) {
    ErrorBuffer e;
    const FFMS_Frame* f = Api().GetFrame(video_, n, &e.info);
    if (!f) throw ScriptError(who_ + ": cannot decode frame " + std::to_string(n) + ": " + e.text);
    // The copies below use the size in vi_, so a frame of another size would be read or filled
    // wrongly.
    if (f->ScaledWidth > 0 && (f->ScaledWidth != vi_.width || f->ScaledHeight != vi_.height))
        throw ScriptError(who_ + ": frame " + std::to_string(n) + " has another size than frame 0");
    const int w = vi_.width, h = vi_.height;
    if (IsYV12(vi_)) {
        // Chroma sizes round up, so an odd last column or row keeps its chroma: 5x3 luma has 3x2
        // chroma.
        const int sizes[3][2] = {{w, h}, {(w + 1) / 2, (h + 1) / 2}, {(w + 1) / 2, (h + 1) / 2}};
        const HostFrame::Plane planes[3] = {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V};
        for (int p = 0; p < 3; ++p) {
            uint8_t* dst = frame.GetWritePtr(planes[p]);
            const int pitch = frame.GetPitch(planes[p]);
            // Line by line, because FFMS2's line size and the frame's pitch may differ through
            // padding.
            for (int y = 0; y < sizes[p][1]; ++y)
                std::memcpy(dst + size_t(y) * pitch, f->Data[p] + size_t(y) * f->Linesize[p], size_t(sizes[p][0]));
        }
    } else if (vi_.IsYUY2()) {
        uint8_t* dst = frame.GetWritePtr();
        for (int y = 0; y < h; ++y)
            PackLineToYUY2(f->Data[0] + size_t(y) * f->Linesize[0], f->Data[1] + size_t(y) * f->Linesize[1],
                           f->Data[2] + size_t(y) * f->Linesize[2], dst + size_t(y) * frame.GetPitch(), w);
    } else {
        // bgra is already RGB32's byte order, four bytes a pixel, so lines are copied as they are,
        // top line first.
        uint8_t* dst = frame.GetWritePtr();
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + size_t(y) * frame.GetPitch(), f->Data[0] + size_t(y) * f->Linesize[0], size_t(4) * w);
    }
}

// avisynthplus-run: runs a script in the real AviSynth+ (libavisynth.so,
// opened at run time) and requests every frame of its final clip once, in
// order, as a player or an encoder would.
//
//   avisynthplus-run [--avisynth LIB] [--prefetch N] [--info] [-o FILE] [--props FILE] [--shares] SCRIPT
//   avisynthplus-run [options] -e 'TEXT'
//
// --avisynth LIB  the libavisynth.so to run (default: the one built against)
// --prefetch N    the final clip through Prefetch(N): N threads ask for frames
// --info          print "WIDTHxHEIGHT FRAMES FPS_NUM/FPS_DEN PIXEL_TYPE" and stop
// -o FILE         write the final clip as Y4M ("-": standard output)
// --props FILE    write each frame's VantriceCombScores property as a log line
//                 of all ten scores ("N none" for a frame without it)
// --shares        each frame must show the very pixels its source made, at
//                 the address its property Y4MSourcePixels names (the test
//                 suite's Y4MSource sets it); one that does not is an error
//
// An error of the script or of a frame is printed on standard error as
// "avisynthplus-run: " and the host's text ("frame N: " before a frame's),
// and the exit code is 1; usage errors exit 2.
#include <avisynth.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "tests/hosts/avisynthplus/y4m_clip_writer.h"

// The host's table behind avisynth.h's classes, set from the environment.
const AVS_Linkage* AVS_linkage = nullptr;

namespace {

constexpr const char* kUsage =
    "usage: avisynthplus-run [--avisynth LIB] [--prefetch N] [--info] [-o FILE] [--props FILE] [--shares]\n"
    "                        (SCRIPT | -e TEXT)\n";

struct Options {
    std::string library = VANTRICE_AVISYNTH_LIBRARY;
    std::string script;  // a file, or the text itself with -e
    bool is_text = false;
    int prefetch = 0;
    bool info = false;
    std::string output;
    std::string props;
    bool shares = false;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    bool have_script = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--avisynth" && has_value) {
            o.library = argv[++i];
        } else if (arg == "--prefetch" && has_value) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 1 || n > 256) return false;
            o.prefetch = static_cast<int>(n);
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg == "-o" && has_value) {
            o.output = argv[++i];
        } else if (arg == "--props" && has_value) {
            o.props = argv[++i];
        } else if (arg == "--shares") {
            o.shares = true;
        } else if (arg == "-e" && has_value && !have_script) {
            o.script = argv[++i];
            o.is_text = have_script = true;
        } else if (!arg.empty() && arg[0] != '-' && !have_script) {
            o.script = arg;
            have_script = true;
        } else {
            return false;
        }
    }
    return have_script;
}

const char* PixelTypeName(const VideoInfo& vi) {
    if (vi.IsYUY2()) return "YUY2";
    if (vi.IsY8()) return "Y8";
    if (vi.IsYV12()) return "YV12";
    if (vi.IsYV16()) return "YV16";
    if (vi.IsYV24()) return "YV24";
    if (vi.IsYV411()) return "YV411";
    if (vi.IsRGB24()) return "RGB24";
    if (vi.IsRGB32()) return "RGB32";
    return "other";
}

// Frame n's scores property as the log writes all ten.
void WriteScoresProperty(std::FILE* out, int n, const PVideoFrame& frame, IScriptEnvironment* env) {
    const AVSMap* props = env->getFramePropsRO(frame);
    int error = 0;
    const int64_t* scores = env->propGetIntArray(props, "VantriceCombScores", &error);
    if (error || env->propNumElements(props, "VantriceCombScores") != 10) {
        std::fprintf(out, "%6d none\r\n", n);
        return;
    }
    std::fprintf(out, "%6u", static_cast<unsigned>(n));
    for (int c = 0; c < 10; ++c) std::fprintf(out, " %8u", static_cast<unsigned>(scores[c]));
    std::fprintf(out, "\r\n");
}

// Whether the frame shows the pixels its source made, where it made them.
bool ShowsSourcePixels(const PVideoFrame& frame, IScriptEnvironment* env) {
    int error = 0;
    const int64_t pixels = env->propGetInt(env->getFramePropsRO(frame), "Y4MSourcePixels", 0, &error);
    return !error && pixels == static_cast<int64_t>(reinterpret_cast<intptr_t>(frame->GetReadPtr()));
}

// Everything that touches the environment; its values are gone before the
// environment is deleted.
int Run(IScriptEnvironment* env, const Options& o) {
    int frame = -1;
    try {
        AVSValue value = o.is_text ? env->Invoke("Eval", AVSValue(o.script.c_str()))
                                   : env->Invoke("Import", AVSValue(o.script.c_str()));
        if (!value.IsClip()) {
            std::fprintf(stderr, "avisynthplus-run: the script's value is not a clip\n");
            return 1;
        }
        PClip clip = value.AsClip();
        if (o.prefetch > 0) {
            const AVSValue args[2] = {clip, o.prefetch};
            clip = env->Invoke("Prefetch", AVSValue(args, 2)).AsClip();
        }
        const VideoInfo& vi = clip->GetVideoInfo();
        if (o.info) {
            std::printf("%dx%d %d %u/%u %s\n", vi.width, vi.height, vi.num_frames, vi.fps_numerator,
                        vi.fps_denominator, PixelTypeName(vi));
            return 0;
        }
        std::FILE* out = nullptr;
        std::unique_ptr<Y4MClipWriter> writer;
        if (!o.output.empty()) {
            out = o.output == "-" ? stdout : std::fopen(o.output.c_str(), "wb");
            if (!out) {
                std::fprintf(stderr, "avisynthplus-run: cannot write %s: %s\n", o.output.c_str(), std::strerror(errno));
                return 1;
            }
            writer = std::make_unique<Y4MClipWriter>(out, vi);
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> props(nullptr, std::fclose);
        if (!o.props.empty()) {
            props.reset(std::fopen(o.props.c_str(), "wb"));
            if (!props) {
                std::fprintf(stderr, "avisynthplus-run: cannot write %s: %s\n", o.props.c_str(), std::strerror(errno));
                return 1;
            }
        }
        int unshared = 0;
        for (frame = 0; frame < vi.num_frames; ++frame) {
            PVideoFrame f = clip->GetFrame(frame, env);
            if (writer) writer->WriteFrame(f);
            if (props) WriteScoresProperty(props.get(), frame, f, env);
            if (o.shares && !ShowsSourcePixels(f, env) && unshared++ == 0)
                std::fprintf(stderr, "avisynthplus-run: frame %d does not show its source's pixels\n", frame);
        }
        if (unshared) {
            std::fprintf(stderr, "avisynthplus-run: %d of %d frames do not show their source's pixels\n", unshared,
                         vi.num_frames);
            return 1;
        }
        if (out && (std::fflush(out) != 0 || (out != stdout && std::fclose(out) != 0))) {
            std::fprintf(stderr, "avisynthplus-run: cannot write %s\n", o.output.c_str());
            return 1;
        }
        return 0;
    } catch (const AvisynthError& e) {
        if (frame >= 0)
            std::fprintf(stderr, "avisynthplus-run: frame %d: %s\n", frame, e.msg);
        else
            std::fprintf(stderr, "avisynthplus-run: %s\n", e.msg);
    } catch (const IScriptEnvironment::NotFound&) {
        std::fprintf(stderr, "avisynthplus-run: a function the host needs was not found\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "avisynthplus-run: %s\n", e.what());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    void* library = dlopen(options.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "avisynthplus-run: cannot load %s: %s\n", options.library.c_str(), dlerror());
        return 1;
    }
    using CreateEnvironment = IScriptEnvironment* (*)(int);
    auto create = reinterpret_cast<CreateEnvironment>(dlsym(library, "CreateScriptEnvironment"));
    IScriptEnvironment* env = create ? create(AVISYNTH_INTERFACE_VERSION) : nullptr;
    if (!env) {
        std::fprintf(stderr, "avisynthplus-run: %s gives no script environment of interface %d\n",
                     options.library.c_str(), AVISYNTH_INTERFACE_VERSION);
        return 1;
    }
    AVS_linkage = env->GetAVSLinkage();
    const int rc = Run(env, options);
    env->DeleteScriptEnvironment();
    return rc;
}

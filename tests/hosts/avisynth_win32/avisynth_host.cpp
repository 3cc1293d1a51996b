// A small program that uses a real 32-bit AviSynth (avisynth.dll of 2.60,
// 2.5.8 or AviSynth+ r2772, under Wine) as a video program does: it makes a
// script environment, imports a script, and asks the script's clip for
// every frame, in order.
//
//   avisynth_host.exe [--interface N] [--prefetch N] [--count-open-files PLUGIN.dll] AVISYNTH.dll SCRIPT.avs
//
// --interface N   the interface version asked of CreateScriptEnvironment
//                 (default 3, interface 2.5; 2.5.8 gives no more than 2)
// --prefetch N    the script's clip through Prefetch(N) (AviSynth+ only)
// --count-open-files PLUGIN.dll
//                 load the plugin first and count the files it holds open
//                 at once (tests/support/open_files_counter.h); at the end,
//                 "at most N files open at once"
//
// Prints the clip ("clip: WIDTHxHEIGHT, N frames, pixel type 0x..."), then a
// line per frame with a checksum of its picture ("frame N: XXXXXXXX"), then
// "N frames". An error of the host's, the script's or a filter's is printed
// as "AvisynthError: TEXT" (with "frame N: " before it when a frame request
// raised it) and the exit code is 1; a function the script cannot call with
// its arguments as "NotFound", also exit 1. Usage errors and a host that
// cannot be loaded exit 2, a crash 3.
//
// Built with the host's C++ ABI, so the host's objects are used through
// interface/host_interface25.h as a plugin uses them, and the host's
// exceptions are caught by their class. The real avisynth.dll on the other
// side is what checks that header here.
//
// A host that imports msvcrt's _except_handler3 by name (2.60) has that
// import pointed at a stand-in (except_handler3.h) for Wine 8.0's; 2.5.8
// names its imports in no lookup table and r2772 imports no such handler,
// and both pass script errors on without it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "interface/host_interface25.h"
#include "tests/hosts/avisynth_win32/except_handler3.h"
#include "tests/support/open_files_counter.h"

namespace {

LONG WINAPI ReportFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    std::printf("crash: exception 0x%08lx at %p", record->ExceptionCode, record->ExceptionAddress);
    if (record->ExceptionCode == 0xE06D7363u) std::printf(" (a C++ exception nobody caught)");
    std::printf("\n");
    std::fflush(nullptr);
    ExitProcess(3);
}

// FNV-1a over the picture's bytes, line by line: what the frame shows, not
// the padding beside it.
unsigned Checksum(const VideoFrame* frame) {
    unsigned sum = 2166136261u;
    const unsigned char* line = frame->GetReadPtr();
    for (int y = 0; y < frame->GetHeight(); ++y, line += frame->GetPitch())
        for (int x = 0; x < frame->GetRowSize(); ++x) sum = (sum ^ line[x]) * 16777619u;
    return sum;
}

// Every frame of the clip, in order; 1 at the first error.
int RequestFrames(const PClip& clip, IScriptEnvironment* env) {
    const int frames = clip->GetVideoInfo().num_frames;
    for (int n = 0; n < frames; ++n) {
        try {
            const PVideoFrame frame = clip->GetFrame(n, env);
            std::printf("frame %d: %08x\n", n, Checksum(frame.get()));
        } catch (const AvisynthError& error) {
            std::printf("frame %d: AvisynthError: %s\n", n, error.msg);
            return 1;
        }
    }
    std::printf("%d frames\n", frames);
    return 0;
}

struct Options {
    int interface_version = 3;
    int prefetch = 0;
    const char* counted_plugin = nullptr;
    const char* avisynth = nullptr;
    const char* script = nullptr;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "--interface") == 0) {
            o.interface_version = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--prefetch") == 0) {
            o.prefetch = std::atoi(argv[i + 1]);
            if (o.prefetch < 1) return false;
        } else if (std::strcmp(argv[i], "--count-open-files") == 0) {
            o.counted_plugin = argv[i + 1];
        } else {
            return false;
        }
    }
    if (argc - i != 2) return false;
    o.avisynth = argv[i];
    o.script = argv[i + 1];
    return true;
}

// Imports the script and requests its clip's frames.
int Run(IScriptEnvironment* env, const Options& o) {
    try {
        const AVSValue path(o.script);
        AVSValue result = env->Invoke("Import", AVSValue(&path, 1));
        if (!result.IsClip()) {
            std::printf("the script's value is of type '%c', not a clip\n", result.Type());
            return 1;
        }
        if (o.prefetch > 0) {
            const AVSValue args[2] = {result, AVSValue(o.prefetch)};
            result = env->Invoke("Prefetch", AVSValue(args, 2));
        }
        const PClip clip = result.AsClip();
        const VideoInfo& vi = clip->GetVideoInfo();
        std::printf("clip: %dx%d, %d frames, pixel type 0x%08x\n", vi.width, vi.height, vi.num_frames,
                    static_cast<unsigned>(vi.pixel_type));
        return RequestFrames(clip, env);
    } catch (const AvisynthError& error) {
        std::printf("AvisynthError: %s\n", error.msg);
    } catch (const IScriptEnvironment::NotFound&) {
        std::printf("NotFound\n");
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ReportFault);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::printf("usage: avisynth_host [--interface N] [--prefetch N] [--count-open-files PLUGIN.dll] "
                    "AVISYNTH.dll SCRIPT.avs\n");
        return 2;
    }
    // Its own folder first for the DLLs it needs (devil.dll).
    const HMODULE avisynth = LoadLibraryExA(options.avisynth, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!avisynth) {
        std::printf("cannot load %s (error %lu)\n", options.avisynth, GetLastError());
        return 2;
    }
    ReplaceExceptHandler3(avisynth);
    // Loaded here first, the plugin is the module the script's LoadPlugin finds.
    if (options.counted_plugin) {
        const HMODULE plugin = LoadLibraryA(options.counted_plugin);
        if (!plugin || !CountOpenFiles(plugin)) {
            std::printf("cannot count the files %s opens\n", options.counted_plugin);
            return 2;
        }
    }
    typedef IScriptEnvironment*(__stdcall * CreateScriptEnvironmentFunc)(int version);
    const auto create =
        reinterpret_cast<CreateScriptEnvironmentFunc>(GetProcAddress(avisynth, "CreateScriptEnvironment"));
    IScriptEnvironment* env = create ? create(options.interface_version) : nullptr;
    if (!env) {
        std::printf("%s made no script environment for interface version %d\n", options.avisynth,
                    options.interface_version);
        return 2;
    }
    const int status = Run(env, options);
    if (options.counted_plugin) std::printf("at most %d files open at once\n", MostOpenFilesAtOnce());
    std::fflush(nullptr);
    // The environment lets go of every clip it holds, the plugins' among them.
    delete env;
    return status;
}

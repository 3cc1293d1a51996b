// A small program that uses the real AviSynth 2.60 (avisynth.dll, 32-bit,
// under Wine) as a video program does: it makes a script environment,
// imports a script, and asks the script's clip for every frame, in order.
//
//   avisynth_host.exe AVISYNTH.dll SCRIPT.avs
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
#include <cstdio>
#include <cstring>
#include <windows.h>

#include "interface/host_interface25.h"
#include "tests/hosts/avisynth26/except_handler3.h"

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

// Imports the script and requests its clip's frames.
int Run(IScriptEnvironment* env, const char* script) {
    try {
        const AVSValue path(script);
        const AVSValue result = env->Invoke("Import", AVSValue(&path, 1));
        if (!result.IsClip()) {
            std::printf("the script's value is of type '%c', not a clip\n", result.Type());
            return 1;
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
    if (argc != 3) {
        std::printf("usage: avisynth_host AVISYNTH.dll SCRIPT.avs\n");
        return 2;
    }
    // Its own folder first for the DLLs it needs (devil.dll).
    const HMODULE avisynth = LoadLibraryExA(argv[1], nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!avisynth) {
        std::printf("cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    if (!ReplaceExceptHandler3(avisynth)) {
        std::printf("%s imports no msvcrt.dll!_except_handler3 to replace\n", argv[1]);
        return 2;
    }
    typedef IScriptEnvironment*(__stdcall * CreateScriptEnvironmentFunc)(int version);
    const auto create =
        reinterpret_cast<CreateScriptEnvironmentFunc>(GetProcAddress(avisynth, "CreateScriptEnvironment"));
    IScriptEnvironment* env = create ? create(3) : nullptr;  // interface 2.5
    if (!env) {
        std::printf("%s made no script environment for interface 2.5\n", argv[1]);
        return 2;
    }
    const int status = Run(env, argv[2]);
    std::fflush(nullptr);
    // The environment lets go of every clip it holds, the plugins' among them.
    delete env;
    return status;
}

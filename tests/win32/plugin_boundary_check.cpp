// The plugin DLL driven by the host core across the module boundary, under
// Wine: script errors raised in the host (ThrowError, a failing source) must
// unwind the plugin's frames, release what they hold, and reach the host as
// the ScriptError they are; the log must get CR LF from the text-mode stream.
//
//   plugin_boundary_check.exe PLUGIN.dll     (run in an empty scratch folder)
//
// Plain program, no test framework: prints every failed check, exits 1 if any.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/environment.h"
#include "host/frame_buffer.h"
#include "host/memory_clip.h"
#include "host/script_error.h"

namespace {

int failures = 0;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

template <typename T>
void CheckEqual(const T& actual, const T& expected, const std::string& what) {
    if (!(actual == expected)) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string Quoted(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        char hex[8];
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c < 32 || c > 126) { std::snprintf(hex, sizeof hex, "\\x%02x", c); out += hex; }
        else out += static_cast<char>(c);
    }
    return out + "\"";
}

bool FileExists(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

std::string ReadBytes(const char* path) {
    std::string bytes;
    FILE* f = std::fopen(path, "rb");
    if (!f) return bytes;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, got);
    std::fclose(f);
    return bytes;
}

VideoInfo Info(int pixel_type, int width, int height) {
    VideoInfo vi;
    vi.width = width;
    vi.height = height;
    vi.fps_numerator = 30000;
    vi.fps_denominator = 1001;
    vi.pixel_type = pixel_type;
    return vi;
}

// YUY2 frame lines alternating 255 (even lines) and 0; chroma and padding junk.
HostFrame* AlternatingFrame(int row_size, int height) {
    HostFrame* frame = HostFrame::Create(row_size, height, 64, true);
    for (int line = 0; line < height; ++line) {
        uint8_t* p = frame->GetWritePtr() + static_cast<ptrdiff_t>(line) * frame->GetPitch();
        for (int x = 0; x < row_size; ++x) p[x] = x % 2 ? static_cast<uint8_t>(37 * x + line) : line % 2 ? 0 : 255;
    }
    return frame;
}

MemoryClip* ClipOf(int pixel_type, int row_size, int height, int frames) {
    MemoryClip* clip = new MemoryClip(Info(pixel_type, row_size / 2, height));
    for (int i = 0; i < frames; ++i) clip->AddFrame(AlternatingFrame(row_size, height));
    return clip;
}

std::string ErrorOf(void (*action)(Environment&, const PClip&), Environment& env, const PClip& clip) {
    try {
        action(env, clip);
    } catch (const ScriptError& e) {
        return e.what();
    } catch (...) {
        return "<an exception that is no ScriptError>";
    }
    return "<no error>";
}

PClip Vantrice(Environment& env, const PClip& clip, const std::vector<NamedArgument>& named = {}) {
    return env.Invoke("vantrice", {AVSValue(clip)}, named).AsClip();
}

const char kYuy2Message[] = "vantrice: YUY2 data only (no RGB); use ConvertToYUY2";
const char kFramesMessage[] = "vantrice: more than 2 frames are required";
const char kWidthMessage[] = "vantrice: width must be a multiple of 2; use Crop";
const char kHeightMessage[] = "vantrice: height must be a multiple of 2; use Crop";

void CheckRegistration(Environment& env) {
    const RegisteredFunction* f = env.FindFunction("vantrice");
    Check(f != nullptr, "the plugin registers vantrice");
    if (!f) return;
    CheckEqual(f->params_text, std::string("c[param1]s[param2]i[param3]i"), "parameter string");
    Check(f->user_data == nullptr, "user data is null");
}

// Refused at construction: the error crosses Create_CombMeter and the
// half-built filter, and the input clip ends with the references it had.
void CheckConstructionRefusals(Environment& env) {
    struct Case {
        int pixel_type;
        int frames;
        const char* message;
    } cases[] = {
        {VideoInfo::CS_BGR32, 3, kYuy2Message},
        {VideoInfo::CS_YUY2, 1, kFramesMessage},
        {VideoInfo::CS_BGR32, 1, kYuy2Message},
        {VideoInfo::CS_YV12, 0, kYuy2Message},
    };
    for (const Case& c : cases) {
        const int clips_before = MemoryClip::LiveCount();
        {
            PClip clip(ClipOf(c.pixel_type, 64, 16, c.frames));
            const std::string error = ErrorOf([](Environment& e, const PClip& p) { Vantrice(e, p); }, env, clip);
            CheckEqual(error, std::string(c.message), "construction refusal: " + error);
            CheckEqual(clip->RefCount(), 1, "a refused clip keeps only its own reference");
        }
        CheckEqual(MemoryClip::LiveCount(), clips_before, "a refused clip is freed with its last reference");
    }
}

// Refused at a request: frame n is fetched, frame n+1 never; the reference to
// frame n is released as the error passes through the plugin.
void CheckRequestRefusals(Environment& env) {
    struct Case {
        int row_size;
        int height;
        const char* message;
    } cases[] = {
        {718, 20, kWidthMessage},
        {720, 21, kHeightMessage},
        {718, 21, kWidthMessage},
    };
    for (const Case& c : cases) {
        const int frames_before = HostFrame::LiveCount();
        {
            MemoryClip* source = ClipOf(VideoInfo::CS_YUY2, c.row_size, c.height, 3);
            PClip input(source);
            PClip meter = Vantrice(env, input, {{"param1", AVSValue("refused.txt")}});
            const std::string error =
                ErrorOf([](Environment& e, const PClip& p) { p->GetFrame(0, &e); }, env, meter);
            CheckEqual(error, std::string(c.message), "request refusal: " + error);
            CheckEqual(source->FrameRequests(), std::vector<int>{0}, "a refused request fetched frame 0 only");
            Check(!FileExists("refused.txt"), "a refused request opens no log");
        }
        CheckEqual(HostFrame::LiveCount(), frames_before, "no frame outlives a refused request");
    }
}

// An error of the source while it delivers frame n+1 passes through the
// plugin unchanged, with frame n released on the way.
void CheckSourceErrorPassesThrough(Environment& env) {
    const int frames_before = HostFrame::LiveCount();
    {
        MemoryClip* source = ClipOf(VideoInfo::CS_YUY2, 64, 20, 3);
        source->FailOnFrame(1, "source: frame 1 is unreadable");
        PClip input(source);
        PClip meter = Vantrice(env, input, {{"param1", AVSValue("source_error.txt")}});
        const std::string error = ErrorOf([](Environment& e, const PClip& p) { p->GetFrame(0, &e); }, env, meter);
        CheckEqual(error, std::string("source: frame 1 is unreadable"), "source error passes through: " + error);
        CheckEqual(source->FrameRequests(), (std::vector<int>{0, 1}), "frames 0 and 1 were asked for");
        Check(!FileExists("source_error.txt"), "no line for a request that failed");
    }
    CheckEqual(HostFrame::LiveCount(), frames_before, "no frame outlives a failed request");
}

// Frame lines alternating 255 and 0 in both frames: every weave of a 255
// field with a 0 field scores 123781 at height 480, every weave of two
// equal fields 0. Columns 6 to 9 pair equal fields.
void CheckLogBytes(Environment& env) {
    const int clips_before = MemoryClip::LiveCount();
    const int frames_before = HostFrame::LiveCount();
    {
        MemoryClip* source = ClipOf(VideoInfo::CS_YUY2, 40, 480, 3);
        PClip input(source);
        PClip all = Vantrice(env, input, {{"param1", AVSValue("all.txt")}, {"param3", AVSValue(10)}});
        PClip one = Vantrice(env, input, {{"param1", AVSValue("one.txt")}, {"param3", AVSValue(3)}});
        PClip none = Vantrice(env, input, {{"param1", AVSValue("none.txt")}, {"param3", AVSValue(11)}});
        CheckEqual(input->RefCount(), 4, "three filters, one reference each");
        CheckEqual(all->GetVideoInfo().num_frames, 2, "one frame shorter");

        PVideoFrame f0 = all->GetFrame(0, &env);
        Check(f0.get() == source->GetFrame(0, &env).get(), "frame 0 is the source's own frame");
        all->GetFrame(1, &env);
        one->GetFrame(1, &env);
        none->GetFrame(0, &env);

        const std::string ten = "   123781   123781   123781   123781   123781   123781        0        0        0        0";
        const std::string expected_all = "     0" + ten + "\r\n" + "     1" + ten + "\r\n";
        const std::string got_all = ReadBytes("all.txt");
        CheckEqual(got_all, expected_all, "selector 10 log bytes: " + Quoted(got_all));
        const std::string got_one = ReadBytes("one.txt");
        CheckEqual(got_one, std::string("     1   123781\r\n"), "selector 3 log bytes: " + Quoted(got_one));
        Check(FileExists("none.txt"), "selector 11 creates the log");
        CheckEqual(ReadBytes("none.txt"), std::string(), "selector 11 writes nothing");
    }
    CheckEqual(MemoryClip::LiveCount(), clips_before, "no clip outlives its filters");
    CheckEqual(HostFrame::LiveCount(), frames_before, "no frame outlives the requests");
}

// A log that cannot be opened: no error, frame 0 returned.
void CheckUnwritableLog(Environment& env) {
    MemoryClip* source = ClipOf(VideoInfo::CS_YUY2, 40, 20, 2);
    PClip input(source);
    PClip meter = Vantrice(env, input, {{"param1", AVSValue("missing_folder\\log.txt")}});
    std::string error = "<no error>";
    PVideoFrame frame;
    try {
        frame = meter->GetFrame(0, &env);
    } catch (const ScriptError& e) {
        error = e.what();
    }
    CheckEqual(error, std::string("<no error>"), "an unwritable log raises nothing");
    Check(frame.get() == source->GetFrame(0, &env).get(), "an unwritable log still returns frame 0");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plugin_boundary_check PLUGIN.dll\n");
        return 2;
    }
    try {
        Environment env;
        env.LoadPlugin(argv[1]);
        CheckRegistration(env);
        CheckConstructionRefusals(env);
        CheckRequestRefusals(env);
        CheckSourceErrorPassesThrough(env);
        CheckLogBytes(env);
        CheckUnwritableLog(env);
    } catch (const std::exception& e) {
        std::printf("FAILED: unexpected error: %s\n", e.what());
        ++failures;
    }
    std::printf("%s\n", failures ? "plugin boundary: FAILED" : "plugin boundary: ok");
    return failures ? 1 : 0;
}

// A model of the 32-bit frame server, built with its C++ ABI, that loads
// vantrice.dll under Wine and uses every object as the frame server does:
// its own environment (all 20 slots) and source clip, frames that are
// windows at a non-zero offset into their buffers with junk in the padding,
// the source's VideoInfo at the very end of a readable page, calls made with
// the stack aligned to 4 bytes only, errors thrown as C++ exceptions from
// ThrowError, reference counts checked after every call.
//
//   frame_server_model.exe PLUGIN.dll checks
//       the registration, construction, pass-through, messages, errors and
//       clean-up checks on clips made here
//   frame_server_model.exe PLUGIN.dll run CLIP.y4m [param1=S] [param2=N] [param3=N]
//       every frame of a 4:2:2 Y4M clip, presented as YUY2, through vantrice
//       with those arguments (a value "i:5", "f:1.5" or "s:text" gives
//       another kind than the parameter's own); the log is the plugin's
//
// Prints every failed check as "FAILED: ..."; exits 1 if there was one.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <windows.h>

#include "tests/win32/model/frame_server_layout.h"

namespace {

int failures = 0;

void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::printf("FAILED: ");
    std::vprintf(format, args);
    std::printf("\n");
    va_end(args);
    std::fflush(nullptr);  // kept if the plugin wrecks the process later
    ++failures;
}

void Section(const char* name) {
    std::printf("%s\n", name);
    std::fflush(nullptr);
}

#define CHECK(condition, ...) \
    do {                      \
        if (!(condition)) Fail(__VA_ARGS__); \
    } while (0)

LONG WINAPI ReportFault(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    std::printf("FAILED: exception 0x%08lx at %p", record->ExceptionCode, record->ExceptionAddress);
    if (record->ExceptionCode == 0xE06D7363u) std::printf(" (a C++ exception nobody caught)");
    if (record->ExceptionCode == 0xC0000005u && record->NumberParameters >= 2)
        std::printf(" (%s address %p)", record->ExceptionInformation[0] ? "writing" : "reading",
                    reinterpret_cast<void*>(record->ExceptionInformation[1]));
    std::printf("\n");
    std::fflush(nullptr);
    ExitProcess(1);
}

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

size_t PageSize() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
}

// Memory whose last byte is followed by an unreadable page.
uint8_t* AllocateBeforeGuard(size_t size, void** base) {
    const size_t page = PageSize();
    const size_t body = (size + page - 1) / page * page;
    uint8_t* memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, body + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!memory) {
        std::printf("FAILED: out of memory\n");
        ExitProcess(1);
    }
    DWORD old;
    VirtualProtect(memory + body, page, PAGE_NOACCESS, &old);
    *base = memory;
    return memory + body - size;
}

uint32_t junk_state = 12345;
uint8_t Junk() {
    junk_state = junk_state * 1103515245u + 12345u;
    return static_cast<uint8_t>(junk_state >> 16);
}

// ---- calls into the plugin ----

unsigned call_count = 0;

// Each function of the plugin is entered in turn at each of the four
// alignments a 4-byte-aligned caller can leave.
struct EntryPoint {
    const void* function;
    const char* what;
    unsigned calls;
};
EntryPoint entry_points[16];
int entry_point_count = 0;

uint32_t NextSkew(const void* function, const char* what) {
    for (int i = 0; i < entry_point_count; ++i)
        if (entry_points[i].function == function) return (entry_points[i].calls++ % 4) * 4;
    if (entry_point_count < 16) entry_points[entry_point_count++] = EntryPoint{function, what, 1};
    return 0;
}

// Calls with the function's next stack alignment, and checks the bytes the
// callee popped against its calling convention.
uint32_t Call(const char* what, const void* function, uint32_t ecx, std::initializer_list<uint32_t> words,
              uint32_t popped) {
    uint32_t argument_words[8] = {};
    uint32_t count = 0;
    for (uint32_t word : words) argument_words[count++] = word;
    PluginCall call{function, ecx, argument_words, count, NextSkew(function, what), 0, 0, 0, 0};
    ++call_count;
    CallPlugin(&call);
    CHECK(call.esp_after - call.esp_at_call == popped, "%s popped %u bytes of arguments, not %u", what,
          call.esp_after - call.esp_at_call, popped);
    return call.eax;
}

const void* SlotOf(const void* object, int slot) { return static_cast<const ClipHeader*>(object)->vtable[slot]; }
int& RefcntOf(void* clip) { return static_cast<ClipHeader*>(clip)->refcnt; }

// ---- the environment ----

struct Environment {
    void* const* vtable;
    int add_function_calls = 0;
    const char* name = nullptr;
    const char* params = nullptr;
    const void* apply = nullptr;
    void* user_data = reinterpret_cast<void*>(1);
    char messages[8][160] = {};  // small: no frame may pass 4 KB (no __chkstk here)
    int message_count = 0;
};

void __stdcall EnvAddFunction(Environment* env, const char* name, const char* params, const void* apply,
                              void* user_data) {
    ++env->add_function_calls;
    env->name = name;
    env->params = params;
    env->apply = apply;
    env->user_data = user_data;
}

[[noreturn]] void __cdecl EnvThrowError(Environment* env, const char* format, ...) {
    char* message = env->messages[env->message_count++ % 8];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof env->messages[0], format, args);
    va_end(args);
    throw AvisynthError{message};
}

// Any other slot: the plugin has no business there, so a call means its
// idea of the slot order is wrong.
template <int slot>
void __cdecl EnvUnexpected() {
    static const char* const names[kEnvSlots] = {
        "the destructor", "GetCPUFlags", "SaveString", "Sprintf", "VSprintf", "ThrowError", "AddFunction",
        "FunctionExists", "Invoke", "GetVar", "SetVar", "SetGlobalVar", "PushContext", "PopContext",
        "NewVideoFrame", "MakeWritable", "BitBlt", "AtExit", "CheckVersion", "Subframe"};
    std::printf("FAILED: the plugin called environment slot %d (%s)\n", slot, names[slot]);
    std::fflush(nullptr);
    ExitProcess(1);
}

void* const environment_vtable[kEnvSlots] = {
    reinterpret_cast<void*>(&EnvUnexpected<0>),  reinterpret_cast<void*>(&EnvUnexpected<1>),
    reinterpret_cast<void*>(&EnvUnexpected<2>),  reinterpret_cast<void*>(&EnvUnexpected<3>),
    reinterpret_cast<void*>(&EnvUnexpected<4>),  reinterpret_cast<void*>(&EnvThrowError),
    reinterpret_cast<void*>(&EnvAddFunction),    reinterpret_cast<void*>(&EnvUnexpected<7>),
    reinterpret_cast<void*>(&EnvUnexpected<8>),  reinterpret_cast<void*>(&EnvUnexpected<9>),
    reinterpret_cast<void*>(&EnvUnexpected<10>), reinterpret_cast<void*>(&EnvUnexpected<11>),
    reinterpret_cast<void*>(&EnvUnexpected<12>), reinterpret_cast<void*>(&EnvUnexpected<13>),
    reinterpret_cast<void*>(&EnvUnexpected<14>), reinterpret_cast<void*>(&EnvUnexpected<15>),
    reinterpret_cast<void*>(&EnvUnexpected<16>), reinterpret_cast<void*>(&EnvUnexpected<17>),
    reinterpret_cast<void*>(&EnvUnexpected<18>), reinterpret_cast<void*>(&EnvUnexpected<19>),
};

// ---- frames ----

// A frame the source handed out, with what it looked like then.
struct Issued {
    int n;
    VideoFrame* frame;
    VideoFrameBuffer* vfb;
    void* base;
    uint32_t checksum;
};

uint32_t Checksum(const VideoFrameBuffer* vfb) {
    uint32_t sum = 2166136261u;
    for (int i = 0; i < vfb->data_size; ++i) sum = (sum ^ vfb->data[i]) * 16777619u;
    return sum;
}

// The inline rule of PVideoFrame's destructor.
void DropFrame(VideoFrame* frame) {
    if (!frame) return;
    if (frame->refcount == 1) --frame->vfb->refcount;
    --frame->refcount;
}

// ---- the source clip ----

struct Source {
    ClipHeader header;
    VideoInfo* vi;  // at the end of a readable page
    void* vi_base;
    const uint8_t* pixels;  // frames of height lines of vi->width * 2 bytes
    int row_size;           // of the frames it makes, normally vi->width * 2
    int height;
    int pitch;
    int odd_height_frame = -1;  // this frame one line shorter
    int failing_frame = -1;     // asking for it raises source_failure
    int requests[8];
    int request_count = 0;
    Issued issued[8];
    int issued_count = 0;
    int parity_n = 0;
    void* audio_buf = nullptr;
    int audio_start = 0, audio_count = 0;
    void* audio_env = nullptr;
    int destructions = 0;
    unsigned destruction_flags = 0;
};

const char source_failure[] = "Source: cannot decode the frame";
int sequence = 0;

int __stdcall SourceGetVersion(Source*) { return 1; }

VideoFrame** __stdcall SourceGetFrame(Source* source, VideoFrame** result, int n, Environment*) {
    if (source->request_count < 8) source->requests[source->request_count] = n;
    ++source->request_count;
    if (n == source->failing_frame) throw AvisynthError{source_failure};
    if (source->issued_count == 8) {
        Fail("the source was asked for more than 8 frames in one request");
        throw AvisynthError{source_failure};
    }
    const int frames = source->vi->num_frames;
    const int k = n < 0 ? 0 : n >= frames ? frames - 1 : n;
    const int height = n == source->odd_height_frame ? source->height - 1 : source->height;
    // A window at an offset that differs from frame to frame; junk before it
    // and in every line's padding.
    const int offset = 16 + 4 * (k % 5) + 64 * (k % 2);
    const int data_size = offset + source->pitch * height;
    Issued& issued = source->issued[source->issued_count++];
    auto* vfb = static_cast<VideoFrameBuffer*>(std::malloc(sizeof(VideoFrameBuffer)));
    auto* frame = static_cast<VideoFrame*>(std::malloc(sizeof(VideoFrame)));
    uint8_t* data = AllocateBeforeGuard(data_size, &issued.base);
    for (int i = 0; i < data_size; ++i) data[i] = Junk();
    const size_t frame_bytes = static_cast<size_t>(source->row_size) * source->height;
    for (int y = 0; y < height; ++y)
        std::memcpy(data + offset + y * source->pitch, source->pixels + k * frame_bytes + y * source->row_size,
                    source->row_size);
    *vfb = VideoFrameBuffer{data, data_size, ++sequence, 1};
    *frame = VideoFrame{0, vfb, offset, source->pitch, source->row_size, height};
    issued = Issued{n, frame, vfb, issued.base, Checksum(vfb)};
    ++frame->refcount;
    *result = frame;
    return result;
}

bool __stdcall SourceGetParity(Source* source, int n) {
    source->parity_n = n;
    return n % 3 == 1;
}

void __stdcall SourceGetAudio(Source* source, void* buf, int start, int count, Environment* env) {
    source->audio_buf = buf;
    source->audio_start = start;
    source->audio_count = count;
    source->audio_env = env;
}

const VideoInfo* __stdcall SourceGetVideoInfo(Source* source) { return source->vi; }

// The scalar deleting destructor: the model keeps the object to look at it.
Source* __thiscall SourceDestructor(Source* source, unsigned flags) {
    ++source->destructions;
    source->destruction_flags = flags;
    return source;
}

void* const source_vtable[kClipSlots] = {
    reinterpret_cast<void*>(&SourceGetVersion),   reinterpret_cast<void*>(&SourceGetFrame),
    reinterpret_cast<void*>(&SourceGetParity),    reinterpret_cast<void*>(&SourceGetAudio),
    reinterpret_cast<void*>(&SourceGetVideoInfo), reinterpret_cast<void*>(&SourceDestructor),
};

// A source over frames of the given geometry. pixels: frames * height lines
// of width * 2 bytes, or null for random pictures.
Source* MakeSource(int width, int height, int frames, unsigned char pixel_type, const uint8_t* pixels) {
    auto* source = new Source();
    source->header = ClipHeader{source_vtable, 0};
    source->vi = reinterpret_cast<VideoInfo*>(AllocateBeforeGuard(sizeof(VideoInfo), &source->vi_base));
    *source->vi = VideoInfo{width, height, 30000, 1001, frames, pixel_type, true, 48000, 123457, true, true};
    source->row_size = width * 2;
    source->height = height;
    source->pitch = (source->row_size + 63) / 64 * 64 + 32;
    if (!pixels) {
        const size_t size = static_cast<size_t>(source->row_size) * height * (frames > 0 ? frames : 1);
        auto* made = new uint8_t[size];
        for (size_t i = 0; i < size; ++i) made[i] = Junk();
        pixels = made;
    }
    source->pixels = pixels;
    return source;
}

// Frames handed out in the request just made: all released but the one
// returned, none changed. Frees them.
void CheckAndFreeIssued(Source* source, const VideoFrame* returned, const char* what) {
    for (int i = 0; i < source->issued_count; ++i) {
        Issued& issued = source->issued[i];
        const int want = issued.frame == returned ? 1 : 0;
        CHECK(issued.frame->refcount == want && issued.vfb->refcount == want,
              "%s: frame %d left with refcount %d (buffer %ld), wanted %d", what, issued.n,
              issued.frame->refcount, issued.vfb->refcount, want);
        CHECK(Checksum(issued.vfb) == issued.checksum, "%s: frame %d was written to", what, issued.n);
    }
    for (int i = 0; i < source->issued_count; ++i) {
        Issued& issued = source->issued[i];
        if (issued.frame == returned) DropFrame(issued.frame);
        VirtualFree(issued.base, 0, MEM_RELEASE);
        std::free(issued.frame);
        std::free(issued.vfb);
    }
    source->issued_count = 0;
    source->request_count = 0;
}

bool RequestsWere(const Source* source, std::initializer_list<int> wanted) {
    if (source->request_count != static_cast<int>(wanted.size())) return false;
    int i = 0;
    for (int n : wanted)
        if (source->requests[i++] != n) return false;
    return true;
}

// ---- the plugin ----

struct Plugin {
    HMODULE module = nullptr;
    const void* init = nullptr;
};

Plugin Load(const char* path) {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    Plugin plugin;
    plugin.module = LoadLibraryA(path);
    if (!plugin.module) {
        std::printf("FAILED: cannot load %s (error %lu)\n", path, GetLastError());
        std::exit(1);
    }
    plugin.init = reinterpret_cast<const void*>(GetProcAddress(plugin.module, "_AvisynthPluginInit@4"));
    if (!plugin.init) {
        std::printf("FAILED: %s has no _AvisynthPluginInit@4\n", path);
        std::exit(1);
    }
    return plugin;
}

// AvisynthPluginInit on a fresh environment: one AddFunction, as the
// frame server expects it.
void Register(const Plugin& plugin, Environment& env) {
    const uint32_t result = Call("AvisynthPluginInit", plugin.init, 0, {Word(&env)}, 4);
    CHECK(result == 0, "AvisynthPluginInit returned %p, not null", reinterpret_cast<void*>(result));
    CHECK(env.add_function_calls == 1, "AvisynthPluginInit called AddFunction %d times", env.add_function_calls);
    if (env.add_function_calls != 1) std::exit(1);
    CHECK(env.name && std::strcmp(env.name, "vantrice") == 0, "registered as \"%s\"", env.name ? env.name : "(null)");
    CHECK(env.params && std::strcmp(env.params, "c[param1]s[param2]i[param3]i") == 0, "parameters \"%s\"",
          env.params ? env.params : "(null)");
    CHECK(env.user_data == nullptr, "user data %p, not null", env.user_data);
}

// The script's arguments: the clip, then three optional values.
struct Arguments {
    Value values[4] = {{'v', 0, 0}, {'v', 0, 0}, {'v', 0, 0}, {'v', 0, 0}};
    short size = 4;
};

Value Text(const char* text) { return Value{'s', 0, Word(text)}; }
Value Int(int value) { return Value{'i', 0, static_cast<uint32_t>(value)}; }
Value Float(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return Value{'f', 0, word};
}

// Create_CombMeter as the frame server calls it: the argument array by
// value (8 bytes on the stack), the result through a hidden pointer. While
// the call runs the array's clip value holds one reference to the source.
// Returns the new filter, or null when construction raised an error (its
// message in *error).
void* Construct(Environment& env, Source* source, Arguments arguments, const char** error) {
    arguments.values[0] = Value{'c', 0, Word(source)};
    ++source->header.refcnt;
    const int refs_before = source->header.refcnt;
    const Value array{'a', arguments.size, Word(arguments.values)};
    uint32_t array_words[2];
    std::memcpy(array_words, &array, 8);
    Value result{'v', 0, 0};
    void* filter = nullptr;
    *error = nullptr;
    try {
        const uint32_t eax = Call("Create_CombMeter", env.apply, 0,
                                  {Word(&result), array_words[0], array_words[1], 0, Word(&env)}, 0);
        CHECK(eax == Word(&result), "Create_CombMeter returned %p in EAX, not the result's address",
              reinterpret_cast<void*>(eax));
        CHECK(result.type == 'c', "Create_CombMeter returned a value of type '%c', not a clip", result.type);
        filter = reinterpret_cast<void*>(static_cast<uintptr_t>(result.word));
        CHECK(RefcntOf(filter) == 1, "the new filter has %d references, not 1", RefcntOf(filter));
        CHECK(source->header.refcnt == refs_before + 1, "the filter holds %d references to its input, not 1",
              source->header.refcnt - refs_before);
    } catch (const AvisynthError& e) {
        *error = e.msg;
        CHECK(source->header.refcnt == refs_before, "a refused construction left %d references to the input",
              source->header.refcnt - refs_before);
    }
    --source->header.refcnt;  // the array's clip value
    return filter;
}

// Drops the last reference to the filter as PClip's inline code does: its
// deleting destructor with flags 1 (thiscall), which must hand the object
// back and release the input.
void Destroy(void* filter, Source* source) {
    const int source_refs = source->header.refcnt;
    CHECK(RefcntOf(filter) == 1, "the filter has %d references before the last is dropped", RefcntOf(filter));
    if (--RefcntOf(filter) != 0) return;
    const uint32_t eax = Call("the filter's destructor", SlotOf(filter, kClipDestructor), Word(filter), {1u}, 4);
    CHECK(eax == Word(filter), "the deleting destructor returned %p, not the object", reinterpret_cast<void*>(eax));
    CHECK(source->header.refcnt == source_refs - 1, "the destroyed filter left %d references to its input",
          source->header.refcnt - (source_refs - 1));
}

// One frame request on the filter, checked: frame n comes back as the very
// object the source made, after frames n and n+1 were asked for; only the
// returned reference is left; nothing was written to.
bool Request(void* filter, Environment& env, Source* source, int n) {
    const int filter_refs = RefcntOf(filter), source_refs = source->header.refcnt;
    VideoFrame* result = nullptr;
    const uint32_t eax = Call("GetFrame", SlotOf(filter, kGetFrame), 0, {Word(filter), Word(&result),
                                                                         static_cast<uint32_t>(n), Word(&env)}, 16);
    CHECK(eax == Word(&result), "GetFrame(%d) returned %p in EAX, not the result's address", n,
          reinterpret_cast<void*>(eax));
    CHECK(RequestsWere(source, {n, n + 1}), "GetFrame(%d): the source was not asked for %d, then %d", n, n, n + 1);
    const bool very_object = source->issued_count > 0 && result == source->issued[0].frame;
    CHECK(very_object, "GetFrame(%d) did not return the source's frame %d itself", n, n);
    CheckAndFreeIssued(source, result, "GetFrame");
    CHECK(RefcntOf(filter) == filter_refs && source->header.refcnt == source_refs,
          "GetFrame(%d) changed the clips' reference counts", n);
    return very_object;
}

// A request that must fail with the message given: it reaches the model's
// catch unchanged, after exactly the frames named were asked for, and no
// frame stays referenced.
void RequestFails(void* filter, Environment& env, Source* source, int n, const char* message,
                  std::initializer_list<int> asked, const char* what) {
    const int filter_refs = RefcntOf(filter), source_refs = source->header.refcnt;
    VideoFrame* result = nullptr;
    try {
        Call("GetFrame", SlotOf(filter, kGetFrame), 0,
             {Word(filter), Word(&result), static_cast<uint32_t>(n), Word(&env)}, 16);
        Fail("%s: GetFrame(%d) raised no error", what, n);
    } catch (const AvisynthError& e) {
        CHECK(std::strcmp(e.msg, message) == 0, "%s: the error reached the host as \"%s\"", what, e.msg);
        if (message == source_failure)
            CHECK(e.msg == source_failure, "%s: the source's error was replaced by a copy", what);
    }
    CHECK(RequestsWere(source, asked), "%s: the source was asked for %d frames, not as expected", what,
          source->request_count);
    // The result was never made: what the callee left in its storage
    // before the error does not count.
    CheckAndFreeIssued(source, nullptr, what);
    CHECK(RefcntOf(filter) == filter_refs && source->header.refcnt == source_refs,
          "%s: the clips' reference counts changed", what);
}

long FileSize(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// ---- checks ----

const char kYuy2Only[] = "vantrice: YUY2 data only (no RGB); use ConvertToYUY2";
const char kTwoFrames[] = "vantrice: more than 2 frames are required";
const char kWidth[] = "vantrice: width must be a multiple of 2; use Crop";
const char kHeight[] = "vantrice: height must be a multiple of 2; use Crop";

void CheckRegistration(const Plugin& plugin) {
    for (int alignment = 0; alignment < 4; ++alignment) {
        Environment env{environment_vtable};
        Register(plugin, env);
    }
}

// Arguments as the script gave them: their effect shows in the log's name
// and line length (15 characters and CR LF for one score, 96 for ten).
void CheckArguments(Environment& env) {
    struct Case {
        const char* what;
        Arguments arguments;
        const char* log;
        long line_bytes;  // 0: no log anywhere
    };
    Arguments defaults, every, empty_path, wrong_kinds, short_array;
    every.values[1] = Text("every.txt");
    every.values[2] = Int(3);
    every.values[3] = Int(10);
    empty_path.values[1] = Text("");
    empty_path.values[3] = Int(10);
    wrong_kinds.values[1] = Int(7);
    wrong_kinds.values[2] = Text("3");
    wrong_kinds.values[3] = Float(10.0f);
    short_array.size = 1;
    short_array.values[1] = Text("ignored.txt");
    const Case cases[] = {
        {"defaults", defaults, "vantrice.txt", 17},
        {"every parameter", every, "every.txt", 98},
        {"an empty path", empty_path, "", 0},
        {"values of other kinds", wrong_kinds, "vantrice.txt", 17},
        {"a short argument array", short_array, "vantrice.txt", 17},
    };
    for (const Case& c : cases) {
        std::remove("vantrice.txt");
        std::remove("every.txt");
        std::remove("ignored.txt");
        Source* source = MakeSource(48, 20, 4, kYuy2, nullptr);
        ++source->header.refcnt;  // the script's variable
        const char* error;
        void* filter = Construct(env, source, c.arguments, &error);
        CHECK(filter, "construction with %s raised \"%s\"", c.what, error ? error : "");
        if (!filter) continue;
        for (int n = 0; n < 3; ++n) Request(filter, env, source, n);
        if (c.line_bytes) {
            CHECK(FileSize(c.log) == 3 * c.line_bytes, "%s: %s holds %ld bytes, not %ld", c.what, c.log,
                  FileSize(c.log), 3 * c.line_bytes);
        }
        CHECK(c.line_bytes || (FileSize("vantrice.txt") < 0 && FileSize("ignored.txt") < 0), "%s: a log was written",
              c.what);
        CHECK(FileSize("ignored.txt") < 0, "%s: the path beyond the argument array was used", c.what);
        Destroy(filter, source);
        --source->header.refcnt;
    }
    std::remove("vantrice.txt");
    std::remove("every.txt");
}

// The clip seen through the filter: one frame shorter, otherwise the
// input's, and the rest of IClip forwarded with its 32-bit arguments.
void CheckPassThrough(Environment& env) {
    Source* source = MakeSource(96, 40, 6, kYuy2, nullptr);
    ++source->header.refcnt;
    Arguments arguments;
    arguments.values[1] = Text("pass.txt");
    arguments.values[3] = Int(10);
    const char* error;
    void* filter = Construct(env, source, arguments, &error);
    if (!filter) {
        Fail("construction over a YUY2 clip of 6 frames raised \"%s\"", error ? error : "");
        return;
    }
    for (int alignment = 0; alignment < 4; ++alignment) {
        const auto* vi = reinterpret_cast<const VideoInfo*>(
            Call("GetVideoInfo", SlotOf(filter, kGetVideoInfo), 0, {Word(filter)}, 4));
        VideoInfo want = *source->vi;
        want.num_frames -= 1;
        CHECK(vi->width == want.width && vi->height == want.height && vi->fps_numerator == want.fps_numerator &&
                  vi->fps_denominator == want.fps_denominator && vi->num_frames == want.num_frames &&
                  vi->pixel_type == want.pixel_type && vi->field_based == want.field_based &&
                  vi->audio_samples_per_second == want.audio_samples_per_second &&
                  vi->num_audio_samples == want.num_audio_samples && vi->stereo == want.stereo &&
                  vi->sixteen_bit == want.sixteen_bit,
              "GetVideoInfo: not the input's properties with one frame fewer");
        CHECK(Call("GetVersion", SlotOf(filter, kGetVersion), 0, {Word(filter)}, 4) == 1, "GetVersion is not 1");
    }
    const int parities[] = {0, 1, 4, -7, 0x7ffffff0};
    for (int n : parities) {
        const uint32_t eax = Call("GetParity", SlotOf(filter, kGetParity), 0, {Word(filter), static_cast<uint32_t>(n)}, 8);
        CHECK((eax & 0xff) == (n % 3 == 1 ? 1u : 0u) && source->parity_n == n, "GetParity(%d) not forwarded", n);
    }
    char buffer[16];
    const int starts[] = {0, 0x12345678, 0x7fffff00, 99};
    for (int start : starts) {
        Call("GetAudio", SlotOf(filter, kGetAudio), 0,
             {Word(filter), Word(buffer), static_cast<uint32_t>(start), 4711u, Word(&env)}, 20);
        CHECK(source->audio_buf == buffer && source->audio_start == start && source->audio_count == 4711 &&
                  source->audio_env == &env,
              "GetAudio(%p, %d, 4711) reached the input as (%p, %d, %d)", buffer, start, source->audio_buf,
              source->audio_start, source->audio_count);
    }
    std::remove("pass.txt");
    for (int n = 0; n < 5; ++n) Request(filter, env, source, n);
    CHECK(FileSize("pass.txt") == 5 * 98, "5 requests wrote %ld bytes of log, not 5 lines of 98", FileSize("pass.txt"));
    Destroy(filter, source);
    CHECK(source->header.refcnt == 1 && source->destructions == 0, "the input's references after the filter went");
    // The last reference, dropped by the filter: through the source's own
    // deleting destructor.
    arguments.values[1] = Text("pass.txt");
    filter = Construct(env, source, arguments, &error);
    --source->header.refcnt;
    if (filter) Destroy(filter, source);
    CHECK(source->destructions == 1 && source->destruction_flags == 1,
          "the filter's last release of its input: %d destructor calls, flags %u (wanted 1 call, flags 1)",
          source->destructions, source->destruction_flags);
    std::remove("pass.txt");
}

// The four messages and their order rules, and errors from the source.
void CheckErrors(Environment& env) {
    struct Refusal {
        const char* what;
        unsigned char pixel_type;
        int frames;
        const char* message;
    };
    const Refusal refusals[] = {
        {"RGB32", kBgr32, 5, kYuy2Only},
        {"RGB24 of 1 frame (the pixel type first)", kBgr24, 1, kYuy2Only},
        {"YUY2 of 1 frame", kYuy2, 1, kTwoFrames},
        {"YUY2 of no frames", kYuy2, 0, kTwoFrames},
    };
    for (const Refusal& r : refusals) {
        Source* source = MakeSource(48, 20, r.frames, r.pixel_type, nullptr);
        ++source->header.refcnt;
        const char* error;
        void* filter = Construct(env, source, Arguments{}, &error);
        CHECK(!filter && error && std::strcmp(error, r.message) == 0, "%s: construction gave \"%s\", not \"%s\"",
              r.what, error ? error : "no error", r.message);
        if (filter) Destroy(filter, source);
        CHECK(source->header.refcnt == 1 && source->destructions == 0, "%s: the input's references changed", r.what);
    }
    {
        Source* source = MakeSource(48, 20, 2, kYuy2, nullptr);
        ++source->header.refcnt;
        const char* error;
        void* filter = Construct(env, source, Arguments{}, &error);
        CHECK(filter, "a clip of 2 frames was refused: \"%s\"", error ? error : "");
        if (filter) {
            const auto* vi = reinterpret_cast<const VideoInfo*>(
                Call("GetVideoInfo", SlotOf(filter, kGetVideoInfo), 0, {Word(filter)}, 4));
            CHECK(vi->num_frames == 1, "a clip of 2 frames gave %d", vi->num_frames);
            Destroy(filter, source);
        }
    }
    struct Geometry {
        const char* what;
        int width;
        int height;
        const char* message;
    };
    const Geometry geometries[] = {
        {"width 359", 359, 40, kWidth},
        {"height 41", 96, 41, kHeight},
        {"width 359 and height 41 (the width first)", 359, 41, kWidth},
    };
    std::remove("vantrice.txt");
    for (const Geometry& g : geometries) {
        Source* source = MakeSource(g.width, g.height, 5, kYuy2, nullptr);
        ++source->header.refcnt;
        const char* error;
        void* filter = Construct(env, source, Arguments{}, &error);
        if (!filter) {
            Fail("%s: construction raised \"%s\"", g.what, error ? error : "");
            continue;
        }
        for (int n = 0; n < 4; ++n) RequestFails(filter, env, source, n, g.message, {n}, g.what);
        Destroy(filter, source);
    }
    CHECK(FileSize("vantrice.txt") <= 0, "a refused request wrote a log line");
    {
        // Frame n+1 of odd height while frame n is sound: no error.
        Source* source = MakeSource(96, 40, 5, kYuy2, nullptr);
        source->odd_height_frame = 3;
        ++source->header.refcnt;
        const char* error;
        void* filter = Construct(env, source, Arguments{}, &error);
        if (filter) {
            Request(filter, env, source, 2);
            RequestFails(filter, env, source, 3, kHeight, {3}, "frame 3 of height 39");
            Destroy(filter, source);
        }
    }
    {
        // The source fails on frame 2: as frame n, and as frame n+1.
        Source* source = MakeSource(96, 40, 5, kYuy2, nullptr);
        source->failing_frame = 2;
        ++source->header.refcnt;
        const char* error;
        void* filter = Construct(env, source, Arguments{}, &error);
        if (filter) {
            std::remove("vantrice.txt");
            RequestFails(filter, env, source, 2, source_failure, {2}, "the source failing on frame n");
            RequestFails(filter, env, source, 1, source_failure, {1, 2}, "the source failing on frame n+1");
            CHECK(FileSize("vantrice.txt") <= 0, "a failed request wrote a log line");
            Request(filter, env, source, 3);
            Destroy(filter, source);
        }
    }
    std::remove("vantrice.txt");
}

// ---- a clip from a file ----

// A 4:2:2 Y4M file as YUY2 frames (Y0 U Y1 V).
uint8_t* ReadY4m(const char* path, int* width, int* height, int* frames) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    auto* bytes = new uint8_t[size + 1];
    const long got = static_cast<long>(std::fread(bytes, 1, size, file));
    std::fclose(file);
    bytes[got] = 0;
    const char* header_end = static_cast<const char*>(std::memchr(bytes, '\n', got));
    if (got < 10 || std::memcmp(bytes, "YUV4MPEG2 ", 10) != 0 || !header_end) return nullptr;
    *width = *height = 0;
    bool c422 = false;
    for (const char* p = reinterpret_cast<const char*>(bytes) + 9; p < header_end; ++p) {
        if (*p != ' ') continue;
        if (p[1] == 'W') *width = std::atoi(p + 2);
        if (p[1] == 'H') *height = std::atoi(p + 2);
        if (p[1] == 'C') c422 = std::strncmp(p + 2, "422", 3) == 0 && (p[5] == ' ' || p[5] == '\n');
    }
    if (!c422 || *width <= 0 || *height <= 0 || *width % 2) return nullptr;
    const long luma = static_cast<long>(*width) * *height, chroma = luma / 2;
    const long frame_in = luma + 2 * chroma, frame_out = luma * 2;
    const long header = static_cast<long>(header_end - reinterpret_cast<const char*>(bytes)) + 1;
    const long frame_header = 6;  // "FRAME\n"
    *frames = static_cast<int>((got - header) / (frame_header + frame_in));
    auto* yuy2 = new uint8_t[frame_out * (*frames > 0 ? *frames : 1)];
    for (int f = 0; f < *frames; ++f) {
        const uint8_t* in = bytes + header + f * (frame_header + frame_in);
        if (std::memcmp(in, "FRAME\n", 6) != 0) return nullptr;
        const uint8_t *y = in + 6, *u = y + luma, *v = u + chroma;
        uint8_t* out = yuy2 + f * frame_out;
        for (long i = 0; i < chroma; ++i) {
            out[4 * i] = y[2 * i];
            out[4 * i + 1] = u[i];
            out[4 * i + 2] = y[2 * i + 1];
            out[4 * i + 3] = v[i];
        }
    }
    delete[] bytes;
    return yuy2;
}

// "param2=5", "param1=s:log.txt", "param3=f:1.5": the value at its place.
bool ParseArgument(const char* text, Arguments& arguments) {
    if (std::strncmp(text, "param", 5) != 0 || text[5] < '1' || text[5] > '3' || text[6] != '=') return false;
    const int position = text[5] - '0';
    const char* value = text + 7;
    char kind = position == 1 ? 's' : 'i';
    if ((value[0] == 's' || value[0] == 'i' || value[0] == 'f') && value[1] == ':') {
        kind = value[0];
        value += 2;
    }
    arguments.values[position] = kind == 's' ? Text(value) : kind == 'i' ? Int(std::atoi(value))
                                                                         : Float(static_cast<float>(std::atoi(value)));
    return true;
}

int Run(const Plugin& plugin, int argc, char** argv) {
    int width, height, frames;
    const uint8_t* pixels = ReadY4m(argv[0], &width, &height, &frames);
    if (!pixels) {
        std::printf("FAILED: %s is no 4:2:2 Y4M file of even width\n", argv[0]);
        return 1;
    }
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        if (!ParseArgument(argv[i], arguments)) {
            std::printf("FAILED: bad argument %s\n", argv[i]);
            return 1;
        }
    }
    Environment env{environment_vtable};
    Register(plugin, env);
    Source* source = MakeSource(width, height, frames, kYuy2, pixels);
    ++source->header.refcnt;
    const char* error;
    void* filter = Construct(env, source, arguments, &error);
    if (!filter) {
        std::printf("error: %s\n", error ? error : "no filter");
        return 1;
    }
    for (int n = 0; n + 1 < frames; ++n) Request(filter, env, source, n);
    Destroy(filter, source);
    CHECK(source->header.refcnt == 1 && source->destructions == 0, "the input's references after the run");
    std::printf("%d frames\n", frames - 1);
    return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ReportFault);
    if (argc < 3 || (std::strcmp(argv[2], "checks") != 0 && (std::strcmp(argv[2], "run") != 0 || argc < 4))) {
        std::printf("usage: frame_server_model PLUGIN.dll checks | run CLIP.y4m [paramN=VALUE]...\n");
        return 2;
    }
    const Plugin plugin = Load(argv[1]);
    if (std::strcmp(argv[2], "run") == 0) return Run(plugin, argc - 3, argv + 3);

    // A section line first: a plugin that wrecks the process shows where.
    Section("registration");
    CheckRegistration(plugin);
    Environment env{environment_vtable};
    Register(plugin, env);
    Section("arguments");
    CheckArguments(env);
    Section("pass-through");
    CheckPassThrough(env);
    Section("messages and errors");
    CheckErrors(env);
    for (int i = 0; i < entry_point_count; ++i)
        CHECK(entry_points[i].calls >= 4, "%s was entered at %u of the four stack alignments only",
              entry_points[i].what, entry_points[i].calls);
    CHECK(entry_point_count == 8, "%d of the plugin's 8 functions were called", entry_point_count);
    std::printf("%s after %u calls into the plugin\n", failures ? "FAILED" : "all checks passed", call_count);
    return failures ? 1 : 0;
}

// The frame server's objects as its 32-bit build lays them out, declared for
// the model from the interface's documented facts alone. Deliberately not
// interface/host_interface.h: a wrong layout or slot order there must show
// up as a mismatch against this.
#pragma once

#include <cstddef>
#include <cstdint>

#pragma pack(push, 8)

struct VideoInfo {
    int width;
    int height;
    unsigned fps_numerator;
    unsigned fps_denominator;
    int num_frames;
    unsigned char pixel_type;
    bool field_based;
    int audio_samples_per_second;
    int num_audio_samples;
    bool stereo;
    bool sixteen_bit;
};
static_assert(sizeof(VideoInfo) == 36, "VideoInfo");
static_assert(offsetof(VideoInfo, pixel_type) == 20 && offsetof(VideoInfo, audio_samples_per_second) == 24 &&
                  offsetof(VideoInfo, stereo) == 32 && offsetof(VideoInfo, sixteen_bit) == 33,
              "VideoInfo fields");

constexpr unsigned char kBgr24 = 0x13, kBgr32 = 0x14, kYuy2 = 0x22;

struct VideoFrameBuffer {
    unsigned char* data;
    int data_size;
    long sequence_number;
    long refcount;
};
static_assert(sizeof(VideoFrameBuffer) == 16, "VideoFrameBuffer");

// No vtable: read and counted by inline code in both modules.
struct VideoFrame {
    int refcount;
    VideoFrameBuffer* vfb;
    int offset;
    int pitch;
    int row_size;
    int height;
};
static_assert(sizeof(VideoFrame) == 24, "VideoFrame");

// AVSValue: a type code, an array size and one 32-bit word.
struct Value {
    short type;
    short array_size;
    uint32_t word;
};
static_assert(sizeof(Value) == 8, "AVSValue");

// Any IClip: the vtable pointer, then the reference count.
struct ClipHeader {
    void* const* vtable;
    int refcnt;
};

#pragma pack(pop)

// IClip's slots, all stdcall except the destructor (thiscall, one flags
// argument, returns the object).
enum ClipSlot { kGetVersion, kGetFrame, kGetParity, kGetAudio, kGetVideoInfo, kClipDestructor, kClipSlots };

// IScriptEnvironment's slots: the destructor, then 19 functions.
enum EnvSlot {
    kEnvDestructor,
    kGetCPUFlags,
    kSaveString,
    kSprintf,
    kVSprintf,
    kThrowError,
    kAddFunction,
    kFunctionExists,
    kInvoke,
    kGetVar,
    kSetVar,
    kSetGlobalVar,
    kPushContext,
    kPopContext,
    kNewVideoFrame,
    kMakeWritable,
    kBitBlt,
    kAtExit,
    kCheckVersion,
    kSubframe,
    kEnvSlots
};

// The host's error class: what ThrowError throws.
struct AvisynthError {
    const char* msg;
};

// One call into the plugin, made the way an MSVC-built host makes it: the
// argument words pushed (first word lowest), ECX loaded for thiscall, the
// stack pointer at the call instruction at `skew` (0, 4, 8 or 12) modulo 16,
// since the host guarantees only 4-byte alignment. It records EAX, EDX and
// how many bytes the callee popped.
struct PluginCall {
    const void* function;
    uint32_t ecx;
    const uint32_t* words;
    uint32_t count;
    uint32_t skew;
    uint32_t eax;
    uint32_t edx;
    uint32_t esp_at_call;
    uint32_t esp_after;
};
extern "C" void __cdecl CallPlugin(PluginCall* call);

// The frame servers' plugin interface 2.5, declared by this project: what
// AviSynth 2.5 and 2.6 and the 32-bit AviSynth+ load through
// AvisynthPluginInit2.
//
// As with interface 1 (host_interface.h), the host is a 32-bit Windows
// program built with Microsoft's compiler, and both sides run the inline
// code below on each other's objects. So every class keeps the host's layout
// (8-byte packing), slot order and calling conventions; the static_asserts
// at the end pin the 32-bit layout. What differs from interface 1: a 48-byte
// VideoInfo with 32-bit colour-space codes and a 64-bit audio length, planar
// fields in VideoFrame, GetAudio with 64-bit positions, SetCacheHints before
// GetVideoInfo, and five more environment slots.
//
// A plugin includes this header or host_interface.h, never both: they name
// the same classes. No standard header is included (see host_interface.h).
#pragma once

#include "interface/calling_convention.h"

#pragma pack(push, 8)

class IClip;
class IScriptEnvironment;
class AVSValue;
struct InterfaceLayout25;

// Clip properties, copied by value.
struct VideoInfo {
    // pixel_type: colour-space bits, and a format number in the low bits.
    enum : int {
        CS_BGR = 1 << 28,
        CS_YUV = 1 << 29,
        CS_INTERLEAVED = 1 << 30,
        CS_PLANAR = static_cast<int>(1u << 31),
    };
    enum : int {
        CS_UNKNOWN = 0,
        CS_BGR24 = 1 << 0 | CS_BGR | CS_INTERLEAVED,
        CS_BGR32 = 1 << 1 | CS_BGR | CS_INTERLEAVED,
        CS_YUY2 = 1 << 2 | CS_YUV | CS_INTERLEAVED,
        CS_YV12 = 1 << 3 | CS_YUV | CS_PLANAR,
    };
    // image_type bits.
    enum : int { IT_BFF = 1 << 0, IT_TFF = 1 << 1, IT_FIELDBASED = 1 << 2 };

    int width = 0;  // 0: no video
    int height = 0;
    unsigned fps_numerator = 0;
    unsigned fps_denominator = 1;
    int num_frames = 0;
    int pixel_type = CS_UNKNOWN;
    int audio_samples_per_second = 0;  // 0: no audio
    int sample_type = 0;
    long long num_audio_samples = 0;
    int nchannels = 0;
    int image_type = 0;

    bool HasVideo() const { return width != 0; }
    bool HasAudio() const { return audio_samples_per_second != 0; }
    // The code itself, not its bits: a later format that shares YUY2's bits
    // is not YUY2.
    bool IsYUY2() const { return pixel_type == CS_YUY2; }
};

// The memory behind one or more frames, as in interface 1.
struct VideoFrameBuffer {
    unsigned char* data = nullptr;
    int data_size = 0;
    long sequence_number = 0;
    long refcount = 0;

    const unsigned char* GetReadPtr() const { return data; }
    int GetDataSize() const { return data_size; }
};

// A window into a buffer, as in interface 1 with the chroma planes' offsets
// and pitch after it (a 2.6 host's frames are longer still; a 2.5 plugin
// reads only this far). Never deleted by a plugin.
struct VideoFrame {
    int refcount = 0;
    VideoFrameBuffer* vfb = nullptr;
    int offset = 0;
    int pitch = 0;
    int row_size = 0;
    int height = 0;
    int offsetU = 0;
    int offsetV = 0;
    int pitchUV = 0;

    // The first plane: luma of planar formats, the whole picture of YUY2.
    const unsigned char* GetReadPtr() const { return vfb->data + offset; }
    int GetPitch() const { return pitch; }
    int GetRowSize() const { return row_size; }
    int GetHeight() const { return height; }
    VideoFrameBuffer* GetFrameBuffer() const { return vfb; }
    int RefCount() const { return refcount; }
};

// Counted reference to a frame; the rules of interface 1.
class PVideoFrame {
public:
    PVideoFrame() : p(nullptr) {}
    PVideoFrame(VideoFrame* frame) : p(frame) { AddRef(); }
    PVideoFrame(const PVideoFrame& other) : p(other.p) { AddRef(); }
    PVideoFrame(PVideoFrame&& other) noexcept : p(other.p) { other.p = nullptr; }
    PVideoFrame& operator=(const PVideoFrame& other) {
        VideoFrame* old = p;
        p = other.p;
        AddRef();
        Drop(old);
        return *this;
    }
    PVideoFrame& operator=(PVideoFrame&& other) noexcept {
        if (this != &other) {
            VideoFrame* old = p;
            p = other.p;
            other.p = nullptr;
            Drop(old);
        }
        return *this;
    }
    ~PVideoFrame() { Drop(p); }

    VideoFrame* operator->() const { return p; }
    VideoFrame* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }

private:
    friend struct InterfaceLayout25;
    void AddRef() const {
        if (p) ++p->refcount;
    }
    static void Drop(VideoFrame* frame) {
        if (!frame) return;
        if (frame->refcount == 1) --frame->vfb->refcount;
        --frame->refcount;
    }

    VideoFrame* p;
};

// A clip. A new clip starts with no references; dropping the last destroys
// it through its virtual destructor, in the module that made it.
class IClip {
public:
    IClip() : refcnt(0) {}
    IClip(const IClip&) = delete;
    IClip& operator=(const IClip&) = delete;

    // The interface the clip was built for: 3 is 2.5's.
    virtual int VANTRICE_CC_STDCALL GetVersion() { return 3; }
    virtual PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool VANTRICE_CC_STDCALL GetParity(int n) = 0;  // true: top field first
    // start and count in samples.
    virtual void VANTRICE_CC_STDCALL GetAudio(void* buf, long long start, long long count,
                                              IScriptEnvironment* env) = 0;
    // The host's caching hints; returns nothing in this interface.
    virtual void VANTRICE_CC_STDCALL SetCacheHints(int cachehints, int frame_range) = 0;
    virtual const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() = 0;

    void AddRef() { ++refcnt; }
    void Release() {
        if (!--refcnt) delete this;
    }
    int RefCount() const { return refcnt; }

protected:
    // One slot, after GetVideoInfo: MSVC's deleting destructor.
    virtual ~IClip() {}

private:
    friend struct InterfaceLayout25;
    int refcnt;
};

// Counted reference to a clip.
class PClip {
public:
    PClip() : p(nullptr) {}
    PClip(IClip* clip) : p(clip) { AddRef(); }
    PClip(const PClip& other) : p(other.p) { AddRef(); }
    PClip(PClip&& other) noexcept : p(other.p) { other.p = nullptr; }
    PClip& operator=(const PClip& other) {
        IClip* old = p;
        p = other.p;
        AddRef();
        if (old) old->Release();
        return *this;
    }
    PClip& operator=(PClip&& other) noexcept {
        if (this != &other) {
            IClip* old = p;
            p = other.p;
            other.p = nullptr;
            if (old) old->Release();
        }
        return *this;
    }
    ~PClip() {
        if (p) p->Release();
    }

    IClip* operator->() const { return p; }
    IClip* get() const { return p; }
    explicit operator bool() const { return p != nullptr; }

private:
    friend struct InterfaceLayout25;
    void AddRef() const {
        if (p) p->AddRef();
    }

    IClip* p;
};

// A script value, as in interface 1. An optional argument the script left
// out arrives undefined ('v').
class AVSValue {
public:
    AVSValue() : type('v'), array_size(0) { value.clip = nullptr; }
    AVSValue(IClip* c) : type(c ? 'c' : 'v'), array_size(0) {
        value.clip = c;
        if (c) c->AddRef();
    }
    AVSValue(const PClip& c) : AVSValue(c.get()) {}
    AVSValue(bool b) : type('b'), array_size(0) {
        value.clip = nullptr;
        value.boolean = b;
    }
    AVSValue(int i) : type('i'), array_size(0) {
        value.clip = nullptr;
        value.integer = i;
    }
    AVSValue(float f) : type('f'), array_size(0) {
        value.clip = nullptr;
        value.floating_pt = f;
    }
    AVSValue(const char* s) : type(s ? 's' : 'v'), array_size(0) { value.string = s; }
    AVSValue(const AVSValue* elements, int size) : type('a'), array_size(static_cast<short>(size)) {
        value.array = elements;
    }
    AVSValue(const AVSValue& other) : type(other.type), array_size(other.array_size), value(other.value) {
        if (type == 'c') value.clip->AddRef();
    }
    AVSValue& operator=(const AVSValue& other) {
        IClip* old = type == 'c' ? value.clip : nullptr;  // released last: other may hold it too
        type = other.type;
        array_size = other.array_size;
        value = other.value;
        if (type == 'c') value.clip->AddRef();
        if (old) old->Release();
        return *this;
    }
    ~AVSValue() {
        if (type == 'c') value.clip->Release();
    }

    bool Defined() const { return type != 'v'; }
    bool IsClip() const { return type == 'c'; }
    bool IsInt() const { return type == 'i'; }
    bool IsString() const { return type == 's'; }
    bool IsArray() const { return type == 'a'; }
    char Type() const { return static_cast<char>(type); }

    PClip AsClip() const { return IsClip() ? PClip(value.clip) : PClip(); }
    int AsInt(int def = 0) const { return IsInt() ? value.integer : def; }
    const char* AsString(const char* def = nullptr) const { return IsString() ? value.string : def; }

    int ArraySize() const { return IsArray() ? array_size : 1; }
    // Element i of an array; for any other index, or a value that is no
    // array, the value itself.
    const AVSValue& operator[](int i) const {
        return (IsArray() && i >= 0 && i < array_size) ? value.array[i] : *this;
    }

private:
    friend struct InterfaceLayout25;
    union Value {
        IClip* clip;
        bool boolean;
        int integer;
        float floating_pt;
        const char* string;
        const AVSValue* array;
    };

    short type;
    short array_size;
    Value value;
};

typedef AVSValue(VANTRICE_CC_CDECL* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);
typedef void(VANTRICE_CC_CDECL* ShutdownFunc)(void* user_data, IScriptEnvironment* env);

// The host's side of a script: interface 1's slots, then five more. A later
// host has more slots after these; a 2.5 plugin never reaches them.
class IScriptEnvironment {
public:
    // Slot 0: MSVC's deleting destructor. A plugin never destroys the
    // environment; a program that made one with CreateScriptEnvironment
    // deletes it.
    virtual ~IScriptEnvironment() {}

    // Invoke's error for a function that does not exist, or whose parameters
    // refuse the arguments (not an AvisynthError).
    class NotFound {};

    virtual long VANTRICE_CC_STDCALL GetCPUFlags() = 0;
    virtual char* VANTRICE_CC_STDCALL SaveString(const char* s, int length = -1) = 0;
    virtual char* VANTRICE_CC_CDECL Sprintf(const char* fmt, ...) = 0;
    virtual char* VANTRICE_CC_STDCALL VSprintf(const char* fmt, void* args) = 0;
    // Raises a script error with a printf-style message. Never returns.
    [[noreturn]] virtual void VANTRICE_CC_CDECL ThrowError(const char* fmt, ...) = 0;
    // name and params must stay valid while the environment lives.
    virtual void VANTRICE_CC_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                                                 void* user_data) = 0;
    virtual bool VANTRICE_CC_STDCALL FunctionExists(const char* name) = 0;
    virtual AVSValue VANTRICE_CC_STDCALL Invoke(const char* name, const AVSValue args,
                                                const char** arg_names = nullptr) = 0;
    virtual AVSValue VANTRICE_CC_STDCALL GetVar(const char* name) = 0;
    virtual bool VANTRICE_CC_STDCALL SetVar(const char* name, const AVSValue& val) = 0;
    virtual bool VANTRICE_CC_STDCALL SetGlobalVar(const char* name, const AVSValue& val) = 0;
    virtual void VANTRICE_CC_STDCALL PushContext(int level = 0) = 0;
    virtual void VANTRICE_CC_STDCALL PopContext() = 0;
    virtual PVideoFrame VANTRICE_CC_STDCALL NewVideoFrame(const VideoInfo& vi, int align = 16) = 0;
    virtual bool VANTRICE_CC_STDCALL MakeWritable(PVideoFrame* frame) = 0;
    virtual void VANTRICE_CC_STDCALL BitBlt(unsigned char* dst, int dst_pitch, const unsigned char* src,
                                            int src_pitch, int row_size, int height) = 0;
    virtual void VANTRICE_CC_STDCALL AtExit(ShutdownFunc f, void* user_data) = 0;
    virtual void VANTRICE_CC_STDCALL CheckVersion(int version = 3) = 0;
    virtual PVideoFrame VANTRICE_CC_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch,
                                                     int new_row_size, int new_height) = 0;
    // Interface 2.5's additions.
    virtual int VANTRICE_CC_STDCALL SetMemoryMax(int megabytes) = 0;
    virtual int VANTRICE_CC_STDCALL SetWorkingDir(const char* dir) = 0;
    virtual void* VANTRICE_CC_STDCALL ManageCache(int key, void* data) = 0;
    virtual bool VANTRICE_CC_STDCALL PlanarChromaAlignment(int mode) = 0;
    virtual PVideoFrame VANTRICE_CC_STDCALL SubframePlanar(PVideoFrame src, int rel_offset, int new_pitch,
                                                           int new_row_size, int new_height, int rel_offsetU,
                                                           int rel_offsetV, int new_pitchUV) = 0;
};

// Forwards everything but what a subclass overrides to its input clip.
class GenericVideoFilter : public IClip {
public:
    explicit GenericVideoFilter(const PClip& clip) : child(clip), vi(clip->GetVideoInfo()) {}

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
        return child->GetFrame(n, env);
    }
    bool VANTRICE_CC_STDCALL GetParity(int n) override { return child->GetParity(n); }
    void VANTRICE_CC_STDCALL GetAudio(void* buf, long long start, long long count,
                                      IScriptEnvironment* env) override {
        child->GetAudio(buf, start, count, env);
    }
    void VANTRICE_CC_STDCALL SetCacheHints(int, int) override {}
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi; }

protected:
    friend struct InterfaceLayout25;
    PClip child;
    VideoInfo vi;
};

// The error ThrowError raises. A class: the host's exception handling
// matches a catch by the type's decorated name, which says class or struct.
class AvisynthError {
public:
    const char* const msg;
    AvisynthError(const char* message) : msg(message) {}
};

// The plugin entry point, called once after the host loads the library (on
// 32-bit Windows under its decorated name _AvisynthPluginInit2@4). Returns a
// text for the host, or null.
VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit2(IScriptEnvironment* env);
typedef const char*(VANTRICE_CC_STDCALL* PluginInit2Func)(IScriptEnvironment* env);

// The layout of the 32-bit build, as the host has it.
struct InterfaceLayout25 {
    static constexpr bool kPointers32 = sizeof(void*) == 4;

    static_assert(sizeof(VideoInfo) == 48, "VideoInfo");
    static_assert(__builtin_offsetof(VideoInfo, width) == 0, "VideoInfo::width");
    static_assert(__builtin_offsetof(VideoInfo, height) == 4, "VideoInfo::height");
    static_assert(__builtin_offsetof(VideoInfo, fps_numerator) == 8, "VideoInfo::fps_numerator");
    static_assert(__builtin_offsetof(VideoInfo, fps_denominator) == 12, "VideoInfo::fps_denominator");
    static_assert(__builtin_offsetof(VideoInfo, num_frames) == 16, "VideoInfo::num_frames");
    static_assert(__builtin_offsetof(VideoInfo, pixel_type) == 20, "VideoInfo::pixel_type");
    static_assert(__builtin_offsetof(VideoInfo, audio_samples_per_second) == 24,
                  "VideoInfo::audio_samples_per_second");
    static_assert(__builtin_offsetof(VideoInfo, sample_type) == 28, "VideoInfo::sample_type");
    static_assert(__builtin_offsetof(VideoInfo, num_audio_samples) == 32, "VideoInfo::num_audio_samples");
    static_assert(__builtin_offsetof(VideoInfo, nchannels) == 40, "VideoInfo::nchannels");
    static_assert(__builtin_offsetof(VideoInfo, image_type) == 44, "VideoInfo::image_type");
    static_assert(VideoInfo::CS_BGR24 == 0x50000001 && VideoInfo::CS_BGR32 == 0x50000002 &&
                      VideoInfo::CS_YUY2 == 0x60000004 && VideoInfo::CS_YV12 == static_cast<int>(0xA0000008u),
                  "colour-space codes");
    static_assert(sizeof(bool) == 1 && sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long long) == 8,
                  "built-in type sizes");

    static_assert(!kPointers32 || sizeof(long) == 4, "long");
    static_assert(!kPointers32 || sizeof(VideoFrameBuffer) == 16, "VideoFrameBuffer");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, data_size) == 4, "VideoFrameBuffer::data_size");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, sequence_number) == 8,
                  "VideoFrameBuffer::sequence_number");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, refcount) == 12, "VideoFrameBuffer::refcount");

    static_assert(!kPointers32 || sizeof(VideoFrame) == 36, "VideoFrame");
    static_assert(__builtin_offsetof(VideoFrame, refcount) == 0, "VideoFrame::refcount");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, vfb) == 4, "VideoFrame::vfb");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, offset) == 8, "VideoFrame::offset");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, pitch) == 12, "VideoFrame::pitch");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, row_size) == 16, "VideoFrame::row_size");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, height) == 20, "VideoFrame::height");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, offsetU) == 24, "VideoFrame::offsetU");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, offsetV) == 28, "VideoFrame::offsetV");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, pitchUV) == 32, "VideoFrame::pitchUV");

    static_assert(sizeof(PVideoFrame) == sizeof(void*), "PVideoFrame");
    static_assert(sizeof(PClip) == sizeof(void*), "PClip");
    static_assert(!kPointers32 || sizeof(IClip) == 8, "IClip");

    static_assert(!kPointers32 || sizeof(AVSValue) == 8, "AVSValue");
    static_assert(__builtin_offsetof(AVSValue, type) == 0, "AVSValue::type");
    static_assert(__builtin_offsetof(AVSValue, array_size) == 2, "AVSValue::array_size");
    static_assert(!kPointers32 || __builtin_offsetof(AVSValue, value) == 4, "AVSValue::value");

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(!kPointers32 || __builtin_offsetof(IClip, refcnt) == 4, "IClip::refcnt");
    // VideoInfo's 64-bit field aligns it, and so the whole filter, to 8.
    static_assert(!kPointers32 || sizeof(GenericVideoFilter) == 64, "GenericVideoFilter");
    static_assert(!kPointers32 || __builtin_offsetof(GenericVideoFilter, child) == 8, "GenericVideoFilter::child");
    static_assert(!kPointers32 || __builtin_offsetof(GenericVideoFilter, vi) == 16, "GenericVideoFilter::vi");
#pragma GCC diagnostic pop
    static_assert(sizeof(AvisynthError) == sizeof(void*), "AvisynthError");
    static_assert(sizeof(IScriptEnvironment) == sizeof(void*), "IScriptEnvironment");
};

#pragma pack(pop)

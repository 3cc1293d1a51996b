// The frame server's plugin interface, version 1, declared by this project.
//
// The frame server is a 32-bit Windows program built with Microsoft's
// compiler. A plugin shares these objects with it as they stand: the host
// calls the plugin's virtual functions, the plugin calls the host's, and both
// sides run the inline code below on each other's objects. So every class
// here keeps the host's layout (8-byte packing), slot order and calling
// conventions, and the static_asserts at the end pin the 32-bit layout.
//
// No standard header is included: the Win32 plugin is compiled for the
// host's ABI without a C++ library, so only built-in types appear here.
#pragma once

#include "interface/calling_convention.h"

#pragma pack(push, 8)

class IClip;
class IScriptEnvironment;
class AVSValue;
struct InterfaceLayout;

// Clip properties, copied by value. A filter that shortens the video copies
// the rest unchanged.
struct VideoInfo {
    // pixel_type codes. The low three bits are the bytes per pixel, 0x10
    // marks RGB and 0x20 YUV. There is no planar format in this version.
    enum : unsigned char {
        CS_UNKNOWN = 0,
        CS_BGR24 = 0x13,
        CS_BGR32 = 0x14,
        CS_YUY2 = 0x22,
    };

    int width = 0;  // 0: no video
    int height = 0;
    unsigned fps_numerator = 0;
    unsigned fps_denominator = 1;
    int num_frames = 0;
    unsigned char pixel_type = CS_UNKNOWN;
    bool field_based = false;
    int audio_samples_per_second = 0;  // 0: no audio
    int num_audio_samples = 0;
    bool stereo = false;
    bool sixteen_bit = false;

    bool HasVideo() const { return width != 0; }
    bool HasAudio() const { return audio_samples_per_second != 0; }
    bool IsRGB() const { return (pixel_type & 0x10) != 0; }
    bool IsYUV() const { return (pixel_type & 0x20) != 0; }
    bool IsYUY2() const { return pixel_type == CS_YUY2; }
    bool IsRGB24() const { return pixel_type == CS_BGR24; }
    bool IsRGB32() const { return pixel_type == CS_BGR32; }
    int BytesPerPixel() const { return pixel_type & 7; }
    int RowSize() const { return width * BytesPerPixel(); }
    int BytesPerAudioSample() const { return (stereo ? 2 : 1) * (sixteen_bit ? 2 : 1); }
};

// The memory behind one or more frames. refcount counts the live frames
// (those with references) that look into it; the host reuses or frees a
// buffer whose count is 0.
struct VideoFrameBuffer {
    unsigned char* data = nullptr;
    int data_size = 0;
    long sequence_number = 0;
    long refcount = 0;

    const unsigned char* GetReadPtr() const { return data; }
    int GetDataSize() const { return data_size; }
};

// A window into a buffer: offset, pitch, row size and height. No virtual
// functions and never deleted by a plugin: the host makes frames, and reuses
// or frees those whose refcount has fallen to 0.
struct VideoFrame {
    int refcount = 0;
    VideoFrameBuffer* vfb = nullptr;
    int offset = 0;
    int pitch = 0;
    int row_size = 0;
    int height = 0;

    const unsigned char* GetReadPtr() const { return vfb->data + offset; }
    int GetPitch() const { return pitch; }
    int GetRowSize() const { return row_size; }
    int GetHeight() const { return height; }
    VideoFrameBuffer* GetFrameBuffer() const { return vfb; }
    int RefCount() const { return refcount; }
};

// Counted reference to a frame. The last reference of a frame also drops the
// frame's count in its buffer.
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
    void Reset() {
        VideoFrame* old = p;
        p = nullptr;
        Drop(old);
    }

private:
    friend struct InterfaceLayout;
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

// A clip: the host's sources and filters, and a plugin's filters. A new clip
// starts with no references; the first PClip takes one, and dropping the
// last destroys the clip through its virtual destructor, which frees it in
// the module that made it.
class IClip {
public:
    IClip() : refcnt(0) {}
    IClip(const IClip&) = delete;
    IClip& operator=(const IClip&) = delete;

    virtual int VANTRICE_CC_STDCALL GetVersion() { return 1; }
    virtual PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool VANTRICE_CC_STDCALL GetParity(int n) = 0;  // true: top field first
    // start and count in samples.
    virtual void VANTRICE_CC_STDCALL GetAudio(void* buf, int start, int count, IScriptEnvironment* env) = 0;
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
    friend struct InterfaceLayout;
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
    bool operator==(const PClip& other) const { return p == other.p; }
    void Reset() {
        IClip* old = p;
        p = nullptr;
        if (old) old->Release();
    }

private:
    friend struct InterfaceLayout;
    void AddRef() const {
        if (p) p->AddRef();
    }

    IClip* p;
};

// A script value: a type code, an array size and one 4-byte word. Strings
// and array elements are not owned (the host keeps script strings alive, and
// an array's creator its elements); a clip value holds one reference.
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
    AVSValue(double f) : AVSValue(static_cast<float>(f)) {}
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
    bool IsBool() const { return type == 'b'; }
    bool IsInt() const { return type == 'i'; }
    bool IsFloat() const { return type == 'f' || type == 'i'; }  // an int serves as a float
    bool IsString() const { return type == 's'; }
    bool IsArray() const { return type == 'a'; }
    char Type() const { return static_cast<char>(type); }

    PClip AsClip() const { return IsClip() ? PClip(value.clip) : PClip(); }
    bool AsBool(bool def = false) const { return IsBool() ? value.boolean : def; }
    int AsInt(int def = 0) const { return IsInt() ? value.integer : def; }
    double AsFloat(double def = 0) const {
        return type == 'i' ? value.integer : type == 'f' ? value.floating_pt : def;
    }
    const char* AsString(const char* def = nullptr) const { return IsString() ? value.string : def; }

    int ArraySize() const { return IsArray() ? array_size : 1; }
    // Element i of an array; for any other index, or a value that is no
    // array, the value itself.
    const AVSValue& operator[](int i) const {
        return (IsArray() && i >= 0 && i < array_size) ? value.array[i] : *this;
    }

private:
    friend struct InterfaceLayout;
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

// The apply function behind a script function: the matched arguments as an
// array (by value), the user data given at registration, the environment.
typedef AVSValue(VANTRICE_CC_CDECL* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);
typedef void(VANTRICE_CC_CDECL* ShutdownFunc)(void* user_data, IScriptEnvironment* env);

// The host's side of a script. Every slot is declared, in the host's order,
// so that the ones a plugin calls (ThrowError, AddFunction) line up.
class IScriptEnvironment {
protected:
    // Slot 0: MSVC's deleting destructor. A plugin never destroys the
    // environment.
    virtual ~IScriptEnvironment() {}

public:
    virtual long VANTRICE_CC_STDCALL GetCPUFlags() = 0;
    // A copy of s (its first `length` bytes, or up to its end when -1) that
    // lives as long as the environment.
    virtual char* VANTRICE_CC_STDCALL SaveString(const char* s, int length = -1) = 0;
    virtual char* VANTRICE_CC_CDECL Sprintf(const char* fmt, ...) = 0;
    // args: the platform's va_list (on Win32 the va_list itself).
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
    virtual PVideoFrame VANTRICE_CC_STDCALL NewVideoFrame(const VideoInfo& vi, int align = 8) = 0;
    virtual bool VANTRICE_CC_STDCALL MakeWritable(PVideoFrame* frame) = 0;
    virtual void VANTRICE_CC_STDCALL BitBlt(unsigned char* dst, int dst_pitch, const unsigned char* src,
                                            int src_pitch, int row_size, int height) = 0;
    virtual void VANTRICE_CC_STDCALL AtExit(ShutdownFunc f, void* user_data) = 0;
    virtual void VANTRICE_CC_STDCALL CheckVersion(int version = 1) = 0;
    virtual PVideoFrame VANTRICE_CC_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch,
                                                     int new_row_size, int new_height) = 0;
};

// Forwards everything but what a subclass overrides to its input clip.
class GenericVideoFilter : public IClip {
public:
    explicit GenericVideoFilter(const PClip& clip) : child(clip), vi(clip->GetVideoInfo()) {}

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
        return child->GetFrame(n, env);
    }
    bool VANTRICE_CC_STDCALL GetParity(int n) override { return child->GetParity(n); }
    void VANTRICE_CC_STDCALL GetAudio(void* buf, int start, int count, IScriptEnvironment* env) override {
        child->GetAudio(buf, start, count, env);
    }
    const VideoInfo& VANTRICE_CC_STDCALL GetVideoInfo() override { return vi; }

protected:
    friend struct InterfaceLayout;
    PClip child;
    VideoInfo vi;
};

// The error ThrowError raises.
struct AvisynthError {
    const char* msg;
    AvisynthError(const char* message) : msg(message) {}
};

// The plugin entry point. The host calls it once after loading the library
// (on 32-bit Windows under its decorated name _AvisynthPluginInit@4).
VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit(IScriptEnvironment* env);
typedef const char*(VANTRICE_CC_STDCALL* PluginInitFunc)(IScriptEnvironment* env);
#define VANTRICE_PLUGIN_INIT_NAME "AvisynthPluginInit"

// The layout of the 32-bit build, as the host has it.
struct InterfaceLayout {
    static constexpr bool kPointers32 = sizeof(void*) == 4;

    static_assert(sizeof(VideoInfo) == 36, "VideoInfo");
    static_assert(__builtin_offsetof(VideoInfo, width) == 0, "VideoInfo::width");
    static_assert(__builtin_offsetof(VideoInfo, height) == 4, "VideoInfo::height");
    static_assert(__builtin_offsetof(VideoInfo, fps_numerator) == 8, "VideoInfo::fps_numerator");
    static_assert(__builtin_offsetof(VideoInfo, fps_denominator) == 12, "VideoInfo::fps_denominator");
    static_assert(__builtin_offsetof(VideoInfo, num_frames) == 16, "VideoInfo::num_frames");
    static_assert(__builtin_offsetof(VideoInfo, pixel_type) == 20, "VideoInfo::pixel_type");
    static_assert(__builtin_offsetof(VideoInfo, field_based) == 21, "VideoInfo::field_based");
    static_assert(__builtin_offsetof(VideoInfo, audio_samples_per_second) == 24,
                  "VideoInfo::audio_samples_per_second");
    static_assert(__builtin_offsetof(VideoInfo, num_audio_samples) == 28, "VideoInfo::num_audio_samples");
    static_assert(__builtin_offsetof(VideoInfo, stereo) == 32, "VideoInfo::stereo");
    static_assert(__builtin_offsetof(VideoInfo, sixteen_bit) == 33, "VideoInfo::sixteen_bit");
    static_assert(sizeof(bool) == 1 && sizeof(short) == 2 && sizeof(int) == 4, "built-in type sizes");

    static_assert(!kPointers32 || sizeof(long) == 4, "long");
    static_assert(!kPointers32 || sizeof(VideoFrameBuffer) == 16, "VideoFrameBuffer");
    static_assert(__builtin_offsetof(VideoFrameBuffer, data) == 0, "VideoFrameBuffer::data");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, data_size) == 4, "VideoFrameBuffer::data_size");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, sequence_number) == 8,
                  "VideoFrameBuffer::sequence_number");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrameBuffer, refcount) == 12, "VideoFrameBuffer::refcount");

    static_assert(!kPointers32 || sizeof(VideoFrame) == 24, "VideoFrame");
    static_assert(__builtin_offsetof(VideoFrame, refcount) == 0, "VideoFrame::refcount");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, vfb) == 4, "VideoFrame::vfb");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, offset) == 8, "VideoFrame::offset");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, pitch) == 12, "VideoFrame::pitch");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, row_size) == 16, "VideoFrame::row_size");
    static_assert(!kPointers32 || __builtin_offsetof(VideoFrame, height) == 20, "VideoFrame::height");

    static_assert(sizeof(PVideoFrame) == sizeof(void*), "PVideoFrame");
    static_assert(sizeof(PClip) == sizeof(void*), "PClip");
    // The vtable pointer at 0, then refcnt: 8 bytes in all.
    static_assert(!kPointers32 || sizeof(IClip) == 8, "IClip");

    static_assert(!kPointers32 || sizeof(AVSValue) == 8, "AVSValue");
    static_assert(__builtin_offsetof(AVSValue, type) == 0, "AVSValue::type");
    static_assert(__builtin_offsetof(AVSValue, array_size) == 2, "AVSValue::array_size");
    static_assert(!kPointers32 || __builtin_offsetof(AVSValue, value) == 4, "AVSValue::value");
    static_assert(!kPointers32 || sizeof(AVSValue::Value) == 4, "AVSValue::Value");

    // Classes with virtual functions: offsetof is the compilers' extension here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    static_assert(!kPointers32 || __builtin_offsetof(IClip, refcnt) == 4, "IClip::refcnt");
    static_assert(!kPointers32 || sizeof(GenericVideoFilter) == 48, "GenericVideoFilter");
    static_assert(!kPointers32 || __builtin_offsetof(GenericVideoFilter, child) == 8, "GenericVideoFilter::child");
    static_assert(!kPointers32 || __builtin_offsetof(GenericVideoFilter, vi) == 12, "GenericVideoFilter::vi");
#pragma GCC diagnostic pop
    static_assert(sizeof(AvisynthError) == sizeof(void*), "AvisynthError");
    static_assert(sizeof(IScriptEnvironment) == sizeof(void*), "IScriptEnvironment");
};

#pragma pack(pop)

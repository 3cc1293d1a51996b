// The frame server's plugin interface (version 1), declared by this project.
//
// A plugin is compiled against this header alone; a host implements
// IScriptEnvironment and the clip sources, and both sides share these classes
// as they stand. Everything is inline or pure virtual, so no symbol has to be
// resolved across the plugin boundary: objects are created, counted and
// destroyed through their virtual functions, in the module that made them.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define VANTRICE_CC_STDCALL __stdcall
#define VANTRICE_CC_CDECL __cdecl
// No dllexport: plugin/vantrice.def exports the entry point under its
// decorated name, and dllexport would add a second, undecorated export.
#define VANTRICE_EXPORT extern "C"
#else
#define VANTRICE_CC_STDCALL
#define VANTRICE_CC_CDECL
#define VANTRICE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

class IClip;
class IScriptEnvironment;
class AVSValue;

// Clip properties. Audio and video live side by side; a filter that shortens
// the video copies the rest unchanged.
struct VideoInfo {
    // pixel_type codes. YUY2's value is fixed by the interface; the others are
    // this host's own.
    enum : int {
        CS_UNKNOWN = 0,
        CS_BGR24 = 0x13,
        CS_BGR32 = 0x14,
        CS_YUY2 = 0x22,
        CS_YV12 = 0x31,
    };
    // sample_type codes.
    enum : int {
        SAMPLE_INT8 = 1,
        SAMPLE_INT16 = 2,
        SAMPLE_INT24 = 4,
        SAMPLE_INT32 = 8,
        SAMPLE_FLOAT = 16,
    };

    int width = 0;
    int height = 0;
    unsigned fps_numerator = 0;
    unsigned fps_denominator = 1;
    int num_frames = 0;
    int pixel_type = CS_UNKNOWN;
    int audio_samples_per_second = 0;  // 0: no audio
    int sample_type = SAMPLE_INT16;
    int64_t num_audio_samples = 0;
    int nchannels = 0;
    bool field_based = false;

    bool HasVideo() const { return width != 0; }
    bool HasAudio() const { return audio_samples_per_second != 0; }
    bool IsYUY2() const { return pixel_type == CS_YUY2; }
    bool IsYV12() const { return pixel_type == CS_YV12; }
    bool IsRGB32() const { return pixel_type == CS_BGR32; }
    bool IsRGB24() const { return pixel_type == CS_BGR24; }
    // Bytes of picture in one line of the first (or only) plane.
    int RowSize() const {
        switch (pixel_type) {
            case CS_YUY2: return width * 2;
            case CS_BGR24: return width * 3;
            case CS_BGR32: return width * 4;
            case CS_YV12: return width;
            default: return 0;
        }
    }
    int BytesPerAudioSample() const {
        int bytes = sample_type == SAMPLE_INT8 ? 1
                  : sample_type == SAMPLE_INT16 ? 2
                  : sample_type == SAMPLE_INT24 ? 3 : 4;
        return bytes * nchannels;
    }
};

// One frame. The host owns the pixel buffer; a plugin only reads it through
// the first plane's pointer, pitch, row size and height. Further planes (YV12)
// follow at the given offsets from the same base.
class VideoFrame {
public:
    enum Plane : int { PLANAR_Y = 0, PLANAR_U = 1, PLANAR_V = 2 };

    VideoFrame(const uint8_t* data, int pitch, int row_size, int height)
        : data_(data), pitch_(pitch), row_size_(row_size), height_(height) {}
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    const uint8_t* GetReadPtr() const { return data_; }
    int GetPitch() const { return pitch_; }
    int GetRowSize() const { return row_size_; }
    int GetHeight() const { return height_; }

    // Planar formats: U and V planes of chroma_pitch, chroma_row_size and
    // chroma_height. Interleaved formats have a single plane.
    const uint8_t* GetReadPtr(Plane plane) const {
        return plane == PLANAR_U ? u_ : plane == PLANAR_V ? v_ : data_;
    }
    int GetPitch(Plane plane) const { return plane == PLANAR_Y ? pitch_ : chroma_pitch_; }
    int GetRowSize(Plane plane) const { return plane == PLANAR_Y ? row_size_ : chroma_row_size_; }
    int GetHeight(Plane plane) const { return plane == PLANAR_Y ? height_ : chroma_height_; }

    void AddRef() { ++refcnt_; }
    void Release() { if (--refcnt_ == 0) delete this; }
    int RefCount() const { return refcnt_; }

protected:
    virtual ~VideoFrame() = default;  // the host's subclass frees its buffer

    void SetChromaPlanes(const uint8_t* u, const uint8_t* v, int pitch, int row_size, int height) {
        u_ = u; v_ = v; chroma_pitch_ = pitch; chroma_row_size_ = row_size; chroma_height_ = height;
    }

    const uint8_t* data_;
    int pitch_;
    int row_size_;
    int height_;
    const uint8_t* u_ = nullptr;
    const uint8_t* v_ = nullptr;
    int chroma_pitch_ = 0;
    int chroma_row_size_ = 0;
    int chroma_height_ = 0;

private:
    int refcnt_ = 0;
};

// Counted reference to a frame.
class PVideoFrame {
public:
    PVideoFrame() = default;
    PVideoFrame(VideoFrame* frame) : p_(frame) { if (p_) p_->AddRef(); }
    PVideoFrame(const PVideoFrame& other) : PVideoFrame(other.p_) {}
    PVideoFrame(PVideoFrame&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    PVideoFrame& operator=(const PVideoFrame& other) { Set(other.p_); return *this; }
    PVideoFrame& operator=(PVideoFrame&& other) noexcept {
        if (this != &other) { Reset(); p_ = other.p_; other.p_ = nullptr; }
        return *this;
    }
    ~PVideoFrame() { Reset(); }

    VideoFrame* operator->() const { return p_; }
    VideoFrame* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() { if (p_) { VideoFrame* old = p_; p_ = nullptr; old->Release(); } }

private:
    void Set(VideoFrame* frame) {
        if (frame) frame->AddRef();
        Reset();
        p_ = frame;
    }
    VideoFrame* p_ = nullptr;
};

// A clip: the host's sources and filters, and a plugin's filters, are all
// IClips. A new clip starts with no references; the first PClip takes one.
class IClip {
public:
    IClip() = default;
    IClip(const IClip&) = delete;
    IClip& operator=(const IClip&) = delete;

    virtual int GetVersion() { return 1; }
    virtual PVideoFrame GetFrame(int n, IScriptEnvironment* env) = 0;
    virtual bool GetParity(int n) = 0;  // true: top field first
    virtual void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) = 0;
    virtual const VideoInfo& GetVideoInfo() = 0;

    void AddRef() { ++refcnt_; }
    void Release() { if (--refcnt_ == 0) delete this; }
    int RefCount() const { return refcnt_; }

protected:
    virtual ~IClip() = default;

private:
    int refcnt_ = 0;
};

// Counted reference to a clip.
class PClip {
public:
    PClip() = default;
    PClip(IClip* clip) : p_(clip) { if (p_) p_->AddRef(); }
    PClip(const PClip& other) : PClip(other.p_) {}
    PClip(PClip&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
    PClip& operator=(const PClip& other) { Set(other.p_); return *this; }
    PClip& operator=(PClip&& other) noexcept {
        if (this != &other) { Reset(); p_ = other.p_; other.p_ = nullptr; }
        return *this;
    }
    ~PClip() { Reset(); }

    IClip* operator->() const { return p_; }
    IClip* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const PClip& other) const { return p_ == other.p_; }
    void Reset() { if (p_) { IClip* old = p_; p_ = nullptr; old->Release(); } }

private:
    void Set(IClip* clip) {
        if (clip) clip->AddRef();
        Reset();
        p_ = clip;
    }
    IClip* p_ = nullptr;
};

// A script value. Strings and array elements are not owned: the host keeps
// script strings alive for the life of its environment, and an array points
// at elements that its creator keeps alive while the array is in use. A clip
// value holds one counted reference to its clip.
class AVSValue {
public:
    AVSValue() = default;  // undefined ('v')
    AVSValue(IClip* c) : type_(c ? 'c' : 'v') { clip_ = c; if (c) c->AddRef(); }
    AVSValue(const PClip& c) : AVSValue(c.get()) {}
    AVSValue(bool b) : type_('b') { boolean_ = b; }
    AVSValue(int i) : type_('i') { integer_ = i; }
    AVSValue(float f) : type_('f') { floating_pt_ = f; }
    AVSValue(double f) : type_('f') { floating_pt_ = static_cast<float>(f); }
    AVSValue(const char* s) : type_(s ? 's' : 'v') { string_ = s; }
    AVSValue(const AVSValue* elements, int size) : type_('a'), array_size_(size) { array_ = elements; }
    AVSValue(const AVSValue& other) { Assign(other); }
    AVSValue& operator=(const AVSValue& other) {
        if (this != &other) {
            IClip* old = type_ == 'c' ? clip_ : nullptr;  // released last: other may hold it too
            Assign(other);
            if (old) old->Release();
        }
        return *this;
    }
    ~AVSValue() { Release(); }

    bool Defined() const { return type_ != 'v'; }
    bool IsClip() const { return type_ == 'c'; }
    bool IsBool() const { return type_ == 'b'; }
    bool IsInt() const { return type_ == 'i'; }
    bool IsFloat() const { return type_ == 'f' || type_ == 'i'; }  // an int serves as a float
    bool IsString() const { return type_ == 's'; }
    bool IsArray() const { return type_ == 'a'; }
    char Type() const { return type_; }

    PClip AsClip() const { return IsClip() ? PClip(clip_) : PClip(); }
    bool AsBool(bool def = false) const { return IsBool() ? boolean_ : def; }
    int AsInt(int def = 0) const { return IsInt() ? integer_ : def; }
    double AsFloat(double def = 0) const {
        return type_ == 'i' ? integer_ : type_ == 'f' ? floating_pt_ : def;
    }
    const char* AsString(const char* def = nullptr) const { return IsString() ? string_ : def; }

    int ArraySize() const { return IsArray() ? array_size_ : 1; }
    // Element i of an array; for any other index, or a value that is no
    // array, the value itself.
    const AVSValue& operator[](int i) const {
        return (IsArray() && i >= 0 && i < array_size_) ? array_[i] : *this;
    }

private:
    void Assign(const AVSValue& other) {
        type_ = other.type_;
        array_size_ = other.array_size_;
        switch (type_) {
            case 'c': clip_ = other.clip_; clip_->AddRef(); break;
            case 'b': boolean_ = other.boolean_; break;
            case 'i': integer_ = other.integer_; break;
            case 'f': floating_pt_ = other.floating_pt_; break;
            case 's': string_ = other.string_; break;
            case 'a': array_ = other.array_; break;
            default: break;
        }
    }
    void Release() {
        if (type_ == 'c') { IClip* c = clip_; type_ = 'v'; c->Release(); }
    }

    char type_ = 'v';
    int array_size_ = 0;
    union {
        IClip* clip_;
        bool boolean_;
        int integer_;
        float floating_pt_;
        const char* string_;
        const AVSValue* array_ = nullptr;
    };
};

// The apply function behind a script function: the matched arguments as an
// array, the user data given at registration, the calling environment.
typedef AVSValue(VANTRICE_CC_CDECL* ApplyFunc)(AVSValue args, void* user_data, IScriptEnvironment* env);

class IScriptEnvironment {
public:
    // Registers a script function. name and params must stay valid while the
    // environment lives.
    virtual void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) = 0;
    // Raises a script error with a printf-style message. Never returns.
    [[noreturn]] virtual void ThrowError(const char* format, ...) = 0;

protected:
    virtual ~IScriptEnvironment() = default;
};

// Forwards everything but what a subclass overrides to its input clip.
class GenericVideoFilter : public IClip {
public:
    explicit GenericVideoFilter(const PClip& clip) : child(clip), vi(clip->GetVideoInfo()) {}

    PVideoFrame GetFrame(int n, IScriptEnvironment* env) override { return child->GetFrame(n, env); }
    bool GetParity(int n) override { return child->GetParity(n); }
    void GetAudio(void* buf, int64_t start, int64_t count, IScriptEnvironment* env) override {
        child->GetAudio(buf, start, count, env);
    }
    const VideoInfo& GetVideoInfo() override { return vi; }

protected:
    PClip child;
    VideoInfo vi;
};

// The plugin entry point, looked up by this name (on 32-bit Windows, by its
// decorated name _AvisynthPluginInit@4).
typedef const char*(VANTRICE_CC_STDCALL* PluginInitFunc)(IScriptEnvironment* env);
#define VANTRICE_PLUGIN_INIT_NAME "AvisynthPluginInit"

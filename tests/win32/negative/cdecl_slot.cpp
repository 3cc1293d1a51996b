// Negative build for the frame-server model: the real filter with one slot
// of the wrong calling convention. GetVideoInfo is entered through a
// __cdecl function that forwards to the real one, so it answers as the real
// one does but leaves on the stack the 4 bytes (this) that the host's
// stdcall call pushed, and the host's stack pointer is off by 4 after every
// call. The model must refuse it.
#include "adapters/avisynth_filter/create_comb_meter.h"

namespace {

// IClip's slots: GetVideoInfo is slot 4 of 6. MSVC keeps the class's RTTI
// locator in the word before slot 0.
constexpr int kGetVideoInfo = 4, kSlots = 6;

// A stdcall member called from outside: this is the first stack argument.
typedef const VideoInfo&(__stdcall* GetVideoInfoFunc)(IClip* clip);
GetVideoInfoFunc real_get_video_info = nullptr;
void* vtable[1 + kSlots];

const VideoInfo& __cdecl CdeclGetVideoInfo(IClip* clip) {
    return real_get_video_info(clip);
}

AVSValue __cdecl Create(AVSValue args, void* user_data, IScriptEnvironment* env) {
    const AVSValue filter = Create_CombMeter(args, user_data, env);
    IClip* clip = filter.AsClip().get();
    void* const* real = *reinterpret_cast<void* const* const*>(clip);
    for (int i = -1; i < kSlots; ++i) vtable[1 + i] = real[i];
    real_get_video_info = reinterpret_cast<GetVideoInfoFunc>(real[kGetVideoInfo]);
    vtable[1 + kGetVideoInfo] = reinterpret_cast<void*>(&CdeclGetVideoInfo);
    *reinterpret_cast<void***>(clip) = vtable + 1;
    return filter;
}

}  // namespace

VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit(IScriptEnvironment* env) {
    env->AddFunction("vantrice", "c[param1]s[param2]i[param3]i", Create, nullptr);
    return nullptr;
}

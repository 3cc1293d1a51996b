// Negative build for the frame-server model: a filter that keeps a
// reference to frame n when it refuses the frame's width. The model must
// find the frame still referenced.
#include "interface/host_interface.h"

namespace {

class LeakyMeter : public GenericVideoFilter {
public:
    LeakyMeter(const PClip& clip, IScriptEnvironment* env) : GenericVideoFilter(clip) {
        if (!vi.IsYUY2()) env->ThrowError("vantrice: YUY2 data only (no RGB); use ConvertToYUY2");
        if (vi.num_frames < 2) env->ThrowError("vantrice: more than 2 frames are required");
        vi.num_frames -= 1;
    }

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
        PVideoFrame current = child->GetFrame(n, env);
        if (current->GetRowSize() % 4 != 0) {
            new PVideoFrame(current);  // the leak
            env->ThrowError("vantrice: width must be a multiple of 2; use Crop");
        }
        if (current->GetHeight() % 2 != 0) env->ThrowError("vantrice: height must be a multiple of 2; use Crop");
        PVideoFrame next = child->GetFrame(n + 1, env);
        return current;
    }
};

AVSValue VANTRICE_CC_CDECL Create(AVSValue args, void*, IScriptEnvironment* env) {
    return AVSValue(new LeakyMeter(args[0].AsClip(), env));
}

}  // namespace

VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit(IScriptEnvironment* env) {
    env->AddFunction("vantrice", "c[param1]s[param2]i[param3]i", Create, nullptr);
    return nullptr;
}

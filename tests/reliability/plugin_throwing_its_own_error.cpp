// A plugin that throws the interface's AvisynthError itself instead of
// calling ThrowError, as some plugins do. ThrowsItself(clip, at=N) fails at
// construction when N is negative, else on frame N.
#include "interface/host_interface.h"

namespace {

class ThrowsItself : public GenericVideoFilter {
public:
    ThrowsItself(const PClip& clip, int at) : GenericVideoFilter(clip), at_(at) {}

    PVideoFrame VANTRICE_CC_STDCALL GetFrame(int n, IScriptEnvironment* env) override {
        if (n == at_) throw AvisynthError("thrown by the plugin");
        return child->GetFrame(n, env);
    }

private:
    int at_;
};

AVSValue VANTRICE_CC_CDECL Create(AVSValue args, void*, IScriptEnvironment*) {
    const int at = args[1].AsInt(0);
    if (at < 0) throw AvisynthError("thrown by the plugin");
    return AVSValue(new ThrowsItself(args[0].AsClip(), at));
}

}  // namespace

VANTRICE_EXPORT const char* VANTRICE_CC_STDCALL AvisynthPluginInit(IScriptEnvironment* env) {
    env->AddFunction("ThrowsItself", "c[at]i", Create, nullptr);
    return nullptr;
}

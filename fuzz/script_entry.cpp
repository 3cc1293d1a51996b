/*
 * Runs the input as a script in a fresh environment, with a few small functions registered beside
 * the filters, and reads frames from the clip it may give back. Picture sides and the number of
 * frames read are bounded to keep a run short. A ScriptError is a normal end as long as it has a
 * message. The environment is declared outside the try block, so it outlives the evaluator and the
 * result; its destructor needs the clips to be gone.
 */
#include <string>
#include <string_view>

#include "fuzz/frame_pixels.h"
#include "fuzz/fuzz_entries.h"
#include "host/environment.h"
#include "host/filters/filter_functions.h"
#include "host/script/script_evaluator.h"
#include "host/script_error.h"
#include "host/sources/pulldown_source.h"

namespace {

// Larger pictures only make each run slower; the language is what is fuzzed.
constexpr int kMaxSide = 64;
constexpr int kMaxFramesRead = 8;

// PulldownSource with small defaults, refusing large pictures.
AVSValue VANTRICE_CC_CDECL ApplySmallPulldown(AVSValue args, void*, IScriptEnvironment*) {
    // The indexes follow the order of the parameter string in FuzzScript, and an omitted argument
    // takes the default given here. The frame count has no limit here, because RequestFrames
    // limits the reading.
    const int width = args[1].AsInt(16), height = args[2].AsInt(8);
    if (width > kMaxSide || height > kMaxSide) throw ScriptError("PulldownSource: too large for fuzzing");
    return AVSValue(new PulldownSource(args[0].AsInt(10), width, height, args[3].AsString("YUY2")));
}

// Takes one argument of every kind and gives back its clip.
AVSValue VANTRICE_CC_CDECL ApplyProbe(AVSValue args, void*, IScriptEnvironment* env) {
    // A true fifth argument raises an error with the string as its text, which takes a script
    // through ThrowError. The index order is c, i, f, s, b.
    if (args[4].AsBool(false)) env->ThrowError("Probe: %s", args[3].AsString("raised"));
    return args[0];
}

// Gives back its argument: ints, floats, strings and bools as values.
AVSValue VANTRICE_CC_CDECL ApplyValue(AVSValue args, void*, IScriptEnvironment*) {
    return args[0].Defined() ? args[0] : AVSValue(0);
}

void RequestFrames(const PClip& clip, Environment& env) {
    const VideoInfo vi = clip->GetVideoInfo();
    const int count = vi.num_frames < kMaxFramesRead ? vi.num_frames : kMaxFramesRead;
    // The pixels are dropped; reading them is the point, so that a sanitizer sees each access.
    for (int n = 0; n < count; ++n) FramePixels(*clip->GetFrame(n, &env).get(), vi);
    if (vi.num_frames > 0) {
        // Numbers outside the clip: the source clamps them.
        FramePixels(*clip->GetFrame(-1, &env).get(), vi);
        FramePixels(*clip->GetFrame(vi.num_frames, &env).get(), vi);
    }
}

}  // namespace

std::string FuzzScript(const uint8_t* data, size_t size, InjectedFault fault) {
    // A view needs no closing zero and keeps zero bytes inside the input.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Environment env;
    RegisterFilters(env);
    // Added after RegisterFilters, so these are found first should a name be registered twice: the
    // lookup starts with the newest function.
    env.AddFunction("PulldownSource", "[frames]i[width]i[height]i[pixel_type]s", ApplySmallPulldown, nullptr);
    env.AddFunction("Probe", "c[i]i[f]f[s]s[b]b", ApplyProbe, nullptr);
    env.AddFunction("Value", "[v]f", ApplyValue, nullptr);
    env.AddFunction("Text", "[v]s", ApplyValue, nullptr);
    try {
        ScriptEvaluator evaluator(env, "fuzz.avs");
        AVSValue result = evaluator.Run(text);
        if (fault == InjectedFault::kValueNotAClip) result = AVSValue(1);
        // An undefined result is fine, as a script need not produce a clip.
        if (result.Defined() && !result.IsClip()) return "a script's value is last, which only a clip sets";
        if (result.IsClip()) RequestFrames(result.AsClip(), env);
    } catch (const ScriptError& e) {
        const std::string message = fault == InjectedFault::kErrorWithoutMessage ? "" : e.what();
        if (message.empty()) return "a script error without a message";
    }
    return "";
}

/*
 * Turns the arguments of a script call into a newly made source clip. The matched argument array
 * arrives together with one shared SourceSettings object as user data, so a flag set by one call
 * is seen by the next. A source is built first, then given its read-ahead setting, and only then
 * wrapped as the script value that is returned.
 */
#include "host/sources/source_functions.h"

#include <string>

#include "host/script_error.h"
#include "host/sources/pulldown_source.h"
#include "host/sources/system_io.h"
#include "host/sources/y4m_source.h"
#if defined(VANTRICE_HAVE_FFMS2)
#include "host/sources/ffms2_source.h"
#endif

namespace {

// `source` comes in with no references: the returned value takes the first one and from then on
// keeps the clip alive.
AVSValue WithSettings(CachedSource* source, const SourceSettings& settings) {
    source->SetReadAhead(settings.read_ahead);
    return AVSValue(source);
}

AVSValue VANTRICE_CC_CDECL ApplyY4MSource(AVSValue args, void* user_data, IScriptEnvironment*) {
    auto* settings = static_cast<SourceSettings*>(user_data);
    const std::string path = args[0].AsString("");
    if (path == "-") {
        if (settings->stdin_taken) throw ScriptError("Y4MSource: standard input (\"-\") can be read only once");
        // Set before the source is built, so a stream with a bad header counts as taken too: its
        // bytes are already consumed.
        settings->stdin_taken = true;
        // Must precede the constructor, which reads the stream header at once.
        SetBinaryMode(stdin);
        return WithSettings(new Y4MSource(stdin, "standard input"), *settings);
    }
    return WithSettings(new Y4MSource(path), *settings);
}

AVSValue VANTRICE_CC_CDECL ApplyPulldownSource(AVSValue args, void* user_data, IScriptEnvironment*) {
    auto* settings = static_cast<SourceSettings*>(user_data);
    return WithSettings(new PulldownSource(args[0].AsInt(240), args[1].AsInt(720), args[2].AsInt(480),
                                      args[3].AsString("YUY2")),
                   *settings);
}

#if defined(VANTRICE_HAVE_FFMS2)
AVSValue VANTRICE_CC_CDECL ApplyVideoSource(AVSValue args, void* user_data, IScriptEnvironment*) {
    auto* settings = static_cast<SourceSettings*>(user_data);
    // Without track= the file's first video track; a negative number names
    // no track and would otherwise be taken for that default.
    if (args[2].Defined() && args[2].AsInt(0) < 0)
        throw ScriptError("VideoSource: \"" + std::string(args[0].AsString("")) + "\": track=" +
                          std::to_string(args[2].AsInt(0)) + " names no track (tracks count from 0)");
    // -1 can only mean that track= was left out, since negative numbers were refused above.
    return WithSettings(new Ffms2Source(args[0].AsString(""), args[1].AsString(""), args[2].AsInt(-1),
                                   settings->show_progress),
                   *settings);
}
#endif

}  // namespace

void RegisterSources(Environment& env, SourceSettings* settings) {
    // The apply functions index args in the order of the parameter string.
    env.AddFunction("Y4MSource", "s", ApplyY4MSource, settings);
    env.AddFunction("PulldownSource", "[frames]i[width]i[height]i[pixel_type]s", ApplyPulldownSource, settings);
#if defined(VANTRICE_HAVE_FFMS2)
    env.AddFunction("VideoSource", "s[pixel_type]s[track]i", ApplyVideoSource, settings);
#endif
}

#include "host/script/script_functions.h"

namespace {

AVSValue VANTRICE_CC_CDECL ApplyLoadPlugin(AVSValue args, void*, IScriptEnvironment* env) {
    // Only this host's Environment registers the function, so env is one.
    static_cast<Environment*>(env)->LoadPlugin(args[0].AsString(""));
    return AVSValue();
}

}  // namespace

void RegisterScriptFunctions(Environment& env) {
    env.AddFunction("LoadPlugin", "s", ApplyLoadPlugin, nullptr);
}

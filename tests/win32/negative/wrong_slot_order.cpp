// Negative build for the frame-server model: a plugin that lays the
// environment's slots out in a wrong order (AddFunction first, as a header
// of our own once had it). The model must refuse it.
class IScriptEnvironment {
public:
    virtual void __stdcall AddFunction(const char* name, const char* params, void* apply, void* user_data) = 0;
    virtual void __cdecl ThrowError(const char* format, ...) = 0;
};

extern "C" const char* __stdcall AvisynthPluginInit(IScriptEnvironment* env) {
    env->AddFunction("vantrice", "c[param1]s[param2]i[param3]i", nullptr, nullptr);
    return nullptr;
}

// The host's script environment: the function registry, plugin loading,
// error raising, the string store that keeps script texts alive, variables,
// and the frame services of the interface.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/argument_matcher.h"
#include "interface/host_interface.h"

struct RegisteredFunction {
    std::string name;
    std::string params_text;           // as registered
    std::vector<Parameter> params;
    ApplyFunc apply;
    void* user_data;
};

class Environment : public IScriptEnvironment {
public:
    Environment();
    // Runs the AtExit functions (last registered first), then unloads the
    // plugins: every clip a plugin made must be released first.
    ~Environment() override;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The interface's slots. Errors are raised as ScriptError.
    long VANTRICE_CC_STDCALL GetCPUFlags() override;
    char* VANTRICE_CC_STDCALL SaveString(const char* s, int length = -1) override;
    char* VANTRICE_CC_CDECL Sprintf(const char* fmt, ...) override;
    // args points at a va_list (on Win32 it is the va_list).
    char* VANTRICE_CC_STDCALL VSprintf(const char* fmt, void* args) override;
    [[noreturn]] void VANTRICE_CC_CDECL ThrowError(const char* fmt, ...) override;
    void VANTRICE_CC_STDCALL AddFunction(const char* name, const char* params, ApplyFunc apply,
                                         void* user_data) override;
    bool VANTRICE_CC_STDCALL FunctionExists(const char* name) override;
    // args: one value or an array of them; arg_names, when given, one name
    // per value (null for a positional one).
    AVSValue VANTRICE_CC_STDCALL Invoke(const char* name, const AVSValue args,
                                        const char** arg_names = nullptr) override;
    // Undefined when the variable is not set.
    AVSValue VANTRICE_CC_STDCALL GetVar(const char* name) override;
    // In the innermost context (PushContext), or the global one when there is
    // none. True when the variable was new.
    bool VANTRICE_CC_STDCALL SetVar(const char* name, const AVSValue& val) override;
    bool VANTRICE_CC_STDCALL SetGlobalVar(const char* name, const AVSValue& val) override;
    void VANTRICE_CC_STDCALL PushContext(int level = 0) override;
    void VANTRICE_CC_STDCALL PopContext() override;
    // A frame of the clip's layout: YUY2, RGB24, RGB32 or the host's YV12.
    PVideoFrame VANTRICE_CC_STDCALL NewVideoFrame(const VideoInfo& vi, int align = 8) override;
    // False when the frame is already the only one on its buffer; otherwise
    // replaces it by a copy of its own and returns true.
    bool VANTRICE_CC_STDCALL MakeWritable(PVideoFrame* frame) override;
    void VANTRICE_CC_STDCALL BitBlt(unsigned char* dst, int dst_pitch, const unsigned char* src, int src_pitch,
                                    int row_size, int height) override;
    void VANTRICE_CC_STDCALL AtExit(ShutdownFunc f, void* user_data) override;
    // Refuses a plugin that needs a later interface version than 1.
    void VANTRICE_CC_STDCALL CheckVersion(int version = 1) override;
    // A window into src's buffer; refused when it does not lie inside it.
    PVideoFrame VANTRICE_CC_STDCALL Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size,
                                             int new_height) override;

    // Loads a plugin library and calls its entry point; throws ScriptError
    // when the file cannot be loaded or has no entry point.
    void LoadPlugin(const std::string& path);

    // Case-insensitive, as script function names are; the latest
    // registration of a name wins. Null when unknown.
    const RegisteredFunction* FindFunction(std::string_view name) const;

    // Matches the arguments and calls the function. Throws ScriptError, also
    // for an AvisynthError the function throws.
    AVSValue Apply(std::string_view name, const std::vector<AVSValue>& positional,
                   const std::vector<NamedArgument>& named = {});

    // A copy of `text` that lives as long as this environment.
    const char* SaveString(std::string_view text);

private:
    struct ExitHook {
        ShutdownFunc f;
        void* user_data;
    };
    using Variables = std::map<std::string, AVSValue>;  // by lower-case name

    std::vector<RegisteredFunction> functions_;
    std::deque<std::string> strings_;
    std::vector<void*> libraries_;
    std::vector<ExitHook> exit_hooks_;
    Variables globals_;
    std::vector<Variables> contexts_;
};

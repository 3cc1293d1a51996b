// The host's script environment: the function registry, plugin loading,
// error raising and the string store that keeps script texts alive.
#pragma once

#include <deque>
#include <memory>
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
    // Unloads the plugins: every clip a plugin made must be released first.
    ~Environment() override;
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    void AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) override;
    [[noreturn]] void ThrowError(const char* format, ...) override;

    // Loads a plugin library and calls its entry point; throws ScriptError
    // when the file cannot be loaded or has no entry point.
    void LoadPlugin(const std::string& path);

    // Case-insensitive, as script function names are; the latest
    // registration of a name wins. Null when unknown.
    const RegisteredFunction* FindFunction(std::string_view name) const;

    // Matches the arguments and calls the function. Throws ScriptError.
    AVSValue Invoke(std::string_view name, const std::vector<AVSValue>& positional,
                    const std::vector<NamedArgument>& named = {});

    // A copy of `text` that lives as long as this environment.
    const char* SaveString(std::string_view text);

private:
    std::vector<RegisteredFunction> functions_;
    std::deque<std::string> strings_;
    std::vector<void*> libraries_;
};

#include "host/environment.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "host/plugin_library.h"
#include "host/script_error.h"

namespace {

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

Environment::Environment() = default;

// The registry points into the libraries (apply functions, and the names and
// parameter strings a plugin passed), so it goes first. Clips made by a
// plugin run its code when released: they must all be gone by now.
Environment::~Environment() {
    functions_.clear();
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) ClosePluginLibrary(*it);
}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
    if (!name || !*name) throw ScriptError("AddFunction: a function needs a name");
    if (!apply) throw ScriptError(std::string("AddFunction: function '") + name + "' has no apply function");
    RegisteredFunction f{name, params ? params : "", ParseParameters(params), apply, user_data};
    functions_.push_back(std::move(f));
}

void Environment::ThrowError(const char* format, ...) {
    std::string message;
    if (format) {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        int length = std::vsnprintf(nullptr, 0, format, args);
        va_end(args);
        if (length > 0) {
            message.resize(static_cast<size_t>(length) + 1);
            std::vsnprintf(message.data(), message.size(), format, again);
            message.resize(static_cast<size_t>(length));
        }
        va_end(again);
    }
    throw ScriptError(message);
}

void Environment::LoadPlugin(const std::string& path) {
    // The loader takes an empty name for the running program itself.
    if (path.empty()) throw ScriptError("cannot load plugin \"\": the path is empty");
    void* library = OpenPluginLibrary(path);
    PluginInitFunc init = nullptr;
    try {
        init = FindPluginEntryPoint(library, path);
    } catch (...) {
        ClosePluginLibrary(library);
        throw;
    }
    // Kept before the entry point runs: whatever it registers before a
    // failure still points into the library.
    libraries_.push_back(library);
    init(this);
}

const RegisteredFunction* Environment::FindFunction(std::string_view name) const {
    for (auto it = functions_.rbegin(); it != functions_.rend(); ++it) {
        if (SameName(it->name, name)) return &*it;
    }
    return nullptr;
}

AVSValue Environment::Invoke(std::string_view name, const std::vector<AVSValue>& positional,
                             const std::vector<NamedArgument>& named) {
    const RegisteredFunction* f = FindFunction(name);
    if (!f) throw ScriptError("there is no function named '" + std::string(name) + "'");
    std::vector<AVSValue> args = MatchArguments(f->name.c_str(), f->params, positional, named);
    return f->apply(AVSValue(args.data(), static_cast<int>(args.size())), f->user_data, this);
}

const char* Environment::SaveString(std::string_view text) {
    strings_.emplace_back(text);
    return strings_.back().c_str();
}

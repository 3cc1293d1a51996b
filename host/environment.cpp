/*
 * Keeps what scripts and plugins share: functions, variables, saved strings, loaded libraries and
 * exit hooks. A call by name goes through FindFunction and MatchArguments to the apply function,
 * and an error of the plugin interface comes out as a ScriptError. Variables live in the innermost
 * context, or in the global table when no context has been pushed. Functions, hooks and clips can
 * point into loaded libraries, which fixes the order in which the destructor lets go of them.
 */
#include "host/environment.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/frame_buffer.h"
#include "host/pixel_type.h"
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

// Variables are stored under this form, so their names match in any case. A null name becomes the
// empty name.
std::string LowerCase(const char* name) {
    std::string lower = name ? name : "";
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

std::string Format(const char* format, va_list args) {
    std::string message;
    if (!format) return message;
    va_list again;
    // The first vsnprintf uses up args, so the second pass needs a copy made beforehand.
    va_copy(again, args);
    // This pass only measures. "abc" gives 3 without the closing zero, so the buffer gets 4 and is
    // then cut back to 3. An empty result or a format error leaves the message empty.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    if (length > 0) {
        message.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(message.data(), message.size(), format, again);
        message.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return message;
}

bool Set(std::map<std::string, AVSValue>& table, const char* name, const AVSValue& val) {
    // try_emplace leaves an existing value alone, so it is replaced in a second step. The result
    // tells whether the name is new.
    auto [it, inserted] = table.try_emplace(LowerCase(name), val);
    if (!inserted) it->second = val;
    return inserted;
}

}  // namespace

Environment::Environment() = default;

// The AtExit functions and the registry point into the libraries (apply
// functions, and the names and parameter strings a plugin passed), so they
// go first. Clips made by a plugin run its code when released: they must all
// be gone by now. Variables may hold such clips, so they go before too.
Environment::~Environment() {
    // Hooks run newest first and before anything is cleared, so a hook can still use the variables
    // and functions of this environment.
    for (auto it = exit_hooks_.rbegin(); it != exit_hooks_.rend(); ++it) it->f(it->user_data, this);
    contexts_.clear();
    globals_.clear();
    functions_.clear();
    for (auto it = libraries_.rbegin(); it != libraries_.rend(); ++it) ClosePluginLibrary(*it);
    HostFrame::ReclaimReleased();
}

// No CPU features are announced: plugins choose their own code paths.
long Environment::GetCPUFlags() {
    return 0;
}

char* Environment::SaveString(const char* s, int length) {
    if (!s) s = "";
    // With a length, the copy ends at that many characters or at a zero byte, whichever comes
    // first: "abcdef" with 3 saves "abc". A negative length takes the whole string.
    const size_t n = length < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(length));
    strings_.emplace_back(s, n);
    // Callers keep this pointer, so the container of strings_ must not move its elements as it
    // grows. No method here removes a saved string.
    return strings_.back().data();
}

const char* Environment::SaveString(std::string_view text) {
    strings_.emplace_back(text);
    return strings_.back().c_str();
}

char* Environment::Sprintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = Format(fmt, args);
    va_end(args);
    strings_.push_back(std::move(text));
    return strings_.back().data();
}

char* Environment::VSprintf(const char* fmt, void* args) {
#if defined(_WIN32)
    // On Windows the va_list itself fits in the void pointer; elsewhere the caller passes the
    // address of one. Mixing up the two would read arguments from the wrong place.
    va_list list = static_cast<va_list>(args);
    std::string text = Format(fmt, list);
#else
    std::string text = Format(fmt, *static_cast<va_list*>(args));
#endif
    strings_.push_back(std::move(text));
    return strings_.back().data();
}

// Does not return, and other methods count on that: Subframe goes on to use its frame right after
// the check.
void Environment::ThrowError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string message = Format(fmt, args);
    va_end(args);
    throw ScriptError(message);
}

void Environment::AddFunction(const char* name, const char* params, ApplyFunc apply, void* user_data) {
    if (!name || !*name) throw ScriptError("AddFunction: a function needs a name");
    if (!apply) throw ScriptError(std::string("AddFunction: function '") + name + "' has no apply function");
    // The parameter string is parsed here, so a malformed one fails at registration and nothing is
    // added.
    RegisteredFunction f{name, params ? params : "", ParseParameters(params), apply, user_data};
    // A name already in use is not replaced. The new entry goes behind the old one and is found
    // first.
    functions_.push_back(std::move(f));
}

bool Environment::FunctionExists(const char* name) {
    return name && FindFunction(name);
}

AVSValue Environment::Invoke(const char* name, const AVSValue args, const char** arg_names) {
    if (!name) throw ScriptError("Invoke: a function needs a name");
    std::vector<AVSValue> positional;
    std::vector<NamedArgument> named;
    // An array gives its elements, any other defined value counts as a single argument, and an
    // undefined one means no arguments.
    const int count = args.IsArray() ? args.ArraySize() : args.Defined() ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        const AVSValue& value = args[i];
        // A null table, or a null entry in it, marks a positional argument. A table must have an
        // entry for each value.
        if (arg_names && arg_names[i])
            named.push_back({arg_names[i], value});
        else if (!named.empty())
            throw ScriptError(std::string(name) + ": a positional argument follows a named one");
        else
            positional.push_back(value);
    }
    return Apply(name, positional, named);
}

AVSValue Environment::GetVar(const char* name) {
    const std::string key = LowerCase(name);
    // Only the innermost context is searched before the globals; variables of the contexts below
    // it stay hidden. An unknown name gives an undefined value.
    if (!contexts_.empty()) {
        auto local = contexts_.back().find(key);
        if (local != contexts_.back().end()) return local->second;
    }
    auto global = globals_.find(key);
    return global != globals_.end() ? global->second : AVSValue();
}

bool Environment::SetVar(const char* name, const AVSValue& val) {
    // Inside a context this makes or changes a local variable, even if a global has the same name.
    // SetGlobalVar reaches past the context.
    return Set(contexts_.empty() ? globals_ : contexts_.back(), name, val);
}

bool Environment::SetGlobalVar(const char* name, const AVSValue& val) {
    return Set(globals_, name, val);
}

// The number is ignored; each call adds one empty context, to be matched by one PopContext.
void Environment::PushContext(int) {
    contexts_.emplace_back();
}

void Environment::PopContext() {
    if (contexts_.empty()) throw ScriptError("PopContext: no context to pop");
    contexts_.pop_back();
}

PVideoFrame Environment::NewVideoFrame(const VideoInfo& vi, int align) {
    // Only powers of two are kept: 16 & 15 is 0, but 12 & 11 is 8, so 12 is replaced by 8.
    if (align <= 0 || (align & (align - 1)) != 0) align = 8;
    // Worked out in long long, since a large width times the bytes per pixel can exceed an int.
    // For YV12 this is the luma row, one byte per pixel.
    const long long row_size = static_cast<long long>(vi.width) * (IsYV12(vi) ? 1 : vi.BytesPerPixel());
    // A row of no bytes is accepted only for a width of 0; with any other width it means that the
    // pixel type gives no size.
    if (row_size <= 0 && vi.width != 0) ThrowError("NewVideoFrame: the clip has no pixel type or a negative width");
    if (row_size > 0x7fffffff) ThrowError("NewVideoFrame: the frame is too large");
    try {
        if (IsYV12(vi)) return HostFrame::CreatePlanar(vi.width, vi.height, align);
        return HostFrame::Create(static_cast<int>(row_size), vi.height, align);
    } catch (const std::invalid_argument& e) {
        throw ScriptError(std::string("NewVideoFrame: ") + e.what());
    }
}

bool Environment::MakeWritable(PVideoFrame* frame) {
    if (!frame || !*frame) return false;
    VideoFrame* f = frame->get();
    // Both counts must be 1: another frame can be a window on the same buffer and would see the
    // writes. False therefore means that the frame was not replaced.
    if (f->refcount == 1 && f->vfb->refcount == 1) return false;
    const HostFrame& from = HostFrame::Of(*frame);
    // Only a planar frame has chroma rows, so their width decides which kind of copy is made.
    const bool planar = from.GetRowSize(HostFrame::PLANAR_U) > 0;
    PVideoFrame copy = planar ? HostFrame::CreatePlanar(from.GetRowSize(), from.GetHeight())
                              : HostFrame::Create(from.GetRowSize(), from.GetHeight());
    HostFrame& to = HostFrame::Of(copy);
    for (HostFrame::Plane p : {HostFrame::PLANAR_Y, HostFrame::PLANAR_U, HostFrame::PLANAR_V}) {
        // An interleaved frame has its picture in the first plane alone, so the loop ends after
        // that one.
        if (!planar && p != HostFrame::PLANAR_Y) break;
        BitBlt(to.GetWritePtr(p), to.GetPitch(p), from.GetReadPtr(p), from.GetPitch(p), from.GetRowSize(p),
               from.GetHeight(p));
    }
    *frame = copy;
    return true;
}

void Environment::BitBlt(unsigned char* dst, int dst_pitch, const unsigned char* src, int src_pitch, int row_size,
                         int height) {
    // Nothing is copied for a null pointer or an empty size, which also keeps a negative row size
    // from turning into a huge size_t.
    if (!dst || !src || row_size <= 0 || height <= 0) return;
    // Copied row by row because the two pitches may differ. The offsets are worked out in long
    // long, as row times pitch can exceed an int.
    for (int y = 0; y < height; ++y)
        std::memmove(dst + static_cast<long long>(y) * dst_pitch, src + static_cast<long long>(y) * src_pitch,
                     static_cast<size_t>(row_size));
}

void Environment::AtExit(ShutdownFunc f, void* user_data) {
    // A null function is ignored, so the destructor can call each stored hook without a test.
    if (f) exit_hooks_.push_back({f, user_data});
}

void Environment::CheckVersion(int version) {
    if (version > 1) ThrowError("the plugin needs interface version %d; this host has version 1", version);
}

PVideoFrame Environment::Subframe(PVideoFrame src, int rel_offset, int new_pitch, int new_row_size, int new_height) {
    if (!src) ThrowError("Subframe: no frame");
    try {
        return HostFrame::Window(src, rel_offset, new_pitch, new_row_size, new_height);
    } catch (const std::invalid_argument& e) {
        throw ScriptError(std::string("Subframe: ") + e.what());
    }
}

void Environment::LoadPlugin(const std::string& path) {
    // The loader takes an empty name for the running program itself.
    if (path.empty()) throw ScriptError("cannot load plugin \"\": the path is empty");
    // From here until it is stored in libraries_, the library is closed by nobody else. A failed
    // search for the entry point must therefore close it before passing the error on.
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

// Searches from the newest entry back, so a later registration hides an earlier one of the same
// name, as when a plugin brings its own version of a filter.
const RegisteredFunction* Environment::FindFunction(std::string_view name) const {
    for (auto it = functions_.rbegin(); it != functions_.rend(); ++it) {
        if (SameName(it->name, name)) return &*it;
    }
    return nullptr;
}

AVSValue Environment::Apply(std::string_view name, const std::vector<AVSValue>& positional,
                            const std::vector<NamedArgument>& named) {
    const RegisteredFunction* f = FindFunction(name);
    if (!f) throw ScriptError("there is no function named '" + std::string(name) + "'");
    // Messages carry the name as it was registered, not as the caller spelled it.
    std::vector<AVSValue> args = MatchArguments(f->name.c_str(), f->params, positional, named);
    // Matching stays outside the try block, since it throws ScriptError already. A null message
    // becomes an empty text, because a string must not be built from a null pointer.
    try {
        return f->apply(AVSValue(args.data(), static_cast<int>(args.size())), f->user_data, this);
    } catch (const AvisynthError& e) {
        // The interface's own error, which a plugin may throw itself.
        throw ScriptError(e.msg ? e.msg : "");
    }
}

// vapoursynth_c_host: runs vantrice.CombScores in a real VapourSynth core
// through the core's C API (getVapourSynthAPI), as a program embedding
// VapourSynth does, with no Python. The same source is built for Linux and
// for 64-bit Windows, so that both builds of the plugin meet one driver and
// their outputs can be compared byte for byte.
//
//   vapoursynth_c_host CORE PLUGIN CLIP.y4m PREPARATION [options] [KEY=VALUE...]
//
// CORE          libvapoursynth.so or libvapoursynth.dll
// PLUGIN        loaded with std.LoadPlugin; "-" loads none, for the core's
//               autoloading to find it
// CLIP.y4m      the source (y4m_source.h), or BlankClip:N for N frames of
//               std.BlankClip, 16x16 GRAY8
// PREPARATION   what the source is turned into before the filter: a name of
//               kPreparations below
// KEY=VALUE     an argument of CombScores after the clip: a whole number is
//               an integer, anything else data, in which "\0" is a NUL byte
// --requests N  frames in flight at once, requested in order (default 1)
// --scores FILE the property of each output frame, in frame order, one line
//               each: "n v0 ... v9"
// --pass-through each output frame n must share its planes with frame n of
//               the filter's input and keep its properties
//
// Standard output gets the plugin's registration, the output clip, and an
// error as "vapoursynth_c_host: [frame N: ]TEXT" (exit code 1; 2 for a
// wrong command line). The core's warnings go to standard error; a core that
// still holds frames or filters when freed is an error too.
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <VapourSynth4.h>

#include "tests/hosts/vapoursynth_c_host/vapoursynth_library.h"
#include "tests/hosts/vapoursynth_c_host/y4m_source.h"

namespace {

constexpr const char* kProperty = "VantriceCombScores";
// A source clip named so instead of a file: std.BlankClip of this length, 16x16 GRAY8.
constexpr const char* kBlankClip = "BlankClip:";

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The core's messages: warnings and worse to standard error, and whether
// one said the core was freed with something still held.
struct CoreMessages {
    std::mutex mutex;
    bool left_behind = false;
};

void VS_CC OnMessage(int type, const char* message, void* user_data) {
    if (type < mtWarning) return;
    auto* messages = static_cast<CoreMessages*>(user_data);
    const std::lock_guard<std::mutex> lock(messages->mutex);
    std::fprintf(stderr, "vapoursynth: %s\n", message);
    if (std::strncmp(message, "Core freed but", 14) == 0) messages->left_behind = true;
}

class Host {
public:
    Host(const VSAPI* api, VSCore* core) : api(api), core(core) {}

    // ns.name(args) of a plugin of the core; the clip it returns.
    VSNode* Invoke(const char* ns, const char* name, const std::function<void(VSMap*)>& fill) const {
        VSPlugin* plugin = api->getPluginByNamespace(ns, core);
        if (!plugin) throw HostError(std::string("the core has no plugin of namespace ") + ns);
        VSMap* args = api->createMap();
        fill(args);
        VSMap* result = api->invoke(plugin, name, args);
        api->freeMap(args);
        if (const char* error = api->mapGetError(result)) {
            const std::string text = error;
            api->freeMap(result);
            throw HostError(text);
        }
        VSNode* node = api->mapGetNode(result, "clip", 0, nullptr);
        api->freeMap(result);
        return node;
    }

    // ns.name(clip, ...): takes over the reference to clip.
    VSNode* Apply(const char* ns, const char* name, VSNode* clip,
                  const std::function<void(VSMap*)>& fill = [](VSMap*) {}) const {
        return Invoke(ns, name, [&](VSMap* args) {
            api->mapConsumeNode(args, "clip", clip, maAppend);
            fill(args);
        });
    }

    VSNode* Resized(const char* kernel, VSNode* clip, int format, const char* matrix_in = nullptr) const {
        return Apply("resize", kernel, clip, [&](VSMap* args) {
            api->mapSetInt(args, "format", format, maReplace);
            if (matrix_in) api->mapSetData(args, "matrix_in_s", matrix_in, -1, dtUtf8, maReplace);
        });
    }

    VSNode* Luma(VSNode* clip) const {
        return Invoke("std", "ShufflePlanes", [&](VSMap* args) {
            api->mapConsumeNode(args, "clips", clip, maAppend);
            api->mapSetInt(args, "planes", 0, maAppend);
            api->mapSetInt(args, "colorfamily", cfGray, maReplace);
        });
    }

    VSNode* Cropped(VSNode* clip, int right, int bottom) const {
        return Apply("std", "Crop", clip, [&](VSMap* args) {
            api->mapSetInt(args, "right", right, maReplace);
            api->mapSetInt(args, "bottom", bottom, maReplace);
        });
    }

    // The clip followed by other, which differs from it in format or size.
    VSNode* SplicedWith(VSNode* clip, VSNode* other) const {
        return Invoke("std", "Splice", [&](VSMap* args) {
            api->mapConsumeNode(args, "clips", clip, maAppend);
            api->mapConsumeNode(args, "clips", other, maAppend);
            api->mapSetInt(args, "mismatch", 1, maReplace);
        });
    }

    VSNode* FailingAt(VSNode* clip, int failing_frame, const char* message) const;

    const VSAPI* const api;
    VSCore* const core;
};

// A filter passing its clip through, but for one frame, which fails: an
// error of the input, as a broken source or script gives one.
struct FailingInput {
    VSNode* node;
    int failing_frame;
    std::string message;
};

const VSFrame* VS_CC FailingGetFrame(int n, int activation_reason, void* instance_data, void**,
                                     VSFrameContext* frame_ctx, VSCore*, const VSAPI* api) {
    auto* self = static_cast<FailingInput*>(instance_data);
    if (activation_reason == arInitial) {
        api->requestFrameFilter(n, self->node, frame_ctx);
        return nullptr;
    }
    if (activation_reason != arAllFramesReady) return nullptr;
    if (n == self->failing_frame) {
        api->setFilterError(self->message.c_str(), frame_ctx);
        return nullptr;
    }
    return api->getFrameFilter(n, self->node, frame_ctx);
}

void VS_CC FailingFree(void* instance_data, VSCore*, const VSAPI* api) {
    auto* self = static_cast<FailingInput*>(instance_data);
    api->freeNode(self->node);
    delete self;
}

VSNode* Host::FailingAt(VSNode* clip, int failing_frame, const char* message) const {
    const VSFilterDependency dependency = {clip, rpStrictSpatial};
    return api->createVideoFilter2("FailingInput", api->getVideoInfo(clip), FailingGetFrame, FailingFree,
                                   fmParallel, &dependency, 1, new FailingInput{clip, failing_frame, message},
                                   core);
}

// What the source is turned into before the filter. Each takes over the
// reference to the source.
const std::map<std::string, std::function<VSNode*(const Host&, VSNode*)>> kPreparations = {
    {"none", [](const Host&, VSNode* clip) { return clip; }},
    {"Gray8", [](const Host& h, VSNode* clip) { return h.Luma(clip); }},
    {"YUV444P8", [](const Host& h, VSNode* clip) { return h.Resized("Point", clip, pfYUV444P8); }},
    {"RGB24", [](const Host& h, VSNode* clip) { return h.Resized("Bicubic", clip, pfRGB24, "170m"); }},
    {"YUV422P16", [](const Host& h, VSNode* clip) { return h.Resized("Point", clip, pfYUV422P16); }},
    {"YUV420P10", [](const Host& h, VSNode* clip) { return h.Resized("Point", clip, pfYUV420P10); }},
    {"GrayS", [](const Host& h, VSNode* clip) { return h.Resized("Point", clip, pfGrayS); }},
    {"variable-format",
     [](const Host& h, VSNode* clip) {
         return h.SplicedWith(clip, h.Resized("Point", h.api->addNodeRef(clip), pfYUV420P8));
     }},
    {"variable-size",
     [](const Host& h, VSNode* clip) { return h.SplicedWith(clip, h.Cropped(h.api->addNodeRef(clip), 2, 0)); }},
    {"one-frame",
     [](const Host& h, VSNode* clip) {
         return h.Apply("std", "Trim", clip, [&](VSMap* args) { h.api->mapSetInt(args, "length", 1, maReplace); });
     }},
    {"odd-width", [](const Host& h, VSNode* clip) { return h.Cropped(h.Luma(clip), 1, 0); }},
    {"odd-height", [](const Host& h, VSNode* clip) { return h.Cropped(h.Resized("Point", clip, pfYUV444P8), 0, 1); }},
    {"odd-size", [](const Host& h, VSNode* clip) { return h.Cropped(h.Luma(clip), 1, 1); }},
    {"fails-at-5", [](const Host& h, VSNode* clip) { return h.FailingAt(clip, 5, "the input fails at frame five"); }},
};

struct Options {
    std::string core_library, plugin, clip, preparation, scores;
    int requests = 1;
    bool pass_through = false;
    std::vector<std::pair<std::string, std::string>> arguments;
};

bool ParseOptions(int argc, char** argv, Options* o) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--requests" && i + 1 < argc) {
            o->requests = std::atoi(argv[++i]);
            if (o->requests < 1) return false;
        } else if (arg == "--scores" && i + 1 < argc) {
            o->scores = argv[++i];
        } else if (arg == "--pass-through") {
            o->pass_through = true;
        } else if (positional.size() < 4) {
            positional.push_back(arg);
        } else if (const size_t equals = arg.find('='); equals != std::string::npos && equals > 0) {
            o->arguments.emplace_back(arg.substr(0, equals), arg.substr(equals + 1));
        } else {
            return false;
        }
    }
    if (positional.size() != 4) return false;
    o->core_library = positional[0];
    o->plugin = positional[1];
    o->clip = positional[2];
    o->preparation = positional[3];
    return kPreparations.count(o->preparation) == 1;
}

// An argument's value as the map holds it: a whole number as an integer
// (64 bits), anything else as data.
void SetArgument(VSMap* args, const std::string& key, const std::string& value, const VSAPI* api) {
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(value.c_str(), &end, 10);
    if (!value.empty() && *end == '\0' && errno == 0) {
        api->mapSetInt(args, key.c_str(), number, maReplace);
        return;
    }
    std::string data;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value.compare(i, 2, "\\0") == 0) {
            data.push_back('\0');
            ++i;
        } else {
            data.push_back(value[i]);
        }
    }
    api->mapSetData(args, key.c_str(), data.data(), static_cast<int>(data.size()), dtUtf8, maReplace);
}

std::string FormatName(const VSVideoFormat& format, const VSAPI* api) {
    char name[32];
    return api->getVideoFormatName(&format, name) ? name : "an unnamed format";
}

void LoadPlugin(const Host& host, const std::string& path) {
    VSPlugin* std_plugin = host.api->getPluginByID("com.vapoursynth.std", host.core);
    VSMap* args = host.api->createMap();
    host.api->mapSetData(args, "path", path.c_str(), -1, dtUtf8, maReplace);
    VSMap* result = host.api->invoke(std_plugin, "LoadPlugin", args);
    host.api->freeMap(args);
    const char* error = host.api->mapGetError(result);
    const std::string text = error ? error : "";
    host.api->freeMap(result);
    if (error) throw HostError(text);
}

// The plugin as the core registered it.
void PrintPlugin(const Host& host) {
    VSPlugin* plugin = host.api->getPluginByNamespace("vantrice", host.core);
    if (!plugin) throw HostError("the core knows no plugin of namespace vantrice");
    const int version = host.api->getPluginVersion(plugin);
    std::printf("plugin: %s, namespace %s, version %d.%d, \"%s\"\n", host.api->getPluginID(plugin),
                host.api->getPluginNamespace(plugin), version >> 16, version & 0xffff, host.api->getPluginName(plugin));
    for (VSPluginFunction* f = host.api->getNextPluginFunction(nullptr, plugin); f;
         f = host.api->getNextPluginFunction(f, plugin))
        std::printf("function: %s(%s) -> %s\n", host.api->getPluginFunctionName(f),
                    host.api->getPluginFunctionArguments(f), host.api->getPluginFunctionReturnType(f));
}

// Every frame of the clip, `requests` in flight at once, asked for in
// order: each frame's scores, or its error.
struct Results {
    std::mutex mutex;
    std::condition_variable done;
    int in_flight = 0;
    std::vector<std::vector<int64_t>> scores;
    std::vector<std::string> errors;
    const VSAPI* api = nullptr;
};

void VS_CC OnFrame(void* user_data, const VSFrame* frame, int n, VSNode*, const char* error) {
    auto* results = static_cast<Results*>(user_data);
    std::vector<int64_t> values;
    std::string failure;
    if (frame) {
        const VSMap* props = results->api->getFramePropertiesRO(frame);
        int missing = 0;
        const int64_t* array = results->api->mapGetIntArray(props, kProperty, &missing);
        const int count = results->api->mapNumElements(props, kProperty);
        if (missing || results->api->mapGetType(props, kProperty) != ptInt)
            failure = std::string("no integer property ") + kProperty;
        else
            values.assign(array, array + count);
        results->api->freeFrame(frame);
    } else {
        failure = error ? error : "no frame and no error";
    }
    const std::lock_guard<std::mutex> lock(results->mutex);
    results->scores[n] = values;
    results->errors[n] = failure;
    --results->in_flight;
    results->done.notify_one();
}

void RequestAll(const Host& host, VSNode* clip, int requests, Results* results) {
    const int frames = host.api->getVideoInfo(clip)->numFrames;
    results->api = host.api;
    results->scores.assign(frames, {});
    results->errors.assign(frames, {});
    std::unique_lock<std::mutex> lock(results->mutex);
    for (int next = 0; next < frames || results->in_flight > 0;) {
        if (next < frames && results->in_flight < requests) {
            ++results->in_flight;
            lock.unlock();
            host.api->getFrameAsync(next++, clip, OnFrame, results);
            lock.lock();
        } else {
            results->done.wait(lock);
        }
    }
}

// Frame n of the output against frame n of the input: the same planes, not
// copies, and the input's properties with the scores added.
void CheckPassThrough(const Host& host, VSNode* input, VSNode* output) {
    const VSAPI* api = host.api;
    const int frames = api->getVideoInfo(output)->numFrames;
    for (int n = 0; n < frames; ++n) {
        char error[512] = {};
        const VSFrame* in = api->getFrame(n, input, error, sizeof error);
        const VSFrame* out = in ? api->getFrame(n, output, error, sizeof error) : nullptr;
        std::string problem = in && out ? "" : error;
        for (int p = 0; problem.empty() && p < api->getVideoFrameFormat(in)->numPlanes; ++p)
            if (api->getReadPtr(in, p) != api->getReadPtr(out, p)) problem = "plane " + std::to_string(p) + " is a copy";
        const VSMap* in_props = in ? api->getFramePropertiesRO(in) : nullptr;
        const VSMap* out_props = out ? api->getFramePropertiesRO(out) : nullptr;
        if (problem.empty() && api->mapNumKeys(out_props) != api->mapNumKeys(in_props) + 1)
            problem = std::to_string(api->mapNumKeys(out_props)) + " properties, not " +
                      std::to_string(api->mapNumKeys(in_props) + 1);
        for (int k = 0; problem.empty() && k < api->mapNumKeys(in_props); ++k) {
            const char* key = api->mapGetKey(in_props, k);
            int e1 = 0, e2 = 0;
            if (api->mapGetType(in_props, key) != ptInt ||
                api->mapGetInt(in_props, key, 0, &e1) != api->mapGetInt(out_props, key, 0, &e2) || e1 || e2)
                problem = std::string("property ") + key + " not kept";
        }
        if (problem.empty() && api->mapNumElements(out_props, kProperty) != 10) problem = "no ten scores";
        if (in) api->freeFrame(in);
        if (out) api->freeFrame(out);
        if (!problem.empty()) throw HostError("pass-through, frame " + std::to_string(n) + ": " + problem);
    }
    std::printf("pass-through: %d frames, each sharing the input frame's planes and keeping its properties\n",
                frames);
}

// Runs the command in the core; returns the exit code.
int Run(const Host& host, const Options& o) {
    const VSAPI* api = host.api;
    if (o.plugin != "-") LoadPlugin(host, o.plugin);
    PrintPlugin(host);
    std::string error;
    VSNode* source = nullptr;
    if (o.clip.rfind(kBlankClip, 0) == 0) {
        // Frames made at once, on any thread: every request's work is the filter's.
        const int length = std::atoi(o.clip.c_str() + std::strlen(kBlankClip));
        source = host.Invoke("std", "BlankClip", [&](VSMap* args) {
            for (const char* key : {"width", "height"}) api->mapSetInt(args, key, 16, maReplace);
            api->mapSetInt(args, "format", pfGray8, maReplace);
            api->mapSetInt(args, "length", length, maReplace);
            api->mapSetInt(args, "keep", 1, maReplace);
        });
    } else if (!(source = OpenY4mSource(o.clip, host.core, api, &error))) {
        throw HostError(error);
    }
    VSNode* input = kPreparations.at(o.preparation)(host, source);
    VSNode* output = nullptr;
    try {
        output = host.Apply("vantrice", "CombScores", api->addNodeRef(input), [&](VSMap* args) {
            for (const auto& [key, value] : o.arguments) SetArgument(args, key, value, api);
        });
    } catch (...) {
        api->freeNode(input);
        throw;
    }
    const VSVideoInfo* vi = api->getVideoInfo(output);
    std::printf("clip: %d frames, %dx%d %s, %lld/%lld fps\n", vi->numFrames, vi->width, vi->height,
                FormatName(vi->format, api).c_str(), static_cast<long long>(vi->fpsNum),
                static_cast<long long>(vi->fpsDen));

    Results results;
    RequestAll(host, output, o.requests, &results);
    int status = 0;
    for (size_t n = 0; n < results.errors.size(); ++n) {
        if (results.errors[n].empty()) continue;
        std::printf("vapoursynth_c_host: frame %d: %s\n", static_cast<int>(n), results.errors[n].c_str());
        status = 1;
    }
    if (status == 0 && !o.scores.empty()) {
        FILE* file = std::fopen(o.scores.c_str(), "wb");
        if (!file) throw HostError("cannot write " + o.scores);
        for (size_t n = 0; n < results.scores.size(); ++n) {
            std::fprintf(file, "%d", static_cast<int>(n));
            for (int64_t v : results.scores[n]) std::fprintf(file, " %lld", static_cast<long long>(v));
            std::fputc('\n', file);
        }
        std::fclose(file);
    }
    try {
        if (status == 0 && o.pass_through) CheckPassThrough(host, input, output);
    } catch (...) {
        api->freeNode(output);
        api->freeNode(input);
        throw;
    }
    api->freeNode(output);
    api->freeNode(input);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: vapoursynth_c_host CORE PLUGIN|- CLIP.y4m|BlankClip:N PREPARATION [--requests N] [--scores FILE] "
                     "[--pass-through] [KEY=VALUE...]\npreparations:");
        for (const auto& [name, prepare] : kPreparations) std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    std::string error;
    const VSAPI* api = LoadVapourSynth(options.core_library, &error);
    if (!api) {
        std::printf("vapoursynth_c_host: %s\n", error.c_str());
        return 2;
    }
    CoreMessages messages;
    VSCore* core = api->createCore(0);
    api->addLogHandler(OnMessage, nullptr, &messages, core);
    int status;
    try {
        status = Run(Host(api, core), options);
    } catch (const HostError& e) {
        std::printf("vapoursynth_c_host: %s\n", e.what());
        status = 1;
    }
    std::fflush(stdout);
    api->freeCore(core);
    if (messages.left_behind) {
        std::printf("vapoursynth_c_host: the core was freed with frames or filters still held\n");
        return 1;
    }
    return status;
}

// avisynthplus_c_host.exe: runs a script in AviSynth+ for 64-bit Windows
// (AviSynth.dll, under Wine here) through the host's C interface, and
// requests every frame of its final clip once, in order.
//
//   avisynthplus_c_host.exe AVISYNTH_DLL [--prefetch N] [--references VAR] [--closed FILE]
//                           [--count-open-files PLUGIN_DLL] (SCRIPT | -e TEXT)
//
// --prefetch N      the final clip through Prefetch(N)
// --references VAR  before and after each request, count the references to
//                   frame n of the clip in the script's global VAR (its
//                   frame object's and its buffer's): a request that fails
//                   must leave none behind
// --closed FILE     once the environment is deleted, FILE (a source's) must
//                   be closed: deleting it fails while a clip that reads it
//                   was never released
// --count-open-files PLUGIN_DLL
//                   load the plugin first and count the files it holds open
//                   at once (tests/support/open_files_counter.h); at the
//                   end, "at most N files open at once"
//
// Everything is printed on standard output: an error as
// "avisynthplus_c_host: [frame N: ]TEXT", and the exit code is then 1.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define AVSC_NO_DECLSPEC
#include <avisynth_c.h>

#include "tests/support/open_files_counter.h"

namespace {

// The part of the C interface used here, found by name in the DLL.
struct Api {
    avs_create_script_environment_func avs_create_script_environment;
    avs_delete_script_environment_func avs_delete_script_environment;
    avs_get_error_func avs_get_error;
    avs_invoke_func avs_invoke;
    avs_get_var_func avs_get_var;
    avs_release_value_func avs_release_value;
    avs_take_clip_func avs_take_clip;
    avs_release_clip_func avs_release_clip;
    avs_get_video_info_func avs_get_video_info;
    avs_get_frame_func avs_get_frame;
    avs_release_video_frame_func avs_release_video_frame;
    avs_clip_get_error_func avs_clip_get_error;
};

bool LoadApi(HMODULE dll, Api& api) {
    bool all = true;
    auto find = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<decltype(+slot)>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
        if (!slot) {
            printf("avisynthplus_c_host: AviSynth.dll has no %s\n", name);
            all = false;
        }
    };
    find(api.avs_create_script_environment, "avs_create_script_environment");
    find(api.avs_delete_script_environment, "avs_delete_script_environment");
    find(api.avs_get_error, "avs_get_error");
    find(api.avs_invoke, "avs_invoke");
    find(api.avs_get_var, "avs_get_var");
    find(api.avs_release_value, "avs_release_value");
    find(api.avs_take_clip, "avs_take_clip");
    find(api.avs_release_clip, "avs_release_clip");
    find(api.avs_get_video_info, "avs_get_video_info");
    find(api.avs_get_frame, "avs_get_frame");
    find(api.avs_release_video_frame, "avs_release_video_frame");
    find(api.avs_clip_get_error, "avs_clip_get_error");
    return all;
}

struct Options {
    const char* dll = nullptr;
    const char* script = nullptr;
    bool is_text = false;
    int prefetch = 0;
    const char* references = nullptr;
    const char* closed = nullptr;
    const char* counted_plugin = nullptr;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    if (argc < 3) return false;
    o.dll = argv[1];
    for (int i = 2; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (strcmp(argv[i], "--prefetch") == 0 && has_value) {
            o.prefetch = atoi(argv[++i]);
            if (o.prefetch < 1) return false;
        } else if (strcmp(argv[i], "--references") == 0 && has_value) {
            o.references = argv[++i];
        } else if (strcmp(argv[i], "--closed") == 0 && has_value) {
            o.closed = argv[++i];
        } else if (strcmp(argv[i], "--count-open-files") == 0 && has_value) {
            o.counted_plugin = argv[++i];
        } else if (strcmp(argv[i], "-e") == 0 && has_value && !o.script) {
            o.script = argv[++i];
            o.is_text = true;
        } else if (argv[i][0] != '-' && !o.script) {
            o.script = argv[i];
        } else {
            return false;
        }
    }
    return o.script != nullptr;
}

// The references to a frame as the host counts them: the frame object's
// own, and its buffer's, which every frame that shows the buffer holds.
struct References {
    const AVS_VideoFrame* frame;
    long frame_count;
    long buffer_count;
};

// Asked for a few times first: the host's cache settles on what it keeps of
// a frame only after some requests (3.4: frame 0 on its third, at the start
// of a clip), and the frame asked for last holds a reference more.
References CountReferences(const Api& api, AVS_Clip* clip, int n) {
    References counted = {nullptr, 0, 0};
    for (int request = 0; request < 5; ++request) {
        AVS_VideoFrame* frame = api.avs_get_frame(clip, n);
        if (!frame) return {nullptr, 0, 0};
        // Less the one held here.
        counted = {frame, frame->_refcount - 1, frame->_vfb->refcount};
        api.avs_release_video_frame(frame);
    }
    return counted;
}

int Run(const Api& api, AVS_ScriptEnvironment* env, const Options& o) {
    AVS_Value value = api.avs_invoke(env, o.is_text ? "Eval" : "Import", avs_new_value_string(o.script), nullptr);
    if (avs_is_error(value)) {
        printf("avisynthplus_c_host: %s\n", avs_as_error(value));
        return 1;
    }
    if (!avs_is_clip(value)) {
        printf("avisynthplus_c_host: the script's value is not a clip\n");
        api.avs_release_value(value);
        return 1;
    }
    if (o.prefetch > 0) {
        AVS_Value args[2] = {value, avs_new_value_int(o.prefetch)};
        AVS_Value prefetched = api.avs_invoke(env, "Prefetch", avs_new_value_array(args, 2), nullptr);
        api.avs_release_value(value);
        value = prefetched;
        if (avs_is_error(value)) {
            printf("avisynthplus_c_host: %s\n", avs_as_error(value));
            return 1;
        }
    }
    AVS_Clip* clip = api.avs_take_clip(value, env);
    AVS_Clip* watched = nullptr;
    AVS_Value watched_value = avs_void;
    if (o.references) {
        watched_value = api.avs_get_var(env, o.references);
        if (!avs_is_clip(watched_value)) {
            printf("avisynthplus_c_host: %s is no clip\n", o.references);
            api.avs_release_clip(clip);
            api.avs_release_value(value);
            return 1;
        }
        watched = api.avs_take_clip(watched_value, env);
    }

    int rc = 0;
    const int frames = api.avs_get_video_info(clip)->num_frames;
    for (int n = 0; n < frames; ++n) {
        const References before = watched ? CountReferences(api, watched, n) : References{};
        AVS_VideoFrame* frame = api.avs_get_frame(clip, n);
        if (frame) {
            api.avs_release_video_frame(frame);
        } else {
            printf("avisynthplus_c_host: frame %d: %s\n", n, api.avs_clip_get_error(clip));
            rc = 1;
        }
        if (!watched) {
            if (rc) break;
            continue;
        }
        const References after = CountReferences(api, watched, n);
        if (!before.frame || after.frame != before.frame) {
            printf("avisynthplus_c_host: frame %d of %s was not kept by the host: no references to compare\n", n,
                   o.references);
            rc = 1;
        } else if (after.frame_count != before.frame_count || after.buffer_count != before.buffer_count) {
            printf("avisynthplus_c_host: frame %d of %s: %ld frame and %ld buffer references before the request, "
                   "%ld and %ld after\n",
                   n, o.references, before.frame_count, before.buffer_count, after.frame_count, after.buffer_count);
            rc = 1;
        } else {
            printf("references of frame %d of %s: %ld and %ld, as before the request\n", n, o.references,
                   after.frame_count, after.buffer_count);
        }
    }
    if (watched) api.avs_release_clip(watched);
    api.avs_release_value(watched_value);
    api.avs_release_clip(clip);
    api.avs_release_value(value);
    if (rc == 0) printf("%d frames\n", frames);
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        printf("usage: avisynthplus_c_host.exe AVISYNTH_DLL [--prefetch N] [--references VAR] [--closed FILE] "
               "[--count-open-files PLUGIN_DLL] (SCRIPT | -e TEXT)\n");
        return 2;
    }
    HMODULE dll = LoadLibraryA(options.dll);
    Api api;
    if (!dll) {
        printf("avisynthplus_c_host: cannot load %s (error %lu)\n", options.dll, GetLastError());
        return 1;
    }
    if (!LoadApi(dll, api)) return 1;
    // Loaded here first, the plugin is the module the script's LoadPlugin finds.
    if (options.counted_plugin) {
        const HMODULE plugin = LoadLibraryA(options.counted_plugin);
        if (!plugin || !CountOpenFiles(plugin)) {
            printf("avisynthplus_c_host: cannot count the files %s opens\n", options.counted_plugin);
            return 1;
        }
    }
    // Interface 6: 3.4 gives a wrapper without an environment for 7 and up.
    AVS_ScriptEnvironment* env = api.avs_create_script_environment(6);
    if (!env || api.avs_get_error(env)) {
        printf("avisynthplus_c_host: no script environment: %s\n", env ? api.avs_get_error(env) : "none");
        return 1;
    }
    int rc = Run(api, env, options);
    api.avs_delete_script_environment(env);
    if (options.counted_plugin) printf("at most %d files open at once\n", MostOpenFilesAtOnce());
    if (options.closed && !DeleteFileA(options.closed)) {
        printf("avisynthplus_c_host: %s is still open once the environment is gone: a clip was never released\n",
               options.closed);
        rc = 1;
    }
    fflush(nullptr);
    return rc;
}

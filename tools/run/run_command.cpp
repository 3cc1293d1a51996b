/*
 * Runs a script and pulls the frames of its clip one after another, writing them as Y4M when an
 * output is named. RunCommand parses the arguments and turns exceptions into messages and exit
 * codes; Run does the work and throws on failure. Inside Run the order is script text,
 * environment, evaluation, range checks, output file, frame loop, then flush and close.
 * Declaration order matters there, since destructors run in reverse.
 */
#include "tools/run/run_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "host/environment.h"
#include "host/filters/filter_functions.h"
#include "host/pixel_type.h"
#include "host/script/script_evaluator.h"
#include "host/script/script_functions.h"
#include "host/script_error.h"
#include "host/sources/source_functions.h"
#include "host/sources/system_io.h"
#include "host/sources/y4m_source.h"
#include "host/sources/y4m_writer.h"
#include "tools/run/progress_line.h"
#include "tools/run/run_options.h"
#include "vantrice_version.h"

namespace {

const char* PixelTypeName(const VideoInfo& vi) {
    switch (vi.pixel_type) {
        case VideoInfo::CS_YUY2: return "YUY2";
        case kPixelTypeYV12: return "YV12";
        case VideoInfo::CS_BGR32: return "RGB32";
        case VideoInfo::CS_BGR24: return "RGB24";
        default: return "unknown";
    }
}

void PrintInfo(const VideoInfo& vi) {
    if (IsStreamLength(vi.num_frames))
        std::printf("width: %d\nheight: %d\nframes: unknown (a stream, read until it ends)\n", vi.width, vi.height);
    else
        std::printf("width: %d\nheight: %d\nframes: %d\n", vi.width, vi.height, vi.num_frames);
    // A zero denominator prints as 0.000 instead of dividing by zero. The cast avoids integer
    // division: 30000/1001 gives 29.970.
    const double rate = vi.fps_denominator ? double(vi.fps_numerator) / vi.fps_denominator : 0.0;
    std::printf("frame rate: %u/%u (%.3f fps)\npixel type: %s\n", vi.fps_numerator, vi.fps_denominator, rate,
                PixelTypeName(vi));
}

// A failure that ends the command with exit code 1, where UsageError ends it with 2. It does not
// derive from std::exception, so RunCommand needs a handler of its own for it.
struct RunError {
    std::string message;
};

// Closes an output file that is not standard output.
struct OutputFile {
    std::FILE* file = nullptr;
    // Stays false for standard output, which must remain open after Run.
    bool owned = false;
    // Matters when an exception leaves Run early. On the normal path Run closes the file itself to
    // see the result, and clears the pointer so that it is not closed twice here.
    ~OutputFile() {
        if (owned && file) std::fclose(file);
    }
};

int Run(const RunOptions& options) {
    std::string text;
    std::string script_name;
    if (options.has_inline) {
        text = options.inline_script;
        script_name = "-e script";
    } else {
        script_name = options.script_path;
        std::ifstream in(options.script_path, std::ios::binary);
        if (!in) throw RunError{"cannot open script \"" + options.script_path + "\": " + std::strerror(errno)};
        // A folder opens like a file here and reads as nothing at all.
        std::error_code ec;
        // The overload with an error code does not throw; if the check itself fails, it returns
        // false and reading goes on.
        if (std::filesystem::is_directory(options.script_path, ec))
            throw RunError{"cannot read script \"" + options.script_path + "\": it is a folder"};
        std::ostringstream all;
        all << in.rdbuf();
        if (in.bad()) throw RunError{"cannot read script \"" + options.script_path + "\""};
        text = all.str();
    }

    // --quiet wins over --progress when both are given.
    const bool progress = !options.quiet && (options.force_progress || IsTerminal(stderr));
    // RegisterSources receives the address of this, so it is declared before the environment and
    // outlives it.
    SourceSettings settings;
    settings.show_progress = progress;
    settings.read_ahead = options.read_ahead;

    // Every clip lives in this scope and goes before the environment, which
    // unloads the plugins whose code the clips run.
    Environment env;
    RegisterScriptFunctions(env);
    RegisterSources(env, &settings);
    RegisterFilters(env);
    {
        ScriptEvaluator evaluator(env, script_name);
        const AVSValue result = evaluator.Run(text);
        if (!result.IsClip()) throw RunError{script_name + ": the script gives no clip (no statement made one)"};
        PClip clip = result.AsClip();
        const VideoInfo vi = clip->GetVideoInfo();
        if (options.info) {
            PrintInfo(vi);
            return 0;
        }
        // Over a stream the frames run until it ends (StreamEndError below).
        const bool stream = IsStreamLength(vi.num_frames);
        const int last = vi.num_frames - 1;
        const int start = options.start;
        // -1 stands for no --end. Over a stream the default is then a bound from the placeholder
        // length, and the loop normally leaves through StreamEndError.
        const int end = options.end < 0 ? last : options.end;
        // For a clip of 100 frames last is 99, so --start 100 is refused while --start 99 requests
        // one frame. If both bounds are too high, the message names --start. A stream has no known
        // last frame to check against.
        if (vi.num_frames > 0 && !stream && (start > last || end > last))
            throw UsageError{std::string(start > last ? "--start " : "--end ") +
                             std::to_string(start > last ? start : end) + " is past the clip's last frame, " +
                             std::to_string(last)};
        // An explicit --start 0 looks the same as the default and passes, but --end 0 is refused.
        if (vi.num_frames == 0 && (options.start > 0 || options.end >= 0))
            throw UsageError{"the clip has no frames to start or end at"};

        // Declared before the writer, which holds this file, so the writer is destroyed first.
        OutputFile output;
        std::unique_ptr<Y4MWriter> writer;
        if (!options.output_path.empty()) {
            if (options.output_path == "-") {
                // Y4M carries raw bytes, which text mode on Windows would alter wherever a newline
                // byte occurs.
                SetBinaryMode(stdout);
                output.file = stdout;
            } else {
                output.file = std::fopen(options.output_path.c_str(), "wb");
                if (!output.file)
                    throw RunError{"cannot write \"" + options.output_path + "\": " + std::strerror(errno)};
                // Set after the null check, once there is a file to close.
                output.owned = true;
            }
            const std::string name = options.output_path == "-" ? "standard output" : "\"" + options.output_path + "\"";
            writer = std::make_unique<Y4MWriter>(output.file, vi, name);
        }

        int total = vi.num_frames > 0 ? end - start + 1 : 0;
        // Zero tells the line that the total is unknown, so an open-ended stream shows no
        // percentage or time left. With --end the requested count is used even over a stream.
        ProgressLine line(stderr, progress, stream && options.end < 0 ? 0 : total);
        // Lives outside the try so that the handlers can name the frame that failed.
        int n = start;
        try {
            for (; vi.num_frames > 0 && n <= end; ++n) {
                PVideoFrame frame = clip->GetFrame(n, &env);
                // Without -o the frames are still requested and then dropped.
                if (writer) writer->WriteFrame(*frame.get());
                line.Update(n - start + 1);
            }
        } catch (const StreamEndError& e) {
            // The stream's end is the clip's: the run is complete, unless
            // the frames asked for went further.
            if (options.end >= 0 || n < start || (n == start && start > 0)) {
                // The cursor still stands at the end of the progress line; without this the error
                // message would be appended to it.
                if (progress) std::fputc('\n', stderr);
                throw RunError{script_name + ", frame " + std::to_string(n) + ": " + e.what()};
            }
            // Frame n was not delivered, so it is not counted: a run from 10 that ends at n = 50
            // finished frames 10 to 49, which is 40.
            total = n - start;
        } catch (const ScriptError& e) {
            if (progress) std::fputc('\n', stderr);
            throw RunError{script_name + ", frame " + std::to_string(n) + ": " + e.what()};
        } catch (const AvisynthError& e) {  // thrown by a plugin itself
            if (progress) std::fputc('\n', stderr);
            throw RunError{script_name + ", frame " + std::to_string(n) + ": " + (e.msg ? e.msg : "")};
        }
        line.Finish(total);
        if (output.file) {
            // Writes are buffered, so a full disk may show up no earlier than this flush. ferror
            // also catches a failure from an earlier write.
            const bool failed = std::fflush(output.file) != 0 || std::ferror(output.file);
            if (output.owned) {
                const bool close_failed = std::fclose(output.file) != 0;
                // Cleared before the throw below, or the destructor would close the file again.
                output.file = nullptr;
                if (close_failed) throw RunError{"cannot write \"" + options.output_path + "\""};
            }
            if (failed) throw RunError{"cannot write the output: " + std::string(std::strerror(errno))};
        }
    }
    return 0;
}

}  // namespace

int RunCommand(const std::vector<std::string>& args, const std::string& program) {
    IgnoreBrokenPipe();
    const char* name = program.c_str();
    RunOptions options;
    try {
        options = ParseRunOptions(args);
    } catch (const UsageError& e) {
        // Errors in the arguments themselves print the usage after the message. A UsageError from
        // Run, such as a bound past the clip's end, prints the message alone.
        std::fprintf(stderr, "%s: %s\n%s", name, e.message.c_str(), RunUsageText(program).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(RunUsageText(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", name, VANTRICE_VERSION);
        return 0;
    }
    try {
        return Run(options);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.message.c_str());
        return 2;
    } catch (const RunError& e) {
        // This handler and those after it fall through to the final return of 1.
        std::fprintf(stderr, "%s: %s\n", name, e.message.c_str());
    } catch (const ScriptError& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one.
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
    }
    return 1;
}

/*
 * Turns the argument list into RunOptions in one pass, then checks what depends on several options
 * together. Each option branch either takes a value, from after the equals sign or from the next
 * argument, or insists that there is none. Whatever is not an option is collected as positional
 * and must come to exactly one script, or to none with -e. Anything unacceptable throws
 * UsageError.
 */
#include "tools/run/run_options.h"

#include <cerrno>
#include <cstdlib>

namespace {

int ParseFrameNumber(const std::string& option, const std::string& text) {
    // strtoll would read an empty text as 0 and report no error.
    if (text.empty()) throw UsageError{option + " needs a frame number"};
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // A leftover character means the text was not wholly a number: "12x" stops at the x. The upper
    // bound is the largest 32-bit int, which keeps the cast below exact.
    if (*end != 0 || errno == ERANGE || v < 0 || v > 2147483647LL)
        throw UsageError{option + ": '" + text + "' is not a frame number (0 or more)"};
    return static_cast<int>(v);
}

}  // namespace

std::string RunUsageText(const std::string& program) {
    return "usage: " + program + " [options] SCRIPT\n"
           "       " + program + " [options] -e 'TEXT'\n"
           "Evaluates the script, then requests every frame of its final clip in order.\n"
           "\n"
           "  -e TEXT      evaluate TEXT instead of a script file\n"
           "  -o FILE      write the final clip as Y4M (YUY2 as C422, YV12 as C420); - for standard output\n"
           "  --start N    first frame to request (default 0)\n"
           "  --end N      last frame to request, included (default: the clip's last frame)\n"
           "  --info       print width, height, frame count, frame rate and pixel type; request no frames\n"
           "  --progress   show the progress line even when standard error is not a terminal\n"
           "  -q, --quiet  show no progress line\n"
           "  --no-read-ahead  decode each frame when it is requested, not the next ones on a second thread\n"
           "  -h, --help   show this help\n"
           "  --version    print the version\n";
}

RunOptions ParseRunOptions(const std::vector<std::string>& args) {
    RunOptions o;
    bool have_start = false, have_end = false;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i];
        std::string value;
        bool has_value = false;
        // Splits at the first equals sign, so --output=a=b gives the value "a=b". Single-dash
        // options are not split.
        if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
            value = a.substr(a.find('=') + 1);
            a = a.substr(0, a.find('='));
            has_value = true;
        }
        // Captures i by reference: taking the next argument moves the loop past it, so it is not
        // read again as an option. That argument is taken even if it starts with a dash. An
        // attached empty value, as in --start=, counts as given.
        auto take = [&](const std::string& name) -> std::string {
            if (has_value) return value;
            if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
            return args[++i];
        };
        auto no_value = [&]() {
            if (has_value) throw UsageError{a + " takes no value"};
        };
        if (a == "-h" || a == "--help") {
            no_value();
            o.help = true;
        } else if (a == "--version") {
            no_value();
            o.version = true;
        } else if (a == "-e") {
            // Tested by flag, not by the text, because -e may be given an empty text.
            if (o.has_inline) throw UsageError{"-e given twice"};
            o.inline_script = take(a);
            o.has_inline = true;
        } else if (a == "-o" || a == "--output") {
            if (!o.output_path.empty()) throw UsageError{"-o given twice"};
            o.output_path = take(a);
            if (o.output_path.empty()) throw UsageError{"-o needs a file name"};
        } else if (a == "--start") {
            o.start = ParseFrameNumber(a, take(a));
            // Remembered separately because the defaults cannot be compared: an end of -1 would
            // seem to come before any start.
            have_start = true;
        } else if (a == "--end") {
            o.end = ParseFrameNumber(a, take(a));
            have_end = true;
        } else if (a == "--info") {
            no_value();
            o.info = true;
        } else if (a == "--progress") {
            no_value();
            o.force_progress = true;
        } else if (a == "-q" || a == "--quiet") {
            no_value();
            o.quiet = true;
        } else if (a == "--no-read-ahead") {
            no_value();
            o.read_ahead = false;
        } else if (a == "--") {
            // After a bare -- the rest is positional, so a script whose name begins with a dash
            // can be given.
            for (++i; i < args.size(); ++i) positional.push_back(args[i]);
        } else if (a.size() > 1 && a[0] == '-') {
            throw UsageError{"unknown option " + a};
        } else {
            // A lone "-" also arrives here, being too short for the test above.
            positional.push_back(a);
        }
    }
    // Returns before the script checks so that --help works without a script. The loop has
    // finished by then, so an unknown option beside it is still an error.
    if (o.help || o.version) return o;
    if (o.has_inline) {
        if (!positional.empty()) throw UsageError{"give either a script file or -e TEXT, not both"};
    } else {
        if (positional.empty()) throw UsageError{"no script given"};
        if (positional.size() > 1) throw UsageError{"only one script can be run, got " + std::to_string(positional.size())};
        o.script_path = positional[0];
    }
    // Equal bounds are allowed and request a single frame.
    if (have_start && have_end && o.end < o.start)
        throw UsageError{"--end " + std::to_string(o.end) + " comes before --start " + std::to_string(o.start)};
    return o;
}

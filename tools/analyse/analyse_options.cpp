/*
 * Turns the words of the command line into AnalyseOptions, or throws AnalyseUsageError with what
 * is wrong. ParseAnalyseOptions reads the words from left to right, sending numbers through
 * ParseNumber and words it does not know to ParseReportOption. Combinations are checked only after
 * the last word, since a later one may add an input or a path. Help and version skip those checks.
 */
#include "tools/analyse/analyse_options.h"

#include <cerrno>
#include <cstdlib>

#include "filter/comb_meter_core.h"

namespace {

// strtol stops at the first character it cannot use, so 12x leaves end at x and is refused; empty
// text is tested by itself because end would then point at the terminating NUL. errno is cleared
// first because strtol sets it on overflow but never resets it. The limits passed below fit an
// int, so the cast loses nothing.
int ParseNumber(const std::string& option, const std::string& text, long low, long high) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != 0 || errno == ERANGE || v < low || v > high)
        throw AnalyseUsageError{option + " takes a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not '" + text + "'"};
    return static_cast<int>(v);
}

}  // namespace

std::string AnalyseUsageText(const std::string& program) {
    return "usage: " + program + " [options] FILE...\n"
           "Measures every frame of each FILE (any video file ffmpeg reads; - for Y4M on standard input)\n"
           "and prints the report: field order, cadence, combed frames and the fix.\n"
           "\n"
           "  --log FILE     also write the comb log (one input; an existing file is replaced)\n"
           "  --logs DIR     write DIR/NAME.log for each input (NAME: the input's file name)\n"
           "  --threshold N  noise threshold of the measure, 0 to 255 (default " +
           std::to_string(kRecommendedThreshold) + ")\n"
           "  --jobs N       inputs analysed at once (default 1)\n"
           "  -q, --quiet    no progress line\n"
           "  --progress     the progress line even when standard error is not a terminal\n" +
           ReportOptionsUsage() +
           "  -h, --help     show this help\n"
           "  --version      print the version\n"
           "With several inputs each report is printed in turn, then one summary line per input;\n"
           "--json FILE then writes them all, and --input, --output, --svg and --html are refused.\n";
}

AnalyseOptions ParseAnalyseOptions(const std::vector<std::string>& args) {
    AnalyseOptions o;
    o.threshold = kRecommendedThreshold;
    bool options_done = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone - is an input, and after -- so is a word that begins with a dash.
        if (options_done || a == "-" || a.empty() || a[0] != '-') {
            if (a.empty()) throw AnalyseUsageError{"an empty file name"};
            o.inputs.push_back(a);
            continue;
        }
        // Moves i on to the value, so the loop does not read it as an option. Whatever follows is
        // taken: --log --quiet names a log called --quiet.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw AnalyseUsageError{a + " needs a value"};
            return args[++i];
        };
        std::string problem;
        if (a == "--") {
            options_done = true;
        } else if (a == "-h" || a == "--help") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--log" || a == "--logs") {
            std::string& target = a == "--log" ? o.log : o.logs;
            target = value();
            // An empty name is refused because an empty string means that the option was not
            // given.
            if (target.empty()) throw AnalyseUsageError{a + " needs a " + (a == "--log" ? "file" : "folder") + " name"};
        } else if (a == "--threshold") {
            o.threshold = ParseNumber(a, value(), 0, 255);
        } else if (a == "--jobs") {
            o.jobs = ParseNumber(a, value(), 1, 256);
        } else if (a == "-q" || a == "--quiet") {
            o.quiet = true;
        } else if (a == "--progress") {
            o.force_progress = true;
        } else if (ParseReportOption(args, i, o.outputs, problem)) {
            // A true result says only that the word was a report option; problem tells whether it
            // was usable.
            if (!problem.empty()) throw AnalyseUsageError{problem};
        } else {
            throw AnalyseUsageError{"unknown option " + a};
        }
    }
    // Lets --help work with no file named, though a bad word still fails in the loop.
    if (o.help || o.version) return o;
    if (o.inputs.empty()) throw AnalyseUsageError{"no file named"};
    if (!o.log.empty() && !o.logs.empty()) throw AnalyseUsageError{"give --log FILE or --logs DIR, not both"};
    // Counted ahead of the duplicate test so that two - words get their own message.
    int stdin_count = 0;
    for (const std::string& input : o.inputs) stdin_count += input == "-";
    if (stdin_count > 1) throw AnalyseUsageError{"standard input (-) can be read only once"};
    for (size_t i = 0; i < o.inputs.size(); ++i)
        for (size_t j = i + 1; j < o.inputs.size(); ++j)
            if (o.inputs[i] == o.inputs[j]) throw AnalyseUsageError{o.inputs[i] + " is named twice"};
    // These options name a single file or clip, which several inputs would have to share.
    if (o.inputs.size() > 1) {
        if (!o.log.empty()) throw AnalyseUsageError{"--log names one log: with several inputs use --logs DIR"};
        if (!o.outputs.svg.empty()) throw AnalyseUsageError{"--svg plots one input, not several"};
        if (!o.outputs.html.empty())
            throw AnalyseUsageError{"--html makes the page of one input; for several, write their logs (--logs DIR) "
                                    "and page them with vantrice report --summary --html DIR"};
        if (!o.outputs.report.input.empty() || !o.outputs.report.output.empty())
            throw AnalyseUsageError{"--input and --output name one clip, not several"};
    }
    if (o.outputs.svg == "-") throw AnalyseUsageError{"--svg needs a file name, not standard output"};
    return o;
}

// vantrice: the one program users start. Each command is also a program of
// its own (vantrice-report, vantrice-run), with the same options.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if defined(VANTRICE_HAVE_ANALYSE)
#include "tools/analyse/analyse_command.h"
#endif
#include "tools/report/report_command.h"
#include "tools/run/run_command.h"
#include "vantrice_version.h"

namespace {

// Goes to standard error with exit code 2 when the command is missing or unknown, and to standard
// output with 0 when help was asked for.
const char kUsage[] =
    "usage: vantrice COMMAND [options] ...\n"
    "  analyse FILE...    measure video files and print the report (field order, cadence, fix)\n"
    "  report LOG...      the verdict, the fix, plots and JSON from comb logs\n"
    "  run SCRIPT         run a script in vantrice's own frame server\n"
    "  --version          print the version\n"
    "  -h, --help         show this help\n"
    "'vantrice COMMAND --help' shows a command's options.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    // Leaves out the program's name and the command, as RunCommand expects. With nothing after the
    // command both pointers are equal and the list is empty.
    const std::vector<std::string> args(argv + 2, argv + argc);
#if defined(VANTRICE_HAVE_ANALYSE)
    if (command == "analyse" || command == "analyze") return AnalyseCommand(args, "vantrice analyse");
#endif
    if (command == "report") return ReportCommand(args, "vantrice report");
    // The second argument carries both words, so messages and usage show what the user typed to
    // get here. The command's return value becomes the exit code.
    if (command == "run") return RunCommand(args, "vantrice run");
    if (command == "--version") {
        std::printf("vantrice %s\n", VANTRICE_VERSION);
        return 0;
    }
    if (command == "-h" || command == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Options before a command are not parsed, so an unrecognised one also ends here.
    std::fprintf(stderr, "vantrice: unknown command '%s'\n%s", command.c_str(), kUsage);
    return 2;
}

// vantrice-report LOG [--svg FILE]: the verdict on a clip from its comb log.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/svg_plot.h"
#include "tools/report/verdict.h"

namespace {

const char kUsage[] =
    "usage: vantrice-report [--svg FILE] LOG\n"
    "  LOG         a log written by vantrice with param3=10 (ten scores a line)\n"
    "  --svg FILE  also write a plot of the scores as SVG\n";

// Exit status 2 marks a bad command line; failures to read, analyse or write return 1.
int Usage(const std::string& problem) {
  std::cerr << "vantrice-report: " << problem << "\n" << kUsage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string log_path, svg_path;
  bool have_log = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Help ends the run at once, but only if no earlier argument was already refused.
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--svg") {
      if (i + 1 >= argc) return Usage("--svg needs a file name");
      // The next argument is taken as the file name whatever it looks like, even if it starts with
      // a dash.
      svg_path = argv[++i];
      if (svg_path.empty()) return Usage("--svg needs a file name");
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (have_log) {
      return Usage("one log at a time");
    } else {
      // A lone "-" lands here as an ordinary log name, because options need more than one
      // character.
      log_path = arg;
      have_log = true;
    }
  }
  // An empty argument gets through the loop as a log name and is caught here.
  if (!have_log || log_path.empty()) return Usage("no log named");

  try {
    const std::vector<FrameScores> frames = ReadScoreLog(log_path);
    const ClipAnalysis analysis = AnalyseScores(frames);
    // The plot comes before the report, so a plot that can't be written ends the run with nothing
    // on standard output.
    if (!svg_path.empty()) {
      const std::string svg = RenderSvg(frames, analysis);
      std::ofstream out(svg_path, std::ios::binary | std::ios::trunc);
      if (out) out.write(svg.data(), static_cast<std::streamsize>(svg.size()));
      if (out) out.close();
      // One test covers opening, writing and closing. Closing flushes the buffer, so a full disk
      // may show up only then.
      if (!out) {
        std::cerr << "vantrice-report: cannot write " << svg_path << ": " << std::strerror(errno) << "\n";
        return 1;
      }
    }
    std::cout << FormatReport(frames, analysis);
    // Without the flush, a failed write could stay hidden in the buffer and the program would
    // still return 0.
    std::cout.flush();
    if (!std::cout) {
      std::cerr << "vantrice-report: cannot write the report to standard output\n";
      return 1;
    }
  } catch (const LogError& e) {
    std::cerr << "vantrice-report: " << e.what() << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "vantrice-report: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

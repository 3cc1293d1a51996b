// The report command: the verdict on a clip from its comb log, the ffmpeg
// command that fixes it, a plot, JSON, or one line per log for many logs.
#include "tools/report/report_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/block_log.h"
#include "tools/report/json_report.h"
#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/summary_table.h"
#include "tools/report/svg_plot.h"
#include "tools/report/verdict.h"
#include "vantrice_version.h"

namespace {

const char kOptions[] =
    "  LOG            a log written by vantrice with param3=10 (ten scores a line); LOG.blocks\n"
    "                 beside it, from vantrice analyse, is read too when it is there\n"
    "  --summary      one line per log: kind, order, phase, combed frames, fix\n"
    "  --version      print the version\n";

const char kReportOptions[] =
    "  --input FILE   the clip's file name, for the suggested ffmpeg command (else INPUT)\n"
    "  --output FILE  the fixed clip's file name for that command (else OUTPUT)\n"
    "  --no-frames    leave out the line per frame (and the frame records of --json)\n"
    "  --json FILE    also write the report as JSON (-: standard output, instead of the text)\n"
    "  --svg FILE     also write a plot of the scores as SVG\n";

// The program's name as messages and the usage give it.
std::string program_name = "vantrice-report";

std::string Usage() {
  return "usage: " + program_name + " [options] LOG\n"
         "       " + program_name + " --summary [--json FILE] LOG...\n" + kOptions + kReportOptions;
}

int Usage(const std::string& problem) {
  std::cerr << program_name << ": " << problem << "\n" << Usage();
  return 2;
}

// Writes `data` to `path`, or to standard output for "-"; false with a
// message when it cannot.
bool WriteOut(const std::string& path, const std::string& data) {
  if (path == "-") {
    std::cout << data;
    std::cout.flush();
    if (std::cout) return true;
    std::cerr << program_name << ": cannot write to standard output\n";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data.data(), static_cast<std::streamsize>(data.size()));
  if (out) out.close();
  if (out) return true;
  std::cerr << program_name << ": cannot write " << path << ": " << std::strerror(errno) << "\n";
  return false;
}

// The block file beside the log, when there is one, checked to be the log's.
std::optional<BlockLog> BlocksBeside(const std::string& log, const std::vector<FrameScores>& frames) {
  const std::string path = BlockLogPath(log);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  BlockLog blocks = ReadBlockLog(path);
  CheckBlockLogMatches(blocks, path, frames, log);
  return blocks;
}

struct Options : ReportOutputs {
  std::vector<std::string> logs;
  bool summary = false;
};

// One line per log; a log that cannot be read is named on standard error and
// left out, and the exit code says so.
int Summary(const Options& o) {
  std::string table = SummaryHeader();
  std::vector<std::string> records;
  bool all_read = true;
  for (const std::string& log : o.logs) {
    try {
      const std::vector<FrameScores> frames = ReadScoreLog(log);
      [[maybe_unused]] const std::optional<BlockLog> blocks = BlocksBeside(log, frames);  // for the engine
      const ClipAnalysis analysis = AnalyseScores(frames);
      table += SummaryLine(log, analysis);
      if (!o.json.empty()) records.push_back(JsonReport(log, frames, analysis, o.report, false));
    } catch (const std::exception& e) {
      std::cerr << program_name << ": " << e.what() << "\n";
      all_read = false;
    }
  }
  if (!o.json.empty() && !WriteOut(o.json, JsonSummary(records))) return 1;
  if (o.json != "-" && !WriteOut("-", table)) return 1;
  return all_read ? 0 : 1;
}

}  // namespace

const char* ReportOptionsUsage() { return kReportOptions; }

bool ParseReportOption(const std::vector<std::string>& args, size_t& i, ReportOutputs& o, std::string& problem) {
  const std::string& arg = args[i];
  if (arg == "--svg" || arg == "--json" || arg == "--input" || arg == "--output") {
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      problem = arg + " needs a file name";
      return true;
    }
    std::string& value = arg == "--svg" ? o.svg : arg == "--json" ? o.json
                         : arg == "--input" ? o.report.input : o.report.output;
    value = args[++i];
    return true;
  }
  if (arg == "--no-frames") {
    o.report.frame_table = false;
    return true;
  }
  return false;
}

int WriteReports(const std::string& name, const std::vector<FrameScores>& frames, const ReportOutputs& o,
                 const std::string& program, [[maybe_unused]] const BlockLog* blocks) {
  program_name = program;
  const ClipAnalysis analysis = AnalyseScores(frames);
  if (!o.svg.empty() && !WriteOut(o.svg, RenderSvg(frames, analysis))) return 1;
  if (!o.json.empty() && !WriteOut(o.json, JsonReport(name, frames, analysis, o.report, o.report.frame_table))) {
    return 1;
  }
  if (o.json != "-" && !WriteOut("-", FormatReport(frames, analysis, o.report))) return 1;
  return 0;
}

int ReportCommand(const std::vector<std::string>& args, const std::string& program) {
  program_name = program;
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage();
      return 0;
    }
    if (arg == "--version") {
      std::cout << program_name << " " << VANTRICE_VERSION << "\n";
      return 0;
    }
    std::string problem;
    if (ParseReportOption(args, i, o, problem)) {
      if (!problem.empty()) return Usage(problem);
    } else if (arg == "--summary") {
      o.summary = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (arg.empty()) {
      return Usage("an empty log name");
    } else {
      o.logs.push_back(arg);
    }
  }
  if (o.logs.empty()) return Usage("no log named");
  if (o.summary) {
    if (!o.svg.empty()) return Usage("--svg plots one log, not a summary");
    if (!o.report.input.empty() || !o.report.output.empty()) {
      return Usage("--input and --output name one clip, not a summary");
    }
    return Summary(o);
  }
  if (o.logs.size() > 1) return Usage("one log at a time (or --summary)");
  if (o.svg == "-") return Usage("--svg needs a file name, not standard output");

  try {
    const std::vector<FrameScores> frames = ReadScoreLog(o.logs[0]);
    const std::optional<BlockLog> blocks = BlocksBeside(o.logs[0], frames);
    return WriteReports(o.logs[0], frames, o, program_name, blocks ? &*blocks : nullptr);
  } catch (const std::exception& e) {
    std::cerr << program_name << ": " << e.what() << "\n";
    return 1;
  }
}

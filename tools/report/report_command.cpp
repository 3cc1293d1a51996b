// The report command: the verdict on a clip from its comb log, the ffmpeg
// command that fixes it, a plot, JSON, or one line per log for many logs.
#include "tools/report/report_command.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "tools/report/block_log.h"
#include "tools/report/html_report.h"
#include "tools/report/html_summary.h"
#include "tools/report/json_report.h"
#include "tools/report/log_analysis.h"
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

// Built as a string rather than a literal like kOptions, because the default shell's name comes
// from a call.
const std::string kReportOptions = std::string(
    "  --input FILE   the clip's file name, for the suggested ffmpeg command (else INPUT)\n"
    "  --output FILE  the fixed clip's file name for that command (else OUTPUT)\n"
    "  --shell SHELL  quote that command for posix, cmd or powershell (default: ") + ShellName(DefaultShell()) + ")\n"
    "  --fps RATE     the clip's frame rate (30000/1001, 29.97, 25): ranges as times too\n"
    "  --frames       add the line per frame, and list every combed frame\n"
    "  --no-frames    leave out the frame records of --json (and the line per frame)\n"
    "  --json FILE    also write the report as JSON (-: standard output, instead of the text)\n"
    "  --svg FILE     also write a plot of the scores as SVG\n"
    "  --html FILE    also write the report as a page to open in a browser (with --summary: a\n"
    "                 folder, one page per log and index.html, a table of them all)\n"
    "  --picture-limit KB\n"
    "                 the page's pictures of the clip (--input), at most KB kilobytes in all\n"
    "                 (default 4000; 0: none)\n"
    "  --assume CADENCE  read the whole clip as this cadence (3:2, 2:3:3:2, euro, \"2:2 shifted\") and list\n"
    "                 the frames that do not fit it\n";

// The program's name as messages and the usage give it.
std::string program_name = "vantrice-report";

std::string Usage() {
  return "usage: " + program_name + " [options] LOG\n"
         "       " + program_name + " --summary [--json FILE] [--html DIR] LOG...\n" + kOptions + kReportOptions;
}

// Returns the usage error's exit code, so that a caller can end with return Usage(...). Unlike
// --help, the text goes to standard error.
int Usage(const std::string& problem) {
  std::cerr << program_name << ": " << problem << "\n" << Usage();
  return 2;
}

// Writes `data` to `path`, or to standard output for "-"; false with a
// message when it cannot.
bool WriteOut(const std::string& path, const std::string& data) {
  if (path == "-") {
    std::cout << data;
    // The flush makes a failed write show in the stream's state now; without it the text could
    // still sit in the buffer when success is returned.
    std::cout.flush();
    if (std::cout) return true;
    std::cerr << program_name << ": cannot write to standard output\n";
    return false;
  }
  // Binary keeps each newline as one byte on Windows too, and trunc replaces what the file held
  // before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing writes out what is still buffered, so a write that fails only at this point is caught
  // by the test that follows.
  if (out) out.close();
  if (out) return true;
  std::cerr << program_name << ": cannot write " << path << ": " << std::strerror(errno) << "\n";
  return false;
}

// The block file beside the log, when there is one, checked to be the log's.
std::optional<BlockLog> BlocksBeside(const std::string& log, const std::vector<FrameScores>& frames) {
  const std::string path = BlockLogPath(log);
  std::error_code ec;
  // With an error code passed, exists returns false instead of throwing, so a path that cannot be
  // checked counts as having no block file.
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  // Both callers run this inside a try: an exception from reading or checking the block file makes
  // Summary leave the log out and makes ReportCommand return 1.
  BlockLog blocks = ReadBlockLog(path);
  CheckBlockLogMatches(blocks, path, frames, log);
  return blocks;
}

// Frames missing from a log are worth a word, not a refusal: the frames
// logged are reported as they are.
void WarnOfMissingFrames(const std::string& name, const std::vector<FrameScores>& frames) {
  const std::vector<FrameSpan> missing = MissingFrames(frames);
  if (missing.empty()) return;
  uint64_t count = 0;
  // Spans include both their ends, hence the + 1: 12-14 and 20-20 add 3 and 1. Widening before the
  // subtraction keeps the sum in 64 bits.
  for (const FrameSpan& s : missing) count += uint64_t{s.last} - s.first + 1;
  std::string spans;
  // At most five spans are named, to keep the warning short; the count above still covers all of
  // them.
  for (size_t i = 0; i < missing.size() && i < 5; ++i) {
    spans += (i ? ", " : "") + std::to_string(missing[i].first) + "-" + std::to_string(missing[i].last);
  }
  if (missing.size() > 5) spans += ", ...";
  std::cerr << program_name << ": warning: " << name << ": " << count << " frames are not in the log (" << spans
            << "), so its ranges stop at them; the report covers the " << frames.size()
            << " frames logged. For the rest, measure the clip again into a new log\n";
}

// Derives from ReportOutputs so that ParseReportOption can fill the shared part in place; only the
// fields particular to this command are added.
struct Options : ReportOutputs {
  std::vector<std::string> logs;
  bool summary = false;
};

// One line per log; a log that cannot be read is named on standard error and
// left out, and the exit code says so.
int Summary(const Options& o) {
  std::string table = SummaryHeader();
  // With --html each log read adds to records and then to pages, so the same index means the same
  // log in both when HtmlSummary gets them. unread holds the messages for the logs that failed.
  std::vector<std::string> records, pages, unread;
  std::set<std::string> taken;
  if (!o.html.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(o.html, ec);
    // The folder itself is tested, not the result of create_directories, which is false also when
    // the folder was already there. An empty ec at this point means that something other than a
    // folder has the name.
    if (!std::filesystem::is_directory(o.html)) {
      std::cerr << program_name << ": cannot make the folder " << o.html << ": "
                << (ec ? ec.message() : "a file of that name is in the way") << "\n";
      return 1;
    }
  }
  bool all_read = true;
  for (const std::string& log : o.logs) {
    // The try is inside the loop, so one bad log does not stop the others. A page that cannot be
    // written is different: it ends the whole summary with 1.
    try {
      const std::vector<FrameScores> frames = ReadScoreLog(log);
      const std::optional<BlockLog> blocks = BlocksBeside(log, frames);
      // A fresh copy for each log, since the pointer set below belongs to this log's blocks and
      // must not carry over to a next log that has none.
      AnalysisOptions options = o.analysis;
      if (blocks) options.blocks = &blocks->frames;
      const ClipAnalysis analysis = AnalyseLog(frames, options);
      WarnOfMissingFrames(log, frames);
      table += SummaryLine(log, analysis);
      // Records are gathered for --html alone too, because the index page is made from them. The
      // false leaves out the records per frame, whatever --no-frames says.
      if (!o.json.empty() || !o.html.empty()) records.push_back(JsonReport(log, frames, analysis, o.report, false));
      if (!o.html.empty()) {
        pages.push_back(PageFileName(log, taken));
        if (!WriteOut((std::filesystem::path(o.html) / pages.back()).string(),
                      HtmlReport(log, frames, analysis, o.report, nullptr, o.report.clock.rate))) {
          return 1;
        }
      }
    } catch (const std::exception& e) {
      std::cerr << program_name << ": " << e.what() << "\n";
      unread.push_back(e.what());
      all_read = false;
    }
  }
  if (!o.json.empty() && !WriteOut(o.json, JsonSummary(records))) return 1;
  if (!o.html.empty() &&
      !WriteOut((std::filesystem::path(o.html) / "index.html").string(), HtmlSummary(records, pages, unread))) {
    return 1;
  }
  // With "--json -" standard output already carries the JSON, and a table after it would make it
  // unparsable.
  if (o.json != "-" && !WriteOut("-", table)) return 1;
  // Logs left out still give exit code 1, although every output asked for has been written for the
  // rest.
  return all_read ? 0 : 1;
}

}  // namespace

// The pointer is into a string that lives until the program ends, so the caller must not free it.
// It must not be asked for while other files' globals are still being initialised.
const char* ReportOptionsUsage() { return kReportOptions.c_str(); }

// i is left on the last argument taken, and the caller's own loop step moves past it: for "--fps
// 25" at 0 and 1, i comes back as 1 and the loop goes on at 2. True only means that the option was
// recognised, so the caller must look at problem as well.
bool ParseReportOption(const std::vector<std::string>& args, size_t& i, ReportOutputs& o, std::string& problem) {
  const std::string& arg = args[i];
  if (arg == "--svg" || arg == "--json" || arg == "--input" || arg == "--output" || arg == "--html") {
    // An empty name is refused because an empty field stands for an option that was not given.
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      problem = arg + " needs a file name";
      return true;
    }
    // The last branch is --output, so a name added to the condition above needs a branch of its
    // own here, or its value would land in the output name.
    std::string& value = arg == "--svg" ? o.svg : arg == "--json" ? o.json : arg == "--html" ? o.html
                         : arg == "--input" ? o.report.input : o.report.output;
    value = args[++i];
    if (arg == "--html" && value == "-") problem = "--html needs a file name, not standard output";
    return true;
  }
  if (arg == "--picture-limit") {
    // A missing value becomes an empty string, which the check below turns into the same message
    // as a bad number.
    const std::string value = i + 1 < args.size() ? args[++i] : "";
    char* end = nullptr;
    const unsigned long long kb = std::strtoull(value.c_str(), &end, 10);
    // strtoull takes a minus sign and wraps the number around, so it is refused by its character.
    // *end catches trailing text, as in "4000k", and a number too large to hold comes back as the
    // largest value, which the limit rejects.
    if (value.empty() || value[0] == '-' || *end != '\0' || kb > 1000000) {
      problem = "--picture-limit needs a size in kilobytes, 0 to 1000000";
    } else {
      // The limit of 1000000 keeps this product within 32 bits: at most 1024000000 bytes.
      o.picture_limit = static_cast<size_t>(kb) * 1024;
    }
    return true;
  }
  if (arg == "--no-frames") {
    // --frames sets the same two fields the other way, so whichever of the two options comes last
    // decides.
    o.report.frame_table = o.report.frame_records = false;
    return true;
  }
  if (arg == "--frames") {
    o.report.frame_table = o.report.frame_records = true;
    return true;
  }
  if (arg == "--fps" || arg == "--shell") {
    if (i + 1 >= args.size()) {
      problem = arg == "--fps" ? "--fps needs a frame rate, such as 30000/1001 or 29.97"
                               : "--shell needs posix, cmd or powershell";
      return true;
    }
    const std::string& value = args[++i];
    // A rate that parses makes this test false and falls to the next one, which therefore has to
    // ask for --shell again.
    if (arg == "--fps" && !ParseFrameRate(value, o.report.clock.rate)) {
      problem = "--fps " + value + ": not a frame rate (such as 30000/1001, 25 or 29.97)";
    } else if (arg == "--shell" && !ParseShell(value, o.report.shell)) {
      problem = "--shell " + value + ": not posix, cmd or powershell";
    }
    return true;
  }
  if (arg == "--assume") {
    if (i + 1 >= args.size()) {
      problem = "--assume needs a cadence: 3:2, 2:3:3:2, euro or \"2:2 shifted\"";
      return true;
    }
    const std::string& name = args[++i];
    for (Cadence c : AllCadences()) {
      if (name == InfoOf(c).name) o.analysis.assume = c;
    }
    if (!o.analysis.assume) problem = "unknown cadence " + name + " for --assume: 3:2, 2:3:3:2, euro or \"2:2 shifted\"";
    return true;
  }
  return false;
}

// program_name is shared by all messages here, so the name given stays in force after the call,
// until another entry point sets it.
bool WriteReportFile(const std::string& path, const std::string& data, const std::string& program) {
  program_name = program;
  return WriteOut(path, data);
}

int WriteReports(const std::string& name, const std::vector<FrameScores>& frames, const ReportOutputs& o,
                 const std::string& program, const BlockLog* blocks) {
  program_name = program;
  // Checked before anything is analysed or written, so that exit code 2 leaves no output behind.
  for (const std::string* file : {&o.report.input, &o.report.output}) {
    if (!ShellCanPass(*file, o.report.shell)) {
      std::cerr << program_name << ": " << ShellName(o.report.shell) << " cannot pass the name " << *file
                << " to ffmpeg (it holds a line break or NUL): rename the file, or choose another --shell\n";
      return 2;
    }
  }
  WarnOfMissingFrames(name, frames);
  AnalysisOptions options = o.analysis;
  // The options only point into the caller's block log, which must stay alive while the analysis
  // uses it.
  if (blocks) options.blocks = &blocks->frames;
  const ClipAnalysis analysis = AnalyseLog(frames, options);
  // Outputs are written one after another and the first failure ends the run; files written before
  // it stay in place.
  if (!o.svg.empty() && !WriteOut(o.svg, RenderSvg(frames, analysis, o.report.clock))) return 1;
  if (!o.html.empty()) {
    std::string warning;
    const std::string page = HtmlReportOfClip(name, frames, analysis, o.report, o.picture_limit, warning);
    // A warning does not stop the page: it is printed, and the page is written all the same.
    if (!warning.empty()) std::cerr << program_name << ": " << warning << "\n";
    if (!WriteOut(o.html, page)) return 1;
  }
  if (!o.json.empty() && !WriteOut(o.json, JsonReport(name, frames, analysis, o.report, o.report.frame_records))) {
    return 1;
  }
  // The text gives way when the JSON has standard output, as the table does in Summary.
  if (o.json != "-" && !WriteOut("-", FormatReport(frames, analysis, o.report))) return 1;
  return 0;
}

int ReportCommand(const std::vector<std::string>& args, const std::string& program) {
  program_name = program;
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Help and version act as soon as they are met: a wrong option before them is reported
    // instead, and arguments after them are not looked at.
    if (arg == "--help" || arg == "-h") {
      std::cout << Usage();
      return 0;
    }
    if (arg == "--version") {
      std::cout << program_name << " " << VANTRICE_VERSION << "\n";
      return 0;
    }
    std::string problem;
    // The shared options are tried first. problem is new for each argument, so a message can only
    // come from the one at hand.
    if (ParseReportOption(args, i, o, problem)) {
      if (!problem.empty()) return Usage(problem);
    } else if (arg == "--summary") {
      o.summary = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Usage("unknown option " + arg);
    } else if (arg.empty()) {
      return Usage("an empty log name");
    } else {
      // A lone "-" ends up here as a log's name, because the option test wants more than one
      // character.
      o.logs.push_back(arg);
    }
  }
  if (o.logs.empty()) return Usage("no log named");
  if (o.summary) {
    // Options that make no sense for many logs are refused rather than ignored, and only now,
    // since --summary may come after them on the command line.
    if (!o.svg.empty()) return Usage("--svg plots one log, not a summary");
    if (!o.report.input.empty() || !o.report.output.empty()) {
      return Usage("--input and --output name one clip, not a summary");
    }
    return Summary(o);
  }
  if (o.logs.size() > 1) return Usage("one log at a time (or --summary)");
  // Standard output is already taken by the text report or the JSON.
  if (o.svg == "-") return Usage("--svg needs a file name, not standard output");

  try {
    const std::vector<FrameScores> frames = ReadScoreLog(o.logs[0]);
    const std::optional<BlockLog> blocks = BlocksBeside(o.logs[0], frames);
    // The pointer is into the optional above, which outlives the call. program_name is passed to a
    // function that assigns it to itself, which a string allows.
    return WriteReports(o.logs[0], frames, o, program_name, blocks ? &*blocks : nullptr);
  } catch (const std::exception& e) {
    std::cerr << program_name << ": " << e.what() << "\n";
    return 1;
  }
}

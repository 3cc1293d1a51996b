/*
 * Runs the log parser over arbitrary bytes and returns a description of the first broken rule, or
 * an empty string when everything holds. A refused log goes to the check of its message, which
 * reads the named lines again to see that the refusal is true. An accepted log is compared with
 * its own lines parsed one at a time, and then its frames go through the analysis and each output.
 * The checks share the split lines and the log name, so the line numbers in messages must count
 * lines as the splitter does.
 */
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/message_lines.h"
#include "tools/report/json_report.h"
#include "tools/report/log_analysis.h"
#include "tools/report/report_text.h"
#include "tools/report/score_log.h"
#include "tools/report/script_fix.h"
#include "tools/report/summary_table.h"
#include "tools/report/svg_plot.h"

namespace {

const char kName[] = "fuzz.log";
// Past this many lines only the parse itself is checked line by line.
constexpr size_t kMaxLinesChecked = 4000;

using fuzz_text::LineNumberIn;
using fuzz_text::Lines;

// A line parsed alone: its frame, or false when it is not a line of scores.
bool ParseAlone(const std::string& line, FrameScores& f) {
    // The call to front() relies on the parser throwing for text without scores instead of
    // returning an empty list. Only LogError means "not scores"; another exception passes through
    // to the caller.
    try {
        const std::vector<FrameScores> one = ParseScoreLog(line, kName);
        f = one.front();
        return true;
    } catch (const LogError&) {
        return false;
    }
}

// A refusal must name what is wrong where: the line that is not a line of
// scores, the two lines of one frame with other scores, or the empty log.
std::string CheckRefusal(const std::string& message, const std::vector<std::string>& lines) {
    const std::string prefix = std::string(kName) + ":";
    if (message.rfind(prefix, 0) != 0) return "a refusal that does not begin with the log's name";
    if (message == std::string(kName) + ": no scores in the log (empty file)") {
        // Spaces, tabs and carriage returns count as blank, so a log of bare "\r\n" lines may be
        // refused as empty.
        for (const std::string& l : lines)
            if (l.find_first_not_of(" \t\r") != std::string::npos) return "a log with text refused as empty";
        return "";
    }
    // One frame with other scores, or a log of two measurements that names
    // one such frame.
    std::string twice_text = " is logged twice with different scores, at lines ";
    size_t twice = message.find(twice_text);
    if (twice == std::string::npos && message.find(": the log holds two measurements: ") != std::string::npos) {
        twice_text = " with other scores at lines ";
        twice = message.find(twice_text);
    }
    if (twice != std::string::npos) {
        const size_t numbers = twice + twice_text.size();
        const size_t first = LineNumberIn(message, numbers);
        const size_t and_at = message.find(" and ", numbers);
        const size_t second = and_at == std::string::npos ? 0 : LineNumberIn(message, and_at + 5);
        FrameScores a, b;
        // The order matters: the bounds are tested before the one-based numbers index the list. As
        // first is below second, one upper bound covers both.
        if (first == 0 || second <= first || second > lines.size() || !ParseAlone(lines[first - 1], a) ||
            !ParseAlone(lines[second - 1], b))
            return "a frame logged twice, but the lines named are not two lines of scores";
        if (a.frame != b.frame || a.score == b.score) return "the two lines named are not one frame with other scores";
        return "";
    }
    // With "fuzz.log:12: not a line..." the prefix is 9 characters, so the digits start at index 9
    // and the line checked is lines[11].
    const size_t line = LineNumberIn(message, prefix.size());
    if (line == 0 || line > lines.size() || message.find(": not a line of a frame number and ten scores") == std::string::npos)
        return "a refusal that names no line of the log";
    FrameScores f;
    // The named line must also fail by itself, so a refusal cannot depend on its neighbours.
    if (ParseAlone(lines[line - 1], f)) return "the line named in a refusal is a line of scores";
    return "";
}

// The log parsed as a whole is every line parsed alone, in frame order, each
// frame once.
std::string CheckFrames(const std::vector<FrameScores>& frames, const std::vector<std::string>& lines) {
    for (size_t i = 1; i < frames.size(); ++i)
        if (frames[i].frame <= frames[i - 1].frame) return "frames not in frame order, or a frame twice";
    // Frame order has been checked for a log of any length by now; only the costly parse per line
    // is skipped.
    if (lines.size() > kMaxLinesChecked) return "";
    std::map<uint32_t, std::array<uint32_t, kColumns>> alone;
    for (const std::string& l : lines) {
        FrameScores f;
        if (l.find_first_not_of(" \t\r") == std::string::npos) continue;
        if (!ParseAlone(l, f)) return "a log read whole that has a line not of scores";
        // A repeated frame adds no second entry: lines for frames 5, 5 and 6 give two entries, the
        // number of frames expected.
        alone.emplace(f.frame, f.score);
    }
    // Equal counts, together with the unique frame numbers established above, let the one-way
    // lookup below prove that both sets match.
    if (alone.size() != frames.size()) return "not one frame for every frame logged";
    for (const FrameScores& f : frames) {
        const auto it = alone.find(f.frame);
        if (it == alone.end() || it->second != f.score) return "a frame with scores no line gives it";
    }
    return "";
}

// Everything the report makes of the frames: the ranges cover them in order,
// each range has its chain, and every output is made.
std::string CheckReport(const std::vector<FrameScores>& frames) {
    const ClipAnalysis a = AnalyseLog(frames);  // each run of frames apart, as the report does
    if (a.frames.size() != frames.size() || a.noise.size() != frames.size()) return "not one verdict per frame";
    for (size_t i = 0; i < frames.size(); ++i)
        if (a.frames[i].frame != frames[i].frame) return "a verdict for another frame";
    // Calling front() and back() on frames needs at least one frame, which the caller ensures.
    if (a.segments.empty() || a.segments.front().first != frames.front().frame ||
        a.segments.back().last != frames.back().frame)
        return "the ranges do not run from the first frame to the last";
    for (size_t k = 0; k < a.segments.size(); ++k) {
        if (a.segments[k].first > a.segments[k].last) return "a range that ends before it begins";
        if (k > 0 && a.segments[k].first <= a.segments[k - 1].last) return "ranges that overlap or run backwards";
    }
    const Fix fix = SuggestFix(a);
    if (fix.range_filters.size() != a.segments.size()) return "not one chain per range";
    // Both sides must agree: a filter action has a command, and any other action has an empty one.
    if ((fix.action == FixAction::kFilter) != !FfmpegCommand(fix, "in", "out").empty())
        return "a command without a filter, or a filter without a command";
    if (fix.action == FixAction::kFilter && VapourSynthFix(fix, a).empty()) return "a filter without its VapourSynth lines";
    const ReportOptions options;
    const std::string text = FormatReport(frames, a, options);
    if (text.substr(0, text.find('\n')) != ClipVerdict(a)) return "the text does not begin with the verdict";
    const std::string json = JsonReport(kName, frames, a, options, true);
    // The size test comes first because size() - 2 would wrap around on shorter text.
    if (json.size() < 2 || json.front() != '{' || json.substr(json.size() - 2) != "}\n") return "JSON not one object";
    const std::string svg = RenderSvg(frames, a);
    if (svg.find("<svg") == std::string::npos || svg.find("</svg>") == std::string::npos) return "SVG not whole";
    // The first newline must be the last character: "ab\n" gives 2 + 1, equal to its size of 3.
    if (SummaryLine(kName, a).find('\n') + 1 != SummaryLine(kName, a).size()) return "a summary of more than one line";
    return "";
}

}  // namespace

// The fault alters the parser's answer before the checks see it, so that a caller can tell whether
// they notice.
std::string FuzzReportLog(const uint8_t* data, size_t size, InjectedFault fault) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> lines = Lines(text);
    std::vector<FrameScores> frames;
    try {
        frames = ParseScoreLog(text, kName);
    } catch (const LogError& e) {
        std::string message = e.what();
        if (fault == InjectedFault::kLogLineNamedWrong) {
            // The line number one on.
            const size_t at = message.find(':') + 1;
            const size_t n = LineNumberIn(message, at);
            // Turns "fuzz.log:12: ..." into "fuzz.log:13: ...", keeping the text from the second
            // colon on. A message without a number right after the first colon stays as it is.
            if (n > 0) message = std::string(kName) + ":" + std::to_string(n + 1) + message.substr(message.find(':', at));
        }
        return CheckRefusal(message, lines);
    } catch (const std::exception& e) {
        return std::string("a log refused with an exception that is not a LogError: ") + e.what();
    }
    if (frames.empty()) return "a log read without frames";
    // Frames 1, 2, 3 become 1, 3, which are still in order, so it is the count against the lines
    // that shows the loss. Requiring two frames keeps the list from becoming empty.
    if (fault == InjectedFault::kLogFrameLost && frames.size() > 1) frames.erase(frames.begin() + 1);
    const std::string problem = CheckFrames(frames, lines);
    if (!problem.empty()) return problem;
    return CheckReport(frames);
}

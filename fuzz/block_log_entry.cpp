/*
 * Parses arbitrary bytes as a block file and checks the reader's answer whichever way it goes. A
 * refusal goes to CheckRefusal with the input split into lines; a log that was read goes to
 * CheckRead. Both go back to ParseBlockLog, the first with single lines under the header, the
 * second with the whole log written out again. The result is the text of the first broken rule, or
 * an empty string when they all hold. An injected fault alters the message or the parsed log
 * between parsing and checking.
 */
#include <string>
#include <vector>

#include "fuzz/fuzz_entries.h"
#include "fuzz/message_lines.h"
#include "tools/report/block_log.h"

namespace {

// Passed to the parser as the file's name and expected at the front of its refusals. It must hold
// no colon, since FuzzBlockLog takes the line number from after the first one.
const char kName[] = "fuzz.log.blocks";

using fuzz_text::Lines;

// As the reader has it: spaces and tabs only, but for a CR at the end.
bool Blank(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line.find_first_not_of(" \t") == std::string::npos;
}

using fuzz_text::LineNumberIn;

// The header and one more line, read alone: the line's frame, or false.
bool ParseAlone(const std::string& header, const std::string& line, BlockLog& one) {
    try {
        one = ParseBlockLog(header + "\n" + line, kName);
        // A line that parses but yields no frame counts as false too, so callers can use frames[0]
        // after true.
        return one.frames.size() == 1;
    } catch (const LogError&) {
        return false;
    }
}

// A refusal names what is wrong where: the file with no header, the header
// line that is not one, a line not of a frame and its blocks, or two lines
// giving one frame other values.
std::string CheckRefusal(const std::string& message, const std::vector<std::string>& lines) {
    const std::string prefix = std::string(kName) + ":";
    if (message.rfind(prefix, 0) != 0) return "a refusal that does not begin with the file's name";
    size_t header = 0;
    while (header < lines.size() && Blank(lines[header])) ++header;
    if (message == std::string(kName) + ": not a block file of vantrice analyse (empty file)")
        return header == lines.size() ? "" : "a file with text refused as empty";
    const std::string twice_text = " is given twice with different values, at lines ";
    const size_t twice = message.find(twice_text);
    if (twice != std::string::npos) {
        const size_t numbers = twice + twice_text.size();
        const size_t first = LineNumberIn(message, numbers);
        const size_t and_at = message.find(" and ", numbers);
        const size_t second = and_at == std::string::npos ? 0 : LineNumberIn(message, and_at + 5);
        BlockLog a, b;
        // Line numbers count from 1 while header is an index: with two blank lines on top, header
        // is 2 and the header line is number 3. The range tests must come before ParseAlone,
        // because they keep the indexes inside lines. A missing " and " leaves second at 0, which
        // fails here.
        if (header == lines.size() || first <= header + 1 || second <= first || second > lines.size() ||
            !ParseAlone(lines[header], lines[first - 1], a) || !ParseAlone(lines[header], lines[second - 1], b))
            return "a frame given twice, but the lines named are not two lines of a frame";
        if (a.frames[0].frame != b.frames[0].frame || (a.frames == b.frames && a.scores[0].score == b.scores[0].score))
            return "the two lines named are not one frame with other values";
        return "";
    }
    const size_t line = LineNumberIn(message, prefix.size());
    if (line == 0 || line > lines.size()) return "a refusal that names no line of the file";
    if (line == header + 1) {
        if (message.find(": not a block file of vantrice analyse (its first line") == std::string::npos)
            return "the header refused for something else than not being one";
        BlockLog any;
        if (ParseAlone(lines[header], "", any)) return "a header refused that reads alone";
        return "";
    }
    if (line <= header + 1) return "a refusal that names a line before the header";
    BlockLog one;
    // The refused line must also fail directly under the header, which shows that the fault is its
    // own and not its neighbours'.
    if (ParseAlone(lines[header], lines[line - 1], one)) return "the line named in a refusal reads";
    return "";
}

// What is read: frames in order, each once, every block inside the grid and
// once in its frame; written out again it reads the same; it belongs to a
// log of its own scores and not to one with a score changed.
std::string CheckRead(const BlockLog& log) {
    // Checked first because the loop below indexes scores by frame position.
    if (log.frames.size() != log.scores.size()) return "not one line of scores per frame";
    if (log.grid.columns <= 0 || log.grid.rows <= 0) return "a file read without a grid";
    std::string again = BlockLogHeader(log.grid);
    for (size_t i = 0; i < log.frames.size(); ++i) {
        if (i > 0 && log.frames[i].frame <= log.frames[i - 1].frame) return "frames not in order, or a frame twice";
        if (log.frames[i].frame != log.scores[i].frame) return "the blocks and the scores of two frames paired";
        for (size_t j = 0; j < log.frames[i].blocks.size(); ++j) {
            const BlockScores& b = log.frames[i].blocks[j];
            if (b.column >= log.grid.columns || b.row >= log.grid.rows) return "a block outside the grid";
            for (size_t k = 0; k < j; ++k)
                if (log.frames[i].blocks[k].column == b.column && log.frames[i].blocks[k].row == b.row)
                    return "a block twice in one frame";
        }
        again += BlockLogLine(log.scores[i], log.frames[i]);
    }
    // A LogError from here or from the matching check below is caught in FuzzBlockLog and reported
    // as a problem.
    const BlockLog reread = ParseBlockLog(again, kName);
    if (reread.grid != log.grid || reread.frames != log.frames) return "written out again, it reads otherwise";
    for (size_t i = 0; i < log.scores.size(); ++i)
        if (reread.scores[i].score != log.scores[i].score) return "written out again, its scores read otherwise";
    CheckBlockLogMatches(log, kName, log.scores, "fuzz.log");
    if (!log.scores.empty()) {
        std::vector<FrameScores> other = log.scores;
        // Flipping the lowest bit changes the score by exactly one, 12 to 13 or 13 to 12, so it
        // cannot overflow. The mismatch must then raise LogError, and reaching the return is the
        // failure.
        other.back().score[0] ^= 1;
        try {
            CheckBlockLogMatches(log, kName, other, "fuzz.log");
            return "it belongs to a log whose scores differ";
        } catch (const LogError&) {
        }
    }
    return "";
}

}  // namespace

std::string FuzzBlockLog(const uint8_t* data, size_t size, InjectedFault fault) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    BlockLog log;
    try {
        log = ParseBlockLog(text, kName);
    } catch (const LogError& e) {
        std::string message = e.what();
        if (fault == InjectedFault::kBlockLineNamedWrong) {
            const size_t at = message.find(':') + 1;
            const size_t n = LineNumberIn(message, at);
            if (n > 0) message = std::string(kName) + ":" + std::to_string(n + 1) + message.substr(message.find(':', at));
        }
        return CheckRefusal(message, Lines(text));
    } catch (const std::exception& e) {
        return std::string("a block file refused with an exception that is not a LogError: ") + e.what();
    }
    if (fault == InjectedFault::kBlockOutsideTheGrid)
        for (FrameBlocks& f : log.frames)
            if (!f.blocks.empty()) {
                // Valid columns end at columns - 1, so in a grid of 12 the value 12 is the first
                // one outside.
                f.blocks[0].column = static_cast<uint16_t>(log.grid.columns);
                break;
            }
    try {
        return CheckRead(log);
    } catch (const LogError& e) {
        return std::string("what was read does not read again: ") + e.what();
    }
}

// One input for each fuzzed entry point. A bad input must be refused with a
// ScriptError; anything else (another exception, a broken invariant) is a
// problem, returned as text so that libFuzzer can abort on it and the
// regression tests can report it. Memory errors are the sanitizers' to find.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// A wrong result made on purpose, at one place in one entry point, so that a
// test can show the checks catch it. The fuzzers always run with kNone.
enum class InjectedFault {
    kNone,
    kFileReadDiffers,       // FuzzY4MReader: the file copy's last byte changed
    kWrittenFrameDiffers,   // FuzzY4MReader: the written stream's last byte changed
    kWrittenRateDiffers,    // FuzzY4MReader: the written frame rate's numerator changed
    kErrorWithoutMessage,   // FuzzScript: a script error's message emptied
    kValueNotAClip,         // FuzzScript: the script's value replaced by an int
    kArgumentLost,          // FuzzParameters: the last matched value made undefined
    kArgumentsExchanged,    // FuzzParameters: the first two matched values exchanged
    kValueMissing,          // FuzzParameters: the last matched value removed
    kLogLineNamedWrong,     // FuzzReportLog: a refusal names the line after the one it means
    kLogFrameLost,          // FuzzReportLog: the second frame read left out
    kBlockLineNamedWrong,   // FuzzBlockLog: a refusal names the line after the one it means
    kBlockOutsideTheGrid,   // FuzzBlockLog: the first block read moved out of the grid
};

// The bytes as a Y4M stream, read from memory and again from a file: every
// frame is requested and read in full, and frames written back out as Y4M
// must read in again unchanged.
std::string FuzzY4MReader(const uint8_t* data, size_t size, InjectedFault fault = InjectedFault::kNone);

// The bytes as a script, evaluated with harmless functions only (a small
// PulldownSource, Crop, ConvertToYUY2 and a probe taking every kind of
// argument); the frames of a resulting clip are requested and read.
std::string FuzzScript(const uint8_t* data, size_t size, InjectedFault fault = InjectedFault::kNone);

// First line: a parameter string. Each further line: one argument,
// "[name=]K[value]" with K one of c s i f b v (v: undefined).
// ParseParameters and MatchArguments run on it, and a match must put every
// value where its parameter is, of that parameter's kind.
std::string FuzzParameters(const uint8_t* data, size_t size, InjectedFault fault = InjectedFault::kNone);

// The bytes as a comb log for vantrice-report. A log it refuses must be
// refused with a message naming the line that is wrong (or both lines of a
// frame logged with two sets of scores); a log it reads must read as every
// line read alone, in frame order, and give a whole report: ranges over every
// frame in order, a chain per range, the text, JSON, plot and scripts.
std::string FuzzReportLog(const uint8_t* data, size_t size, InjectedFault fault = InjectedFault::kNone);

// The bytes as a block file (LOG.blocks) for vantrice-report. A file it
// refuses must be refused with a message naming the line that is wrong (or
// both lines of a frame given with two sets of values); a file it reads must
// hold every block inside its grid, once a frame, frames in order, read the
// same when written out again, and belong to a log of its own scores only.
std::string FuzzBlockLog(const uint8_t* data, size_t size, InjectedFault fault = InjectedFault::kNone);

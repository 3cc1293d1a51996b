// Shared by the reliability tests: paths of the built programs, a fresh
// folder per test, small Y4M files made by hand, and the log line format.
#pragma once

#include <string>
#include <vector>

#include "tests/reliability/process_runner.h"

extern const char* const kRunPath;
extern const char* const kPluginPath;

// tests' temp folder / reliability / <suite>_<test>, emptied.
std::string FreshTestDir();

// A YUV4MPEG2 stream: `header` is the header line without its LF
// (e.g. "YUV4MPEG2 W8 H4 F25:1 C422"), then `frames` frames of
// `frame_bytes` each, each byte depending on frame and position.
std::string MakeY4M(const std::string& header, int frames, size_t frame_bytes);
// Bytes of one 8-bit 4:2:2 frame of w x h.
size_t Frame422Bytes(int w, int h);

// The pixel payloads of the frames of a well-formed Y4M stream.
std::vector<std::string> Y4MPayloads(const std::string& bytes, size_t frame_bytes);

// True when every line of `log` is a whole selector-10 or single-score log
// line ending in CR LF, its frame number within six digits; `lines` gets
// their count. An empty log is whole.
bool LogIsWhole(const std::string& log, size_t& lines);

// True when the line (without CR LF) is a well-formed selector-10 line.
bool IsTenScoreLine(const std::string& line);

std::vector<std::string> SplitLogLines(const std::string& log);

// vantrice-run with `args` in `dir`.
ProcessResult RunVantrice(const std::vector<std::string>& args, const std::string& dir,
                          long address_space_limit_mb = 0, const std::string& stdin_path = "/dev/null");

// The comb log analyse writes: the plugins' lines, byte for byte (selector
// 10, CR LF), through one stream kept open for the whole clip. An existing
// file at the path is replaced, as an output file is; a clip that fails
// leaves no log behind (a device or pipe given as the log is left alone).
// The block file beside the log is written the same way.
#pragma once

#include <cstdio>
#include <string>

#include "tools/analyse/pair_scorer.h"

class LogFile {
public:
    // Creates (or empties) the file. Throws AnalyseError when it cannot;
    // `what` names the file in messages.
    explicit LogFile(const std::string& path, const char* what = "the log");
    // A log not closed by Close() is incomplete: it is removed.
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void Write(const FrameMeasure& measure);
    // Lines of another format, as they stand.
    void Write(const std::string& text);
    // Whether it is a file of its own making (not a device or a pipe).
    bool Regular() const { return regular_; }
    // Writes out what is buffered and closes the file. Throws AnalyseError
    // when the file could not be written in full.
    void Close();

private:
    [[noreturn]] void Fail(int error);
    void RemoveIncomplete();
    std::string path_;
    const char* what_;
    std::FILE* file_ = nullptr;
    bool regular_ = false;
};

// The log of `input` in DIR for --logs: DIR/<file name>.log. Where two inputs
// share a file name, each of those is named after its whole path as given
// instead; '%' and '/' are written %25 and %2F, so that no two inputs get
// one log and none lands outside DIR. `-` (standard input) is "-.log".
std::string LogPathInFolder(const std::string& dir, const std::string& input, bool name_shared);

// What follows the last '/' of `input`: the name inputs are compared by.
std::string FileNameOf(const std::string& input);

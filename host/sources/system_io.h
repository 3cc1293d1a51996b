// The few calls that differ between POSIX and Windows: positional reads,
// terminal detection and binary standard streams. Everything else uses the
// standard library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct ReadSpan {
    uint8_t* data;
    size_t size;
};

// A file opened for reading at arbitrary offsets.
class InputFile {
public:
    // Throws ScriptError("<who>: cannot open <path>: <reason>").
    InputFile(const std::string& path, const std::string& who);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int64_t Size() const { return size_; }
    bool IsRegular() const { return regular_; }
    // Reads up to `size` bytes at `offset`; returns how many arrived (fewer
    // only at the end of the file). Throws ScriptError on a read error.
    size_t ReadAt(int64_t offset, void* data, size_t size) const;
    // Fills the spans in order from consecutive bytes at `offset`, in as few
    // system calls as the platform allows. Returns the bytes read.
    size_t ReadSpansAt(int64_t offset, const ReadSpan* spans, size_t count) const;

private:
    int fd_ = -1;
    int64_t size_ = 0;
    bool regular_ = false;
    std::string path_;
    std::string who_;
};

// A shared library opened at run time and kept open until the process ends.
// Null on failure, with the loader's reason in `error`.
void* OpenSharedLibrary(const std::string& name, std::string& error);
void* FindSharedSymbol(void* library, const char* name);

bool IsTerminal(std::FILE* stream);
// Standard input and output carry video bytes untranslated.
void SetBinaryMode(std::FILE* stream);
// A reader that closes our output pipe makes writes fail (reported as an
// error) instead of killing the process.
void IgnoreBrokenPipe();

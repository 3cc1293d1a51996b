/*
 * Writes a log through one buffered stream and takes the file away again when it is not completed.
 * The constructor opens it, the Write calls fill it, and Close flushes and checks it; no Write may
 * follow Close, which gives up the stream. The free functions derive a log's path from its input.
 */
#include "tools/analyse/log_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

LogFile::LogFile(const std::string& path, const char* what) : path_(path), what_(what) {
    // Binary: the line ends are the core's own bytes on every system.
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) Fail(errno);
    // Only a file of our own making is removed on failure, never a device
    // or a pipe the user named.
    struct stat s {};
    regular_ = fstat(fileno(file_), &s) == 0 && S_ISREG(s.st_mode);
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

LogFile::~LogFile() {
    if (!file_) return;
    std::fclose(file_);
    RemoveIncomplete();
}

void LogFile::RemoveIncomplete() {
    if (regular_) std::remove(path_.c_str());
}

// The error comes by value because fclose and remove may change errno before the message is built.
// Clearing file_ keeps the destructor from closing it again.
void LogFile::Fail(int error) {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
        RemoveIncomplete();
    }
    throw AnalyseError(std::string("cannot write ") + what_ + " " + path_ + ": " + std::strerror(error));
}

void LogFile::Write(const FrameMeasure& m) {
    char line[kLogLineCapacity];
    const int length = FormatLogLine(line, m.frame, m.scores, 10, "\r\n");
    if (std::fwrite(line, 1, size_t(length), file_) != size_t(length)) Fail(errno);
}

void LogFile::Write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno);
}

void LogFile::Close() {
    if (!file_) return;
    // An earlier failed write leaves the stream's error flag set but errno 0 here, so EIO stands
    // in.
    errno = 0;
    const bool written = std::fflush(file_) == 0 && !std::ferror(file_);
    const int error = errno ? errno : EIO;
    if (!written) Fail(error);
    std::FILE* file = file_;
    // fclose ends the stream even when it fails, so file_ is cleared first.
    file_ = nullptr;
    if (std::fclose(file) != 0) {
        const int close_error = errno ? errno : EIO;
        RemoveIncomplete();
        throw AnalyseError(std::string("cannot write ") + what_ + " " + path_ + ": " + std::strerror(close_error));
    }
}

std::string FileNameOf(const std::string& input) {
    const size_t slash = input.rfind('/');
    return slash == std::string::npos ? input : input.substr(slash + 1);
}

// With a shared name, "a/b%.mkv" in "out" becomes "out/a%2Fb%25.mkv.log".
std::string LogPathInFolder(const std::string& dir, const std::string& input, bool name_shared) {
    // A name ending in '/' has no file name of its own: its whole path serves.
    const std::string file_name = FileNameOf(input);
    const std::string name = name_shared || file_name.empty() ? input : file_name;
    std::string escaped;
    for (char c : name) {
        if (c == '%')
            escaped += "%25";
        else if (c == '/')
            escaped += "%2F";
        else
            escaped += c;
    }
    std::string folder = dir;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + escaped + ".log";
}

/*
 * Wraps the system calls for files, shared libraries and standard streams, with a Windows and a
 * POSIX branch in each. An InputFile opens its descriptor in the constructor, learns the size
 * once, and serves reads by offset until the destructor closes it. ReadSpansAt scatters one run of
 * file bytes over several buffers and falls back on ReadAt when the system delivers less than
 * asked. Read failures become ScriptError with the errno text, while library loading reports
 * failure through its return value.
 */
#include "host/sources/system_io.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/script_error.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace {

// Call it right after the failing call, since later calls may overwrite errno.
std::string Reason() {
    return std::strerror(errno);
}

}  // namespace

InputFile::InputFile(const std::string& path, const std::string& who) : path_(path), who_(who) {
#if defined(_WIN32)
    fd_ = _open(path.c_str(), _O_RDONLY | _O_BINARY);
    if (fd_ < 0) throw ScriptError(who + ": cannot open \"" + path + "\": " + Reason());
    struct _stati64 st;
    if (_fstati64(fd_, &st) != 0) throw ScriptError(who + ": cannot read \"" + path + "\": " + Reason());
    regular_ = (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) throw ScriptError(who + ": cannot open \"" + path + "\": " + Reason());
    struct stat st;
    if (::fstat(fd_, &st) != 0) {
        // Taken before close, which can change errno.
        const std::string reason = Reason();
        ::close(fd_);
        throw ScriptError(who + ": cannot read \"" + path + "\": " + reason);
    }
    regular_ = S_ISREG(st.st_mode);
#endif
    size_ = static_cast<int64_t>(st.st_size);
    // On POSIX a directory opens for reading without an error, so it is turned away here. The
    // descriptor is closed by hand because the destructor does not run when a constructor throws.
    if (!regular_) {
#if defined(_WIN32)
        _close(fd_);
#else
        ::close(fd_);
#endif
        fd_ = -1;
        throw ScriptError(who + ": \"" + path + "\" is not a regular file");
    }
}

InputFile::~InputFile() {
#if defined(_WIN32)
    if (fd_ >= 0) _close(fd_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

// Loops until `size` bytes have arrived or the file ends, since one system call may return less
// than asked. The offset must not be negative.
size_t InputFile::ReadAt(int64_t offset, void* data, size_t size) const {
    uint8_t* out = static_cast<uint8_t*>(data);
    size_t done = 0;
#if defined(_WIN32)
    // The Windows branch moves the descriptor's own file position, so two reads of one InputFile
    // must not overlap there. pread leaves that position alone.
    if (_lseeki64(fd_, offset, SEEK_SET) < 0) throw ScriptError(who_ + ": cannot seek in \"" + path_ + "\": " + Reason());
#endif
    while (done < size) {
#if defined(_WIN32)
        // _read returns an int, so a request is capped at 1 GiB a call: 2.5 GiB takes at least
        // three rounds.
        const unsigned chunk = size - done > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size - done);
        const int got = _read(fd_, out + done, chunk);
#else
        const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
#endif
        if (got < 0) {
            // A signal interrupted the call before any byte arrived; `done` is unchanged and the
            // same read is repeated.
            if (errno == EINTR) continue;
            throw ScriptError(who_ + ": cannot read \"" + path_ + "\": " + Reason());
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

size_t InputFile::ReadSpansAt(int64_t offset, const ReadSpan* spans, size_t count) const {
#if defined(_WIN32)
    size_t done = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t got = ReadAt(offset + static_cast<int64_t>(done), spans[i].data, spans[i].size);
        done += got;
        // A short span means the end of the file, so the remaining spans stay untouched.
        if (got < spans[i].size) break;
    }
    return done;
#else
    // One preadv per IOV_MAX lines: the kernel copies straight into the
    // pitched frame lines, with no buffer in between.
    size_t done = 0;
    iovec vec[IOV_MAX];
    size_t i = 0;
    while (i < count) {
        // The system refuses more than IOV_MAX entries in one call, so longer lists go in batches.
        const size_t n = count - i < IOV_MAX ? count - i : IOV_MAX;
        size_t want = 0;
        for (size_t k = 0; k < n; ++k) {
            vec[k].iov_base = spans[i + k].data;
            vec[k].iov_len = spans[i + k].size;
            want += spans[i + k].size;
        }
        const ssize_t got = ::preadv(fd_, vec, static_cast<int>(n), static_cast<off_t>(offset + static_cast<int64_t>(done)));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw ScriptError(who_ + ": cannot read \"" + path_ + "\": " + Reason());
        }
        if (static_cast<size_t>(got) < want) {
            // Short read: finish span by span, which also finds the real end.
            size_t left = static_cast<size_t>(got);
            // Skips the spans that were filled. With three spans of 100 bytes and 150 received, k
            // stops at 1 with left = 50: ReadAt fetches the last 50 bytes of the second span, and
            // the outer loop goes on with the third.
            size_t k = 0;
            while (k < n && left >= spans[i + k].size) left -= spans[i + k++].size;
            done += static_cast<size_t>(got);
            if (k == n) { i += n; continue; }
            const ReadSpan& s = spans[i + k];
            const size_t more = ReadAt(offset + static_cast<int64_t>(done), s.data + left, s.size - left);
            done += more;
            // ReadAt comes back short only at the end of the file, so this total is final.
            if (left + more < s.size) return done;
            i += k + 1;
            continue;
        }
        done += want;
        i += n;
    }
    return done;
#endif
}

void* OpenSharedLibrary(const std::string& name, std::string& error) {
#if defined(_WIN32)
    HMODULE library = LoadLibraryA(name.c_str());
    if (!library) error = "error " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(library);
#else
    // RTLD_NOW resolves the library's functions while it loads, so a missing dependency fails here
    // and not at a later call. RTLD_LOCAL keeps its symbols from satisfying other libraries.
    void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = ::dlerror();
        error = reason ? reason : "unknown reason";
    }
    return library;
#endif
}

// Returns null when the library has no such symbol.
void* FindSharedSymbol(void* library, const char* name) {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
#else
    return ::dlsym(library, name);
#endif
}

bool IsTerminal(std::FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return ::isatty(fileno(stream)) != 0;
#endif
}

// In text mode Windows rewrites line ends, which would corrupt frame data. POSIX streams make no
// such difference.
void SetBinaryMode(std::FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

// The setting holds for the whole process; a write to a closed pipe then returns EPIPE.
void IgnoreBrokenPipe() {
#if !defined(_WIN32)
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

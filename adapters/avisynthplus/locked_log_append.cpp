#include "adapters/avisynthplus/locked_log_append.h"

#if defined(_WIN32)

// KERNEL32's slim reader/writer lock: a pointer-sized word, zero when free,
// so it needs no constructor.
extern "C" {
__declspec(dllimport) void __stdcall AcquireSRWLockExclusive(void** lock);
__declspec(dllimport) void __stdcall ReleaseSRWLockExclusive(void** lock);
}

namespace {
void* log_lock = nullptr;
}

void LockedLogAppend::operator()(int n, const int (&scores)[10]) const {
    AcquireSRWLockExclusive(&log_lock);
    core.AppendLogLine(n, scores);
    ReleaseSRWLockExclusive(&log_lock);
}

#else

#include <mutex>

namespace {
// Constant-initialised: no constructor runs at load, nothing at exit.
constinit std::mutex log_lock;
}

void LockedLogAppend::operator()(int n, const int (&scores)[10]) const {
    const std::lock_guard<std::mutex> guard(log_lock);
    core.AppendLogLine(n, scores);
}

#endif

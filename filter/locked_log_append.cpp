#include "filter/locked_log_append.h"

#if defined(_WIN64)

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

#elif defined(_WIN32)

// The 32-bit hosts run on Windows older than the slim lock (Vista): a word,
// zero when free, taken by an atomic exchange; a thread that finds it taken
// gives up the rest of its time slice and tries again. It guards one short
// append at a time, so waits are short.
extern "C" __declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

namespace {
long log_lock = 0;
}

void LockedLogAppend::operator()(int n, const int (&scores)[10]) const {
    while (__atomic_exchange_n(&log_lock, 1, __ATOMIC_ACQUIRE) != 0) Sleep(0);
    core.AppendLogLine(n, scores);
    __atomic_store_n(&log_lock, 0, __ATOMIC_RELEASE);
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

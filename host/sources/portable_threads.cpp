/*
 * Implements the Windows versions of the mutex, condition and thread on slim locks, condition
 * variables and CreateThread; elsewhere it compiles to nothing.
 */
#include "host/sources/portable_threads.h"

#if defined(_WIN32)

#include <windows.h>

#include <system_error>
#include <utility>

// The header stores both as a void* to avoid windows.h, so the casts below need equal sizes.
static_assert(sizeof(SRWLOCK) == sizeof(void*) && sizeof(CONDITION_VARIABLE) == sizeof(void*));

namespace {

DWORD WINAPI RunBody(void* body) {
    auto* f = static_cast<std::function<void()>*>(body);
    (*f)();
    delete f;
    return 0;
}

}  // namespace

void Mutex::lock() {
    AcquireSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&lock_));
}

void Mutex::unlock() {
    ReleaseSRWLockExclusive(reinterpret_cast<SRWLOCK*>(&lock_));
}

void Condition::wait(std::unique_lock<Mutex>& lock, const std::function<bool()>& ready) {
    // Wake-ups can be spurious, so the condition is tested again each time. The lock is released
    // while sleeping and held whenever ready() runs.
    while (!ready())
        SleepConditionVariableSRW(reinterpret_cast<CONDITION_VARIABLE*>(&condition_),
                                  reinterpret_cast<SRWLOCK*>(&lock.mutex()->lock_), INFINITE, 0);
}

void Condition::notify_one() {
    WakeConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&condition_));
}

void Condition::notify_all() {
    WakeAllConditionVariable(reinterpret_cast<CONDITION_VARIABLE*>(&condition_));
}

Thread::Thread(std::function<void()> body) {
    // The new thread owns this copy and RunBody deletes it; if no thread starts, it is deleted
    // here.
    auto* f = new std::function<void()>(std::move(body));
    handle_ = CreateThread(nullptr, 0, RunBody, f, 0, nullptr);
    if (!handle_) {
        const DWORD error = GetLastError();
        delete f;
        throw std::system_error(static_cast<int>(error), std::system_category(), "cannot start a thread");
    }
}

Thread& Thread::operator=(Thread&& other) noexcept {
    // The old handle moves to `other`, whose destructor closes it.
    std::swap(handle_, other.handle_);
    return *this;
}

Thread::~Thread() {
    if (handle_) CloseHandle(handle_);
}

void Thread::join() {
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
    handle_ = nullptr;
}

#endif

// The mutex, condition and thread the read-ahead needs. The Win32 build's
// compiler (MinGW's win32-threads runtime) has no std::thread, std::mutex or
// std::condition_variable, so there they are Windows' own behind the same
// names; elsewhere they are the standard library's.
#pragma once

#if defined(_WIN32)

#include <functional>
#include <mutex>  // std::unique_lock and std::lock_guard, which need no threads

class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock();
    void unlock();

private:
    friend class Condition;
    void* lock_ = nullptr;  // an SRWLOCK, which is one pointer, unlocked at zero
};

class Condition {
public:
    Condition() = default;
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;
    void wait(std::unique_lock<Mutex>& lock, const std::function<bool()>& ready);
    void notify_one();
    void notify_all();

private:
    void* condition_ = nullptr;  // a CONDITION_VARIABLE: one pointer, zero to start
};

class Thread {
public:
    Thread() = default;
    // Throws std::system_error when no thread can be started.
    explicit Thread(std::function<void()> body);
    Thread(Thread&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Thread& operator=(Thread&& other) noexcept;
    ~Thread();  // join() first
    void join();

private:
    void* handle_ = nullptr;
};

#else

#include <condition_variable>
#include <mutex>
#include <thread>

using Mutex = std::mutex;
using Condition = std::condition_variable;
using Thread = std::thread;

#endif

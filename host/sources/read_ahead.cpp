/*
 * Decodes queued frames in order on one worker thread, using a ring of slots as the queue. The
 * caller queues consecutive numbers while the ring is not full, then takes them or clears them
 * all; the worker moves a slot from Queued through Decoding to Done. The mutex guards the slots
 * and counters and is released during the decoding itself. Buffers of dropped frames are kept as
 * spares.
 */
#include "host/sources/read_ahead.h"

#include <utility>

ReadAhead::ReadAhead(DecodeFunction decode, int depth)
    : decode_(std::move(decode)), slots_(static_cast<size_t>(depth)), frames_(static_cast<size_t>(depth)) {
    // Started last, when the members that Work uses are initialised.
    thread_ = std::thread([this] { Work(); });
}

ReadAhead::~ReadAhead() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    queued_.notify_all();
    thread_.join();
}

bool ReadAhead::Holds(int n) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ > 0 && n >= first_n_ && n < first_n_ + count_;
}

bool ReadAhead::Full() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ == static_cast<int>(slots_.size());
}

int ReadAhead::Next() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_ > 0 ? first_n_ + count_ : -1;
}

int ReadAhead::Index(int n) const {
    // With two slots, first_ = 1 and first_n_ = 7, frame 8 is in slot (1 + 1) % 2 = 0.
    return (first_ + (n - first_n_)) % static_cast<int>(slots_.size());
}

void ReadAhead::Queue(int n, PVideoFrame frame) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (count_ == 0) {
            // Only the first number is stored for the range, so later calls must continue it
            // without gaps.
            first_n_ = n;
        }
        const int i = (first_ + count_) % static_cast<int>(slots_.size());
        slots_[i].state = State::Queued;
        slots_[i].n = n;
        // The worker writes through this pointer, while the reference moved into frames_ keeps the
        // buffer alive.
        slots_[i].target = &HostFrame::Of(frame);
        slots_[i].error = nullptr;
        frames_[i] = std::move(frame);
        ++count_;
    }
    queued_.notify_one();
}

void ReadAhead::DropFirst() {
    slots_[first_] = Slot();
    if (frames_[first_]) spares_.push_back(std::move(frames_[first_]));
    first_ = (first_ + 1) % static_cast<int>(slots_.size());
    ++first_n_;
    --count_;
}

// Call only when Holds(n) is true: otherwise the wait may never end. An error from the worker is
// rethrown here, on the caller's thread, after the slot is freed.
PVideoFrame ReadAhead::Take(int n) {
    std::exception_ptr error;
    PVideoFrame frame;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const int i = Index(n);
        // The worker decodes in queue order, so every frame before n is done too.
        done_.wait(lock, [&] { return slots_[i].state == State::Done; });
        while (first_ != i) DropFirst();
        error = std::move(slots_[i].error);
        frame = std::move(frames_[i]);
        DropFirst();
    }
    if (error) {
        spares_.push_back(std::move(frame));
        std::rethrow_exception(error);
    }
    return frame;
}

void ReadAhead::Clear() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Freed slots are skipped by the worker, so at most the decode already running has to be
    // waited for. Errors of dropped frames are discarded with their slots.
    for (Slot& s : slots_)
        if (s.state == State::Queued) s.state = State::Free;
    done_.wait(lock, [&] {
        for (const Slot& s : slots_)
            if (s.state == State::Decoding) return false;
        return true;
    });
    while (count_ > 0) DropFirst();
}

// Takes no lock because the worker never touches spares_; only the calling thread may use it.
PVideoFrame ReadAhead::TakeSpare() {
    if (spares_.empty()) return PVideoFrame();
    PVideoFrame frame = std::move(spares_.back());
    spares_.pop_back();
    return frame;
}

int ReadAhead::Decodes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return decodes_;
}

void ReadAhead::Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Slot* next = nullptr;
        queued_.wait(lock, [&] {
            if (stop_) return true;
            for (int k = 0; k < count_ && !next; ++k) {
                // Searching from first_ picks the oldest queued frame, which keeps the decoding in
                // order.
                Slot& s = slots_[(first_ + k) % slots_.size()];
                if (s.state == State::Queued) next = &s;
            }
            return next != nullptr;
        });
        if (stop_) return;
        next->state = State::Decoding;
        const int n = next->n;
        HostFrame* target = next->target;
        // Unlocked so that the caller can queue or query meanwhile. The slot stays put, since Take
        // and Clear wait for it to leave Decoding.
        lock.unlock();
        std::exception_ptr error;
        try {
            decode_(n, *target);
        } catch (...) {
            error = std::current_exception();
        }
        lock.lock();
        next->error = std::move(error);
        next->state = State::Done;
        ++decodes_;
        done_.notify_all();
    }
}

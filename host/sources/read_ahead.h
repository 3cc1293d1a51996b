// Frames decoded on a second thread ahead of the requests, as frame servers
// prefetch, so that a source decodes frame n+1 while its caller works on n.
//
// The worker thread only fills pixel buffers handed to it here: it never
// touches a frame's reference count, a PVideoFrame or anything of the clip
// the caller can see. Every PVideoFrame stays on the caller's thread, which
// is the only one to call the public functions. A slot's frame is written
// by the worker alone from the moment it is queued until it is done.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "host/frame_buffer.h"
#include "interface/host_interface.h"

class ReadAhead {
public:
    // Fills `frame` with frame n; runs on the worker thread.
    using DecodeFunction = std::function<void(int n, HostFrame& frame)>;

    // Up to `depth` frames queued or ready at once. Starts the thread:
    // throws std::system_error when it cannot.
    ReadAhead(DecodeFunction decode, int depth);
    // Waits for the decode under way, if any, and ends the thread.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    bool Holds(int n) const;  // frame n is queued, being decoded or ready
    bool Full() const;
    // The frame after the last one queued; -1 when nothing is queued.
    int Next() const;
    // Queues frame Next() (any frame when nothing is queued), to be decoded
    // into `frame`, which nobody else may hold.
    void Queue(int n, PVideoFrame frame);
    // Frame n, which Holds(): waits for it and rethrows the error decoding
    // it raised. The frames queued before it are dropped.
    PVideoFrame Take(int n);
    // Drops every frame queued, waiting for the one being decoded.
    void Clear();
    // A buffer of a dropped frame, to be queued again; empty if none.
    PVideoFrame TakeSpare();

    int Decodes() const;  // decodes finished, for tests

private:
    enum class State { Free, Queued, Decoding, Done };
    // What the worker sees, only under mutex_.
    struct Slot {
        State state = State::Free;
        int n = -1;
        HostFrame* target = nullptr;
        std::exception_ptr error;
    };

    void Work();
    int Index(int n) const;  // the slot of frame n, which Holds()
    void DropFirst();        // frees the oldest slot, which is not being decoded

    DecodeFunction decode_;
    mutable std::mutex mutex_;
    std::condition_variable queued_;  // a slot became Queued, or stop_
    std::condition_variable done_;    // a slot became Done
    std::vector<Slot> slots_;  // a ring of consecutive frames, from first_
    int first_ = 0;
    int count_ = 0;
    int first_n_ = -1;
    int decodes_ = 0;
    bool stop_ = false;

    // The caller's thread only: slots_[i]'s frame, and dropped frames.
    std::vector<PVideoFrame> frames_;
    std::vector<PVideoFrame> spares_;

    std::thread thread_;  // last: starts once everything above exists
};

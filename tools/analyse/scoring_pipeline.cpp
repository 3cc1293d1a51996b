/*
 * Measures neighbouring frames of a clip on worker threads and hands the results to the sink in
 * frame order. MeasureClip reads frames on the calling thread and submits each with its
 * predecessor to MeasureQueue, whose workers may finish in any order. Submit opens a result slot
 * for each job and TakeNext empties slots only from the front, which restores the order. One mutex
 * guards jobs, slots and the stop flag. Leaving the queue's scope, normally or by an exception,
 * joins the workers.
 */
#include "tools/analyse/scoring_pipeline.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Job {
    int n;
    Picture current, next;
};

// The work between the decoding thread and the measuring threads.
class MeasureQueue {
public:
    // With 4 threads at most 10 jobs wait; Submit then blocks, which holds back decoding.
    MeasureQueue(const PairScorer& scorer, int threads) : scorer_(scorer), limit_(2 * size_t(threads) + 2) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    }
    ~MeasureQueue() {
        {
            // Set under the mutex, so that a worker about to sleep cannot miss the wake-up.
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_workers_.notify_all();
        for (std::thread& t : workers_) t.join();
    }

    // Queues frame n's pair, waiting while the queue is full.
    void Submit(Job job) {
        std::unique_lock<std::mutex> lock(mutex_);
        room_.wait(lock, [&] { return jobs_.size() < limit_; });
        // Slot and job are added under one lock, so slots follow submission order. Frames must be
        // submitted as 0, 1, 2, ... for the index in Work to hold.
        results_.emplace_back();
        jobs_.push_back(std::move(job));
        wake_workers_.notify_one();
    }

    // The measures of the oldest pair not yet taken, once done; waits for it
    // when `wait`, else nothing when it is not done yet.
    std::optional<FrameMeasure> TakeNext(bool wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        // With no pair outstanding this wait would not end, so hand_on asks Pending first.
        if (wait) done_.wait(lock, [&] { return !results_.empty() && results_.front().has_value(); });
        if (results_.empty() || !results_.front()) return std::nullopt;
        FrameMeasure m = *results_.front();
        results_.pop_front();
        ++first_result_;
        return m;
    }

    bool Pending() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !results_.empty();
    }

private:
    void Work() {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_workers_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
                // An empty queue here means stop_ is set; jobs still queued at that point are
                // measured before the worker leaves.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
                room_.notify_one();
            }
            const FrameMeasure m = scorer_.Measure(job.n, job.current, job.next);
            // The frames go back to their source here, off the decoding thread.
            job = Job{};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                // With first_result_ at 5, frame 7 goes into slot 2.
                results_[size_t(m.frame - first_result_)] = m;
            }
            done_.notify_one();
        }
    }

    const PairScorer& scorer_;
    const size_t limit_;
    std::mutex mutex_;
    std::condition_variable wake_workers_, room_, done_;
    std::deque<Job> jobs_;
    std::deque<std::optional<FrameMeasure>> results_;  // from frame first_result_ on
    int first_result_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;  // last: they start once the rest exists
};

std::string Size(const FrameView& v) {
    const int width = v.layout == LumaLayout::kYuy2 ? v.row_size / 2 : v.row_size;
    return std::to_string(width) + "x" + std::to_string(v.height);
}

}  // namespace

long long MeasureClip(FrameSource& source, const PairScorer& scorer, int threads, const MeasureSink& sink) {
    Picture previous;
    if (!source.Next(previous)) throw AnalyseError("has no frames");
    if (const char* refusal = PairScorer::Refuse(previous))
        throw AnalyseError("cannot be measured: its frames are " + Size(previous.luma) + ", and the " +
                           (std::string(refusal) == comb_meter_messages::kOddWidth
                                ? "width must be even (crop a column first, e.g. ffmpeg -vf crop=iw-1:ih:0:0)"
                                : "height must be even (crop a line first, e.g. ffmpeg -vf crop=iw:ih-1:0:0)"));
    std::deque<double> seconds;
    long long frames = 1;
    {
        MeasureQueue queue(scorer, threads < 1 ? 1 : threads);
        // Hands on the measures done so far, in order; with `wait`, all of them.
        auto hand_on = [&](bool wait) {
            while (!wait || queue.Pending()) {
                const std::optional<FrameMeasure> m = queue.TakeNext(wait);
                if (!m) break;
                sink(*m, seconds.front());
                seconds.pop_front();
            }
        };
        Picture current;
        while (source.Next(current)) {
            if (current.luma.row_size != previous.luma.row_size || current.luma.height != previous.luma.height ||
                current.luma.layout != previous.luma.layout)
                throw AnalyseError("frame " + std::to_string(frames) + " is " + Size(current.luma) + ", frame 0 " +
                                   Size(previous.luma) + ": the clip must keep one frame size");
            if (frames > 0x7ffffffe) throw AnalyseError("has too many frames");
            // Pushed in step with Submit and popped in step with the sink, so the front belongs to
            // the oldest pair outstanding.
            seconds.push_back(previous.seconds);
            // A frame between the first and the last serves two pairs, as `next` and then as
            // `current`, so a second reference is kept.
            Picture next = current;
            queue.Submit(Job{int(frames - 1), std::move(previous), std::move(current)});
            previous = std::move(next);
            ++frames;
            hand_on(false);
        }
        if (frames < 2) throw AnalyseError("has 1 frame: at least 2 are needed");
        // The last frame has no successor and so no measure: 100 frames give 99 calls of the sink.
        hand_on(true);
    }
    return frames;
}

// The progress line on standard error: frames done, total, speed, time left.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

class ProgressLine {
public:
    // total <= 0: not known (a stream), so no share done and no time left.
    ProgressLine(std::FILE* out, bool enabled, long long total, std::string label = "");
    // `done` frames of `total` are finished. Redraws at most ten times a second.
    void Update(long long done);
    // What more is known of the total.
    void SetTotal(long long total) { total_ = total; }
    // Draws the final state and ends the line.
    void Finish(long long done);

private:
    void Draw(long long done);

    std::FILE* out_;
    bool enabled_;
    long long total_;
    std::string label_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
};

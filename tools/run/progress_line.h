// The progress line on standard error: frames done, total, speed, time left.
#pragma once

#include <chrono>
#include <cstdio>

class ProgressLine {
public:
    ProgressLine(std::FILE* out, bool enabled, int total);
    // `done` frames of `total` are finished. Redraws at most ten times a second.
    void Update(int done);
    // Draws the final state and ends the line.
    void Finish(int done);

private:
    void Draw(int done);

    std::FILE* out_;
    bool enabled_;
    int total_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_draw_;
    bool drawn_ = false;
};

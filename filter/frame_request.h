// A frame request as the AviSynth hosts make it, whatever their interface:
// frame n is fetched and checked, frame n+1 fetched only when frame n passes,
// both measured and logged, and frame n itself handed back.
//
// fetch(i) returns the host's counted reference to input frame i (or raises);
// describe(frame) gives its FrameView; raise(message) raises the host's
// script error with the message as it stands and does not return. The
// references live in this frame, so they are released on every way out,
// a raised error included.
#pragma once

#include "filter/comb_meter_core.h"

// append(n, scores) writes frame n's log line: a host that runs requests on
// several threads at once serializes the appends there.
template <class Fetch, class Describe, class Raise, class Append>
auto RequestFrame(const CombMeterCore& core, int n, Fetch&& fetch, Describe&& describe, Raise&& raise,
                  Append&& append) {
    auto current = fetch(n);
    const FrameView current_view = describe(current);
    if (const char* refusal = CombMeterCore::RefuseFrame(current_view)) raise(refusal);
    // n + 1 as a plain 32-bit sum: the input answers for numbers past its end.
    const auto next = fetch(static_cast<int>(static_cast<unsigned>(n) + 1u));
    int scores[10];
    if (core.Score(current_view, describe(next), scores)) append(n, scores);
    return current;
}

// The request of a host that makes one at a time: the core appends the line.
template <class Fetch, class Describe, class Raise>
auto RequestFrame(const CombMeterCore& core, int n, Fetch&& fetch, Describe&& describe, Raise&& raise) {
    return RequestFrame(core, n, fetch, describe, raise,
                        [&core](int frame, const int (&scores)[10]) { core.AppendLogLine(frame, scores); });
}

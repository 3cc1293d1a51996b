// Runs f and lets whatever it throws go on from this frame of the plugin.
//
// Wine 8.0 on x64 skips the cleanups of our frames when the exception is
// caught by the host's MSVC 2019 code (__CxxFrameHandler4): the PVideoFrame
// of a refused request, or the clip of a refused filter, would never be
// released. Caught here first, the cleanups run under our own handler, and
// the rethrow reaches the host as before. Elsewhere it changes nothing.
#pragma once

template <class F>
decltype(auto) WithCleanupsHere(F&& f) {
    try {
        return f();
    } catch (...) {
        throw;
    }
}

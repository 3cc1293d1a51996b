/*
 * Keeps frames in a fixed ring: next_ marks the oldest entry, which Insert overwrites and
 * TakeReusable may empty beforehand.
 */
#include "host/sources/frame_cache.h"

PVideoFrame FrameCache::Find(int n) const {
    for (const Entry& e : entries_)
        if (e.frame && e.n == n) return e.frame;
    return PVideoFrame();
}

void FrameCache::Insert(int n, PVideoFrame frame) {
    if (entries_.empty()) return;
    entries_[next_].n = n;
    entries_[next_].frame = std::move(frame);
    next_ = (next_ + 1) % entries_.size();
}

PVideoFrame FrameCache::TakeReusable() {
    if (entries_.empty()) return PVideoFrame();
    Entry& oldest = entries_[next_];
    // A count of 1 means the cache holds the sole reference, so refilling the buffer changes
    // nobody's picture.
    if (!oldest.frame || oldest.frame->RefCount() != 1) return PVideoFrame();
    oldest.n = -1;
    return std::move(oldest.frame);
}

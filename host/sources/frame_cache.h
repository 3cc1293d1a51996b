// The last few frames a source delivered, so that frame n+1 of one request
// is not decoded again as frame n of the next, and a repeated request gets
// the very same frame object.
#pragma once

#include <cstddef>
#include <vector>

#include "interface/host_interface.h"

class FrameCache {
public:
    explicit FrameCache(int capacity = 4) : entries_(static_cast<std::size_t>(capacity)) {}

    // The cached frame n, or an empty reference.
    PVideoFrame Find(int n) const;
    void Insert(int n, PVideoFrame frame);
    // A frame that is about to leave the cache and that nobody else holds,
    // taken out so that its buffer can be filled again instead of allocating
    // a new one. Empty when there is none.
    PVideoFrame TakeReusable();

private:
    struct Entry {
        int n = -1;
        PVideoFrame frame;
    };
    std::vector<Entry> entries_;
    std::size_t next_ = 0;  // the oldest entry, replaced by the next Insert
};

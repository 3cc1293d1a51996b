// One lock over every log line a plugin appends, from any filter and any
// thread, for the hosts that run requests on several threads at once:
// AviSynth+ (which also runs an interface-2.5 plugin's filters as several
// instances at once, all appending to the same log). The C runtime's append
// is not one step everywhere (msvcrt seeks to the end, then writes), so
// lines could overwrite each other.
#pragma once

#include "filter/comb_meter_core.h"

class LockedLogAppend {
public:
    explicit LockedLogAppend(const CombMeterCore& core) : core(core) {}
    void operator()(int n, const int (&scores)[10]) const;

private:
    const CombMeterCore& core;
};

// One lock over every log line this plugin appends, from any filter and any
// thread: the host runs requests on several threads at once, and the C
// runtime's append is not one step everywhere (msvcrt seeks to the end,
// then writes), so lines could overwrite each other.
#pragma once

#include "filter/comb_meter_core.h"

class LockedLogAppend {
public:
    explicit LockedLogAppend(const CombMeterCore& core) : core(core) {}
    void operator()(int n, const int (&scores)[10]) const;

private:
    const CombMeterCore& core;
};

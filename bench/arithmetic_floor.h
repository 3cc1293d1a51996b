// The fused pass's arithmetic with no memory traffic: the vector operations
// of `steps` column steps (one vector of positions, one scored line, all ten
// weaves), applied to values held in registers (the walks' first lines and
// the widening of the sums are left out). Its time is the least the pass's
// instructions can take on this CPU, whatever the caches do. The result
// only keeps the work from being dropped.
#pragma once

#include <cstdint>

using ArithmeticFloor = int64_t (*)(int64_t steps, int threshold);

// One per x86 level, each built with its level's flags.
extern const ArithmeticFloor kArithmeticFloorSse2;
extern const ArithmeticFloor kArithmeticFloorAvx2;
extern const ArithmeticFloor kArithmeticFloorAvx512bw;

// A kernel's arithmetic with no memory traffic: the vector operations of
// `steps` scored lines of a column walk, applied to values held in registers
// (the walks' first lines and the widening of the sums are left out). Its
// time is the least the kernel's instructions can take on this CPU,
// whatever the caches do. The result only keeps the work from being dropped.
#pragma once

#include <cstdint>

int64_t ArithmeticFloorAvx2(int64_t steps, int threshold);
int64_t ArithmeticFloorAvx512bw(int64_t steps, int threshold);

// The same for the AVX2 fused pass: `steps` vectors of positions times
// scored lines, each scoring all ten weaves.
int64_t FusedArithmeticFloorAvx2(int64_t steps, int threshold);

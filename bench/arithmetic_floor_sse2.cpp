/*
 * The walk's template is file-local, so this pointer carries its SSE2 instance out.
 */
#include "analysis/x86/sse2_vector.h"
#include "bench/arithmetic_floor_walk.h"

extern const ArithmeticFloor kArithmeticFloorSse2 = &FusedArithmeticFloor<Sse2Vector>;

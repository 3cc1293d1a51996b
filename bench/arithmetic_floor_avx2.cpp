/*
 * Instantiates the register-only loop with 32-byte vectors behind a plain function pointer.
 */
#include "analysis/x86/avx2_vector.h"
#include "bench/arithmetic_floor_walk.h"

extern const ArithmeticFloor kArithmeticFloorAvx2 = &FusedArithmeticFloor<Avx2Vector>;

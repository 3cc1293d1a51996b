/*
 * Gives the benchmark its AVX-512BW floor, reached through the pointer defined below.
 */
#include "analysis/x86/avx512bw_vector.h"
#include "bench/arithmetic_floor_walk.h"

extern const ArithmeticFloor kArithmeticFloorAvx512bw = &FusedArithmeticFloor<Avx512bwVector>;

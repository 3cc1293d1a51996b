// The memory limit of a request: reading every byte of its two frames once.
#pragma once

#include <cstddef>
#include <cstdint>

// Sum of all `size` bytes at `bytes`, with the widest vectors this CPU has.
uint64_t SumBytes(const uint8_t* bytes, size_t size);

// The instruction set SumBytes uses on this CPU.
const char* SumBytesLevel();

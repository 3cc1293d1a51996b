// libFuzzer target: the Y4M reader.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

// An abort makes libFuzzer keep the input as a crash; an empty problem text lets the run go on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = FuzzY4MReader(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_y4m_reader: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

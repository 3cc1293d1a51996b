// libFuzzer target: vantrice-report's block file reader.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

// Runs without an injected fault; a non-empty problem is printed before the abort that libFuzzer
// reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = FuzzBlockLog(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_block_log: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

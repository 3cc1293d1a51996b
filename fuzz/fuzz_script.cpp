// libFuzzer target: the script lexer, parser and evaluator.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = FuzzScript(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_script: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

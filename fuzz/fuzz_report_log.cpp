// libFuzzer target: vantrice-report's log reader and what it makes of a log.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string problem = FuzzReportLog(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz_report_log: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}

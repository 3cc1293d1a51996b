// vantrice-reference-log CLIP.y4m THRESHOLD SELECTOR: prints the log the
// plugin must write for every request of a clip, from the independent model
// (comb_reference.h), for the tests that run the plugin in real hosts.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "tests/run/comb_reference.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vantrice-reference-log CLIP.y4m THRESHOLD SELECTOR\n", stderr);
        return 2;
    }
    try {
        const std::string log = ReferenceLog(ReadLuma(argv[1]), std::atoi(argv[2]), std::atoi(argv[3]));
        if (std::fwrite(log.data(), 1, log.size(), stdout) != log.size()) return 1;
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vantrice-reference-log: %s\n", e.what());
        return 1;
    }
}

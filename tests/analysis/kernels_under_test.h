// Every WeaveComb implementation the tests can run on this machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/weave_comb.h"

namespace vantrice_test {

using WeaveCombFunction = void (*)(int&, int&, const uint8_t*, const uint8_t*, int, int, int, int);

struct NamedKernel {
    std::string name;
    WeaveCombFunction function;
};

inline std::vector<NamedKernel> KernelsUnderTest() {
    return {{"reference", &WeaveCombReference}, {"entry", &WeaveComb}};
}

}  // namespace vantrice_test

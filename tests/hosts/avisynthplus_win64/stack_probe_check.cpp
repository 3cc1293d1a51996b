// The stack probe of msvc/runtime_x64 (__chkstk), which the compiler calls
// in the prologue of every function whose frame exceeds a page: frames of 1
// to 128 pages, both ends written, and the arguments the function
// was called with (RCX, RDX, R8, R9, which the probe must keep) intact.
#include <stdio.h>

namespace {

using u64 = unsigned long long;

template <int kBytes>
__attribute__((noinline)) u64 Frame(u64 a, u64 b, u64 c, u64 d) {
    unsigned char block[kBytes];
    block[0] = static_cast<unsigned char>(a);
    block[kBytes - 1] = static_cast<unsigned char>(d);
    // The whole block is taken to be used: the compiler keeps all of it.
    asm volatile("" : : "r"(block) : "memory");
    return a + 3 * b + 5 * c + 7 * d + block[0] + block[kBytes - 1];
}

u64 Expected(u64 a, u64 b, u64 c, u64 d) {
    return a + 3 * b + 5 * c + 7 * d + (a & 0xFF) + (d & 0xFF);
}

}  // namespace

int main() {
    struct Case {
        const char* frame;
        u64 (*call)(u64, u64, u64, u64);
    };
    const Case cases[] = {
        {"4097 bytes", Frame<4097>},        {"2 pages", Frame<2 * 4096>},
        {"5 pages and 3 bytes", Frame<5 * 4096 + 3>}, {"64 pages", Frame<64 * 4096>},
        {"128 pages", Frame<128 * 4096>},
    };
    const u64 a = 0x1111222233334444ull, b = 0x0123456789ABCDEFull, c = 0x0F0E0D0C0B0A0908ull, d = 0x7766554433221100ull;
    int failures = 0;
    for (const Case& test : cases) {
        const u64 got = test.call(a, b, c, d);
        if (got != Expected(a, b, c, d)) {
            printf("a frame of %s: %llx, not %llx\n", test.frame, got, Expected(a, b, c, d));
            ++failures;
        }
    }
    printf(failures ? "stack probe: %d of 5 frames wrong\n" : "stack probe: 5 frames of 1 to 128 pages, arguments kept\n",
           failures);
    return failures ? 1 : 0;
}

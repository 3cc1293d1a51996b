// The stack probe of msvc/runtime_x64 (__chkstk), which the compiler calls
// in the prologue of every function whose frame exceeds a page: frames of 1
// to 128 pages, both ends written, the arguments the function was called
// with (RCX, RDX, R8, R9, which the probe must keep) intact, and no page of
// the stack skipped.
//
// A Windows thread's stack is reserved, committed only above a guard page,
// and grows a page at a time as the guard page is touched: a probe that
// skips a page touches reserved memory and the thread dies. Wine commits a
// thread's whole stack at once, so a skipped page would go unseen on the
// thread's own stack. The frames therefore run on a stack of this program's
// own that behaves as Windows' does: a vectored handler moves the guard down
// a page each time it is touched, as the kernel does for a thread's stack,
// and counts every touch of a reserved page below it as a skipped page
// (committing it, so that the run goes on and reports).
#include <stdio.h>
#include <windows.h>

namespace {

using u64 = unsigned long long;
using FrameFunc = u64 (*)(u64, u64, u64, u64);

constexpr size_t kPage = 4096;
constexpr size_t kReserved = 256 * kPage;  // twice the largest frame
constexpr size_t kCommitted = 8 * kPage;   // above the guard page: room for the exception handling itself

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

// Calls fn(a, b, c, d) with the stack pointer at `top` (16-byte aligned),
// then returns on this thread's own stack with fn's result.
extern "C" u64 CallOnStack(u64 a, u64 b, u64 c, u64 d, FrameFunc fn, void* top);
__asm__(
    ".text\n"
    ".globl CallOnStack\n"
    ".p2align 4\n"
    "CallOnStack:\n"
    "    pushq %rbp\n"
    "    movq %rsp, %rbp\n"
    "    movq 48(%rbp), %r10\n"  // fn, the fifth argument, above the return address and the shadow space
    "    movq 56(%rbp), %rsp\n"  // top
    "    subq $32, %rsp\n"       // the callee's shadow space
    "    callq *%r10\n"
    "    movq %rbp, %rsp\n"
    "    popq %rbp\n"
    "    retq\n");

// The stack the frames run on, and what its handler saw.
struct GrowingStack {
    char* base = nullptr;  // the lowest reserved address
    char* top = nullptr;
    int guard_pages_touched = 0;
    int skipped_pages = 0;
};
GrowingStack stack;

bool InStack(const char* address) {
    return address >= stack.base && address < stack.top;
}

// What the kernel does for a thread's own stack, and what it does not.
LONG WINAPI GrowStack(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    char* const address = reinterpret_cast<char*>(record->ExceptionInformation[1]);
    if (!InStack(address)) return EXCEPTION_CONTINUE_SEARCH;
    char* const page = stack.base + (address - stack.base) / kPage * kPage;
    if (record->ExceptionCode == STATUS_GUARD_PAGE_VIOLATION) {
        // The touched page has lost its guard; the one below becomes the guard.
        ++stack.guard_pages_touched;
        if (page - kPage >= stack.base) VirtualAlloc(page - kPage, kPage, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD);
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == STATUS_ACCESS_VIOLATION) {
        // Below the guard page: on Windows the thread would die here.
        ++stack.skipped_pages;
        return VirtualAlloc(page, kPage, MEM_COMMIT, PAGE_READWRITE) ? EXCEPTION_CONTINUE_EXECUTION
                                                                      : EXCEPTION_CONTINUE_SEARCH;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// A fresh stack: reserved, its top pages committed, a guard page below them.
bool MakeStack() {
    if (stack.base) VirtualFree(stack.base, 0, MEM_RELEASE);
    stack = {};
    stack.base = static_cast<char*>(VirtualAlloc(nullptr, kReserved, MEM_RESERVE, PAGE_READWRITE));
    if (!stack.base) return false;
    stack.top = stack.base + kReserved;
    return VirtualAlloc(stack.top - kCommitted, kCommitted, MEM_COMMIT, PAGE_READWRITE) &&
           VirtualAlloc(stack.top - kCommitted - kPage, kPage, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD);
}

}  // namespace

int main() {
    if (!AddVectoredExceptionHandler(1, GrowStack)) {
        printf("stack probe: no vectored exception handler\n");
        return 1;
    }
    // First, that this stack catches a skipped page at all: a touch of the
    // page below the guard page, the guard page untouched.
    if (!MakeStack()) {
        printf("stack probe: cannot reserve a stack\n");
        return 1;
    }
    *reinterpret_cast<volatile char*>(stack.top - kCommitted - 2 * kPage) = 1;
    if (stack.skipped_pages != 1 || stack.guard_pages_touched != 0) {
        printf("stack probe: a page touched below the guard page was not seen (%d skipped, %d guard pages): "
               "this stack cannot check the probe\n",
               stack.skipped_pages, stack.guard_pages_touched);
        return 1;
    }

    struct Case {
        const char* frame;
        FrameFunc call;
        int pages;  // below the committed ones, each reached through the guard page
    };
    constexpr int kAbove = static_cast<int>(kCommitted / kPage);
    const Case cases[] = {
        {"4097 bytes", Frame<4097>, 0},
        {"2 pages", Frame<2 * 4096>, 0},
        {"5 pages and 3 bytes", Frame<5 * 4096 + 3>, 0},
        {"16 pages", Frame<16 * 4096>, 16 - kAbove},
        {"64 pages", Frame<64 * 4096>, 64 - kAbove},
        {"128 pages", Frame<128 * 4096>, 128 - kAbove},
    };
    const u64 a = 0x1111222233334444ull, b = 0x0123456789ABCDEFull, c = 0x0F0E0D0C0B0A0908ull, d = 0x7766554433221100ull;
    int failures = 0;
    for (const Case& test : cases) {
        if (!MakeStack()) {
            printf("stack probe: cannot reserve a stack\n");
            return 1;
        }
        const u64 got = CallOnStack(a, b, c, d, test.call, stack.top);
        if (got != Expected(a, b, c, d)) {
            printf("a frame of %s: %llx, not %llx\n", test.frame, got, Expected(a, b, c, d));
            ++failures;
        }
        if (stack.skipped_pages != 0) {
            printf("a frame of %s: %d pages touched below the guard page, skipped by the probe\n", test.frame,
                   stack.skipped_pages);
            ++failures;
        }
        // The frame's last page may be reached with the one above it, the
        // probe moving by whole pages from the caller's stack pointer.
        if (stack.guard_pages_touched < test.pages - 1 || stack.guard_pages_touched > test.pages + 1) {
            printf("a frame of %s: the stack grew by %d pages through its guard page, not about %d\n", test.frame,
                   stack.guard_pages_touched, test.pages);
            ++failures;
        }
    }
    VirtualFree(stack.base, 0, MEM_RELEASE);
    printf(failures ? "stack probe: %d checks failed\n"
                    : "stack probe: 6 frames of 1 to 128 pages on a stack that grows through its guard page, "
                      "no page skipped, arguments kept\n",
           failures);
    return failures ? 1 : 0;
}

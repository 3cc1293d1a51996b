// 64-bit division on x86: the compiler calls these helpers of MSVC's static
// runtime, which msvcrt.dll does not export. Their convention: both operands
// on the stack, the callee pops them (16 bytes), the result in EDX:EAX; the
// names carry no "@16". Callers never divide by zero.
namespace {

// Long division, one quotient bit a step. Only shifts by a constant, so the
// compiler calls no helper of its own in here.
unsigned long long Divide(unsigned long long dividend, unsigned long long divisor, unsigned long long& remainder) {
    unsigned long long quotient = 0, rest = 0;
    for (int bit = 0; bit < 64; ++bit) {
        rest = (rest << 1) | (dividend >> 63);
        dividend <<= 1;
        quotient <<= 1;
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= 1;
        }
    }
    remainder = rest;
    return quotient;
}

unsigned long long Magnitude(long long value) {
    return value < 0 ? 0 - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
}

unsigned long long Negated(unsigned long long value, bool negative) {
    return negative ? 0 - value : value;
}

}  // namespace

extern "C" unsigned long long __stdcall UnsignedQuotient(unsigned long long a, unsigned long long b) __asm__("__aulldiv");
extern "C" unsigned long long __stdcall UnsignedRemainder(unsigned long long a, unsigned long long b) __asm__("__aullrem");
extern "C" long long __stdcall SignedQuotient(long long a, long long b) __asm__("__alldiv");
extern "C" long long __stdcall SignedRemainder(long long a, long long b) __asm__("__allrem");

extern "C" unsigned long long __stdcall UnsignedQuotient(unsigned long long a, unsigned long long b) {
    unsigned long long remainder;
    return Divide(a, b, remainder);
}

extern "C" unsigned long long __stdcall UnsignedRemainder(unsigned long long a, unsigned long long b) {
    unsigned long long remainder;
    Divide(a, b, remainder);
    return remainder;
}

// Truncated toward zero: the quotient is negative when the signs differ, the
// remainder takes the dividend's sign.
extern "C" long long __stdcall SignedQuotient(long long a, long long b) {
    unsigned long long remainder;
    return static_cast<long long>(Negated(Divide(Magnitude(a), Magnitude(b), remainder), (a < 0) != (b < 0)));
}

extern "C" long long __stdcall SignedRemainder(long long a, long long b) {
    unsigned long long remainder;
    Divide(Magnitude(a), Magnitude(b), remainder);
    return static_cast<long long>(Negated(remainder, a < 0));
}

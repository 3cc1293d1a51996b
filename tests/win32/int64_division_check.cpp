// The 64-bit division helpers of the Win32 build (msvc/runtime), reached
// the way the compiler reaches them: "/" and "%" on 64-bit operands it
// cannot see through. Expected values computed apart; exact multiples,
// signs and the extremes included.
//
//   int64_division_check.exe
//
// Plain program, no test framework: prints every failed case, exits 1 if any.
#include <cstdio>

namespace {

// Runs 64-bit "/" and "%" over two fixed tables, one signed and one unsigned, and compares each
// result with the stored quotient and remainder. Each row goes through volatile copies, so the
// division happens at run time instead of being folded into a constant. A mismatch is printed and
// counted while the loops carry on, so one run shows every bad row, and the count decides the exit
// code.
struct SignedCase {
    long long a, b, quotient, remainder;
};
struct UnsignedCase {
    unsigned long long a, b, quotient, remainder;
};

// Division truncates toward zero and the remainder takes the dividend's sign: -7 / 2 is -3 rest
// -1, since -3 * 2 - 1 = -7. Keep the smallest value divided by -1 out of this table: its quotient
// does not fit and the behaviour is undefined. That smallest value is spelled as a subtraction
// because 9223372036854775808 is too large for a long long literal.
const SignedCase signed_cases[] = {
    {0LL, 1LL, 0LL, 0LL},
    {7LL, 7LL, 1LL, 0LL},
    {14LL, 7LL, 2LL, 0LL},
    {123456000LL, 691200LL, 178LL, 422400LL},
    {85557427LL, 691200LL, 123LL, 539827LL},
    {-7LL, 2LL, -3LL, -1LL},
    {7LL, -2LL, -3LL, 1LL},
    {-7LL, -2LL, 3LL, -1LL},
    {-9223372036854775807LL - 1, 1LL, -9223372036854775807LL - 1, 0LL},
    {-9223372036854775807LL - 1, 9223372036854775807LL, -1LL, -1LL},
    {9223372036854775807LL, 3LL, 3074457345618258602LL, 1LL},
    {1099511627776LL, 1048576LL, 1048576LL, 0LL},
    {4611686018427387904LL, 4611686018427387904LL, 1LL, 0LL},
    {4611686018427387904LL, 4611686018427387903LL, 1LL, 1LL},
    {-9223372036854775807LL, 9223372036854775807LL, -1LL, 0LL},
    {5LL, 1099511627776LL, 0LL, 5LL},
    {8589934592LL, 4294967297LL, 1LL, 4294967295LL},
    {1611965628600829264LL, 994336076226LL, 1621147LL, 681635278042LL},
    {-7487100707436686299LL, -475438271359LL, 15747787LL, -78426953766LL},
    {8573267887210020210LL, -822364340554LL, -10425145LL, 394105189880LL},
    {-8565694324606583341LL, -34877002865LL, 245597202LL, -6816599611LL},
    {-3204322046393423698LL, 1096480031860LL, -2922371LL, -599206683638LL},
    {2996664992439013030LL, 688389467932LL, 4353153LL, 314942423434LL},
    {6275869275626597439LL, 20219888380LL, 310381004LL, 19474263919LL},
    {4759076386708521468LL, 169706547322LL, 28042974LL, 92527905840LL},
    {-7232471837929934480LL, 598249872563LL, -12089382LL, -597064508414LL},
    {8449390742532229802LL, -163206416766LL, -51771192LL, 4507624730LL},
    {-553637055349587086LL, 744736266955LL, -743400LL, -114495240086LL},
    {-3008796057668680872LL, 362113888062LL, -8308977LL, -90380948298LL},
};
// Operands from 2^63 up would be negative if read as signed, so these rows tell the unsigned
// division from the signed one: 9223372036854775813 / 2 must give 4611686018427387906 rest 1.
const UnsignedCase unsigned_cases[] = {
    {0ULL, 1ULL, 0ULL, 0ULL},
    {18446744073709551615ULL, 1ULL, 18446744073709551615ULL, 0ULL},
    {18446744073709551615ULL, 4294967296ULL, 4294967295ULL, 4294967295ULL},
    {18446744073709551615ULL, 18446744073709551615ULL, 1ULL, 0ULL},
    {18446744073709551614ULL, 18446744073709551615ULL, 0ULL, 18446744073709551614ULL},
    {123ULL, 1099511627776ULL, 0ULL, 123ULL},
    {9223372036854775808ULL, 9223372036854775808ULL, 1ULL, 0ULL},
    {9223372036854775813ULL, 2ULL, 4611686018427387906ULL, 1ULL},
    {10ULL, 5ULL, 2ULL, 0ULL},
    {17784067281842656897ULL, 132996370759163362ULL, 133ULL, 95549970873929751ULL},
    {202084392168729537ULL, 6846362684ULL, 29517044ULL, 3585143441ULL},
    {2415916268331689182ULL, 55304461786649863ULL, 43ULL, 37824411505745073ULL},
    {8686752659037549ULL, 7953ULL, 1092261116438ULL, 6135ULL},
    {362122779723990316ULL, 403ULL, 898567691622804ULL, 304ULL},
    {3933645901472973292ULL, 313ULL, 12567558790648476ULL, 304ULL},
    {7123578427082010768ULL, 202925841881120ULL, 35104ULL, 69673687174288ULL},
    {11742965031043472267ULL, 1322237152775ULL, 8881133ULL, 1019707378192ULL},
};

}  // namespace

int main() {
    int failures = 0, count = 0;
    for (const SignedCase& c : signed_cases) {
        // A plain const copy would let the compiler work out the answer itself and the row would
        // test nothing.
        volatile long long a = c.a, b = c.b;
        // Each operator reads both operands afresh, so the remainder cannot be derived from the
        // quotient's operands.
        const long long quotient = a / b, remainder = a % b;
        ++count;
        // A row with both results wrong still counts as one failure.
        if (quotient != c.quotient || remainder != c.remainder) {
            ++failures;
            std::printf("FAILED: %lld / %lld gave %lld rest %lld, not %lld rest %lld\n", c.a, c.b, quotient, remainder,
                        c.quotient, c.remainder);
        }
    }
    for (const UnsignedCase& c : unsigned_cases) {
        // Volatile for the same reason as in the signed loop; the unsigned type selects the other
        // kind of division.
        volatile unsigned long long a = c.a, b = c.b;
        const unsigned long long quotient = a / b, remainder = a % b;
        ++count;
        if (quotient != c.quotient || remainder != c.remainder) {
            ++failures;
            std::printf("FAILED: %llu / %llu gave %llu rest %llu, not %llu rest %llu\n", c.a, c.b, quotient, remainder,
                        c.quotient, c.remainder);
        }
    }
    // The total covers both tables, 46 rows as they stand.
    std::printf("64-bit division: %d cases, %s\n", count, failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}

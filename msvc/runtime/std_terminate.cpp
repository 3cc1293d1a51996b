// Where an exception would leave a noexcept function (a destructor), the
// compiler calls this helper of MSVC's runtime; msvcrt.dll lacks it.
#include <stdlib.h>

extern "C" __declspec(noreturn) void __cdecl __std_terminate() {
    abort();
}

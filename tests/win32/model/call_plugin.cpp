// CallPlugin: see frame_server_layout.h. Written out by hand so that the
// stack pointer, the registers and the popped bytes are exactly known. An
// exception thrown through it passes on to the caller's handler: this frame
// registers none, and the catching frame restores its own stack pointer.
#include "tests/win32/model/frame_server_layout.h"

static_assert(offsetof(PluginCall, function) == 0 && offsetof(PluginCall, ecx) == 4 &&
                  offsetof(PluginCall, words) == 8 && offsetof(PluginCall, count) == 12 &&
                  offsetof(PluginCall, skew) == 16 && offsetof(PluginCall, eax) == 20 &&
                  offsetof(PluginCall, edx) == 24 && offsetof(PluginCall, esp_at_call) == 28 &&
                  offsetof(PluginCall, esp_after) == 32,
              "offsets used below");

extern "C" __attribute__((naked)) void __cdecl CallPlugin(PluginCall*) {
    asm volatile(
        "pushl %ebp\n\t"
        "movl %esp, %ebp\n\t"
        "pushl %ebx\n\t"
        "pushl %esi\n\t"
        "pushl %edi\n\t"
        "movl 8(%ebp), %ebx\n\t"  // the call, kept in a register the callee preserves
        // A fresh 64-byte boundary well below, then the skew.
        "leal -1024(%esp), %eax\n\t"
        "andl $-64, %eax\n\t"
        "subl $64, %eax\n\t"
        "addl 16(%ebx), %eax\n\t"
        "movl %eax, %esp\n\t"
        // The argument words, first one at the lowest address.
        "movl 8(%ebx), %esi\n\t"
        "movl %esp, %edi\n\t"
        "movl 12(%ebx), %ecx\n\t"
        "cld\n\t"
        "rep movsl\n\t"
        "movl %esp, 28(%ebx)\n\t"
        "movl 4(%ebx), %ecx\n\t"
        "calll *(%ebx)\n\t"
        "movl %eax, 20(%ebx)\n\t"
        "movl %edx, 24(%ebx)\n\t"
        "movl %esp, 32(%ebx)\n\t"
        "leal -12(%ebp), %esp\n\t"
        "popl %edi\n\t"
        "popl %esi\n\t"
        "popl %ebx\n\t"
        "popl %ebp\n\t"
        "retl\n\t");
}

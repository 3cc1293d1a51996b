// The stack probe the compiler calls before a function reserves more than a
// page of stack (msvcrt.dll exports none on x64): RAX holds the size. Each
// page below the caller's stack pointer is touched in turn, so that the
// guard page moves down; RSP and every register but R10, R11 and the flags
// stay as they were (the caller subtracts RAX from RSP itself).
__asm__(
    ".text\n"
    ".globl __chkstk\n"
    ".p2align 4\n"
    "__chkstk:\n"
    "    movq %rcx, %r10\n"           // keep RCX
    "    leaq 8(%rsp), %r11\n"        // the caller's RSP, above our return address
    "    movq %rax, %rcx\n"
    "1:  cmpq $0x1000, %rcx\n"
    "    jb 2f\n"
    "    subq $0x1000, %r11\n"
    "    testq %r11, (%r11)\n"        // touch the next page down
    "    subq $0x1000, %rcx\n"
    "    jmp 1b\n"
    "2:  subq %rcx, %r11\n"
    "    testq %r11, (%r11)\n"        // and the last, partial one
    "    movq %r10, %rcx\n"
    "    retq\n");

# Cross build for 32-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-i686):
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
#
# The win32-threads compiler: nothing here needs POSIX threads, and its
# runtime DLL depends on nothing but KERNEL32 and msvcrt.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the cross target's packages: none, so the Linux
# FFMS2 is not picked up and VideoSource is left out of vantrice-run.exe.
set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# No stack flags: this compiler assumes the 4-byte incoming alignment of
# 32-bit Windows and realigns where a function spills vectors, so the plugin
# also survives hosts built by other compilers (tests/win32 checks it with a
# misaligned caller).

# GCC 12 reports, in this 32-bit build, std::string concatenation as an
# overlapping memcpy (a known false -Wrestrict, GCC PR 105329).
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# libstdc++ is linked into each module, but libgcc (the unwinder) is shared:
# a script error thrown by the host crosses the plugin's frames, and only one
# unwinder that knows the frames of both modules can unwind them. With a
# static libgcc each module registers its frames with its own copy, and the
# throw ends in std::terminate. libgcc_s_dw2-1.dll is copied beside the
# programs and the plugin (see cmake/win32-runtime.cmake).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -shared-libgcc")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libstdc++ -shared-libgcc")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libstdc++ -shared-libgcc")

# Win32 programs built here are run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

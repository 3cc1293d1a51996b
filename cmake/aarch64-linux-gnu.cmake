# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu. The
# tests run under qemu-user with the cross toolchain's libraries; GoogleTest
# is built from the source Debian's googletest package ships.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

set(_sysroot /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees no package of this machine's own (FFMS2): VideoSource is
# left out of the cross build.
set(ENV{PKG_CONFIG_LIBDIR} ${_sysroot}/lib/pkgconfig)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L ${_sysroot})
set(VANTRICE_GTEST_SOURCE_DIR /usr/src/googletest/googletest)

# Cross build for 32-bit Windows with the C++ ABI of Microsoft's compiler,
# which the frame server is built with (cmake/clang-msvc-common.cmake). The
# 4-byte stack alignment of 32-bit Windows is this target's own assumption,
# so functions that spill vectors realign their frames.
#
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/clang-msvc-common.cmake)

# Cross build of the VapourSynth plugin for 64-bit Windows with mingw-w64's
# GCC. VapourSynth's plugin interface is plain C, so the C++ ABI of the
# host's compiler never meets ours; GCC brings the C++ library the adapter
# is written with (std::string, std::mutex), which the clang MSVC-ABI builds
# lack. The C++ library, GCC's runtime and winpthreads are linked in, so the
# DLL is one file importing only system DLLs. Only that plugin is built
# with it (VANTRICE_VAPOURSYNTH_ONLY).
#
#   cmake -S . -B build-win64/vapoursynth -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<a VapourSynth install, for its headers>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads flavour: std::mutex is there (winpthreads, linked in).
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
# GCC keeps the stack 16-byte aligned on Win64 and cannot realign it for
# the 32- and 64-byte vectors the AVX2 and AVX-512 kernels may spill (GCC
# bug 54412): aligned vector moves are assembled as unaligned ones, which
# cost the same on every processor with AVX.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(_static "-static -static-libgcc -static-libstdc++ -s")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_static}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_static}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_static}")

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(VANTRICE_VAPOURSYNTH_ONLY ON)
# Programs built here are run under 64-bit Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

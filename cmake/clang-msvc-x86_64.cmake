# Cross build for 64-bit Windows with the C++ ABI of Microsoft's compiler,
# which AviSynth+ x64 is built with (cmake/clang-msvc-common.cmake): the
# AviSynth+ plugin as vantrice64.dll, against the host's own headers.
#
#   cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/clang-msvc-x86_64.cmake \
#         -DVANTRICE_AVISYNTHPLUS_PREFIX=P
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)
include(${CMAKE_CURRENT_LIST_DIR}/clang-msvc-common.cmake)

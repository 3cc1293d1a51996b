# Cross build of vantrice-report.exe for Windows with mingw-w64's GCC
# (32-bit, so that it runs on every Windows). The C++ library and GCC's
# runtime are linked in, so the program is one file that imports only
# system DLLs. Only the report is built with it (VANTRICE_REPORT_ONLY): it
# reads logs and needs nothing else of the project.
#
#   cmake -S . -B build-win32/report -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The win32-threads flavour: the report starts no threads, and this one
# needs no winpthread beside it.
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -s")
# Doubles computed in SSE2 registers, as on x86-64, not in the x87 unit's
# 80 bits: the plot's coordinates then come out to the digit as the Linux
# build's. (Every processor Windows runs on today has SSE2.)
# GCC 12 sees overlapping copies inside std::string's own code for
# "text" + std::string on this 32-bit target, where there are none (GCC bug
# 105329); the Linux build of the same code is clean.
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -Wno-restrict")

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(VANTRICE_REPORT_ONLY ON)
# Programs built here are run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

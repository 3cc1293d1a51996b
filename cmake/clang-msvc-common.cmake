# What the cross builds for Windows with the C++ ABI of Microsoft's compiler
# share (cmake/clang-msvc-i686.cmake, cmake/clang-msvc-x86_64.cmake): clang
# for the *-pc-windows-msvc target set by the including file, linked by
# lld-link against import libraries of msvcrt.dll and KERNEL32.dll made from
# msvc/*.def. No MSVC headers or libraries: msvc/include declares the few C
# runtime functions used, msvc/runtime has the entry points and helpers
# MSVC's static runtime would supply.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_LINKER lld-link)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
# No C runtime to link a test program against before msvc/ is built.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(VANTRICE_MSVC_ABI ON)
set(_msvc ${CMAKE_CURRENT_LIST_DIR}/../msvc)
cmake_path(NORMAL_PATH _msvc)
# No stack cookies (their runtime is MSVC's static library); no guarded
# function-local statics (their runtime neither).
set(CMAKE_C_FLAGS_INIT "-isystem ${_msvc}/include -fno-stack-protector")
set(CMAKE_CXX_FLAGS_INIT "-isystem ${_msvc}/include -fno-stack-protector -fno-threadsafe-statics")
# lld-link, only the libraries named (msvc/CMakeLists.txt), no manifest.
set(_link "-fuse-ld=lld -nostdlib -Xlinker /nodefaultlib -Xlinker /manifest:no")
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/clang-msvc-i686-rules.cmake)
set(CMAKE_EXE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${_link}")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No system libraries by default")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No system libraries by default")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs built here are run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

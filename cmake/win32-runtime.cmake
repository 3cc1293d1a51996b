# Win32 builds: the programs, the plugin and the one runtime DLL they share
# (the unwinder, see mingw-i686.cmake) land in one folder, bin/, so that each
# finds libgcc_s_dw2-1.dll beside it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_dw2-1.dll
  OUTPUT_VARIABLE VANTRICE_LIBGCC_DLL
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT IS_ABSOLUTE "${VANTRICE_LIBGCC_DLL}" OR NOT EXISTS "${VANTRICE_LIBGCC_DLL}")
  message(FATAL_ERROR "libgcc_s_dw2-1.dll not found by ${CMAKE_CXX_COMPILER}")
endif()
file(COPY ${VANTRICE_LIBGCC_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# Checks the built plugin: its entry point (AvisynthPluginInit, or the one
# named by ENTRY_POINT) is its only exported symbol, and nothing of its own
# runs at load or exit (no static initialisers, no exit hooks).
# Run as: cmake -DNM=<nm> -DLIBRARY=<libvantrice.so> [-DENTRY_POINT=<name>] -P check_exports.cmake
foreach(var NM LIBRARY)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} not given")
  endif()
endforeach()
if(NOT DEFINED ENTRY_POINT)
  set(ENTRY_POINT AvisynthPluginInit)
endif()

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE exported RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" exported "${exported}")
string(REPLACE "\n" ";" exported "${exported}")
set(names "")
foreach(line IN LISTS exported)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
  list(APPEND names "${name}")
endforeach()
if(NOT names STREQUAL ENTRY_POINT)
  message(FATAL_ERROR "exported symbols are [${names}], expected only ${ENTRY_POINT}")
endif()

execute_process(COMMAND ${NM} ${LIBRARY} OUTPUT_VARIABLE all RESULT_VARIABLE rc)
if(rc EQUAL 0 AND all MATCHES "_GLOBAL__sub_I_")
  message(FATAL_ERROR "the plugin has a static initialiser")
endif()

execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imported)
if(imported MATCHES "[ \n_](atexit|__cxa_atexit|__cxa_guard_acquire)")
  message(FATAL_ERROR "the plugin registers code to run at exit or guards a static: ${imported}")
endif()
message(STATUS "exports: ${names}")

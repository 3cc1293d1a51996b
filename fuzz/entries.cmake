# The fuzzed entry points as a library (the Y4M reader, the script language,
# the parameter matcher, vantrice-report's log and block file readers), shared by the
# libFuzzer targets here and by the regression tests in tests/reliability
# (which replay saved inputs through the very same code in the normal build).
if(NOT TARGET vantrice_fuzz_entries)
  add_library(vantrice_fuzz_entries STATIC
    ${CMAKE_CURRENT_LIST_DIR}/frame_pixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/y4m_reader_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/script_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/parameters_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/report_log_entry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/block_log_entry.cpp
  )
  target_link_libraries(vantrice_fuzz_entries PUBLIC
    vantrice_script vantrice_filters vantrice_sources vantrice_host_core vantrice_report_lib)
endif()

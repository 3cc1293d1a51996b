# Compiles a layout check (CHECK, e.g. layout_check.cpp) for the host's ABI
# with no standard headers, then compares the slot order clang gives
# IScriptEnvironment and IClip with the listing SLOTS (e.g. vtable_slots.txt).
# Run as: cmake -DCLANGXX=... -DSOURCE_DIR=... -DCHECK=... -DSLOTS=... -DOBJECT=... -P
execute_process(
  COMMAND ${CLANGXX} --target=i686-pc-windows-msvc -std=c++20 -ffreestanding -nostdinc
          -Wall -Wextra -Werror -I ${SOURCE_DIR} -c ${SOURCE_DIR}/tests/interface/${CHECK} -o ${OBJECT}
          -Xclang -fdump-vtable-layouts
  RESULT_VARIABLE result
  OUTPUT_VARIABLE dump
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the interface does not compile for i686-pc-windows-msvc:\n${errors}")
endif()
file(READ ${SOURCE_DIR}/tests/interface/${SLOTS} expected)
string(REPLACE "\n\n" ";" blocks "${expected}")
foreach(block IN LISTS blocks)
  string(STRIP "${block}" block)
  if(block STREQUAL "")
    continue()
  endif()
  string(FIND "${dump}" "${block}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "vtable slots differ from the host's; expected:\n${block}\n\nclang laid out:\n${dump}")
  endif()
endforeach()

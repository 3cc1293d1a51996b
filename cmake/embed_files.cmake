# Writes OUTPUT, a C++ source that holds the text of files as character
# arrays, NUL-terminated: for each NAME=PATH in ENTRIES (separated by '|'),
# `extern const char NAME[]` in namespace NAMESPACE. Run by the build:
#
#   cmake -DOUTPUT=out.cpp -DNAMESPACE=ns -DENTRIES="a=x.js|b=y.css" -P embed_files.cmake
string(REPLACE "|" ";" entries "${ENTRIES}")
set(text "// Made by the build (cmake/embed_files.cmake) from files of the source; do not edit.\nnamespace ${NAMESPACE} {\n")
foreach(entry IN LISTS entries)
  string(FIND "${entry}" "=" at)
  string(SUBSTRING "${entry}" 0 ${at} name)
  math(EXPR from "${at} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  file(READ "${path}" hex HEX)
  # Character literals, so that bytes past 127 (UTF-8) need no conversion.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  # Lines of 24 bytes, so that the source stays readable by tools.
  string(REGEX REPLACE "(('[^']*',){24})" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern const char ${name}[] = {\n${bytes}0};\n")
endforeach()
string(APPEND text "}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.new" "${text}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")

# Loaded after CMake's own rules for clang targeting MSVC: they embed a
# manifest in every module, which a plugin DLL has no use for.
foreach(lang C CXX)
  foreach(rule CREATE_SHARED_LIBRARY CREATE_SHARED_MODULE LINK_EXECUTABLE)
    string(REPLACE "-Xlinker /MANIFEST:EMBED" "" CMAKE_${lang}_${rule} "${CMAKE_${lang}_${rule}}")
  endforeach()
endforeach()

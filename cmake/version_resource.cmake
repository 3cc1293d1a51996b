# vantrice_version_resource(TARGET DESCRIPTION): links a version resource
# into the Windows DLL or program TARGET, with the version of the file
# VERSION and DESCRIPTION as its FileDescription. The resource is compiled
# by the compiler of the target's toolchain: llvm-rc for the MSVC ABI
# (lld-link takes the .res as it is), windres for mingw-w64 (an object).

function(vantrice_version_resource target description)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  if(type STREQUAL "EXECUTABLE")
    set(VANTRICE_RESOURCE_FILE ${name}.exe)
    set(VANTRICE_RESOURCE_FILE_TYPE 1)
  else()
    set(VANTRICE_RESOURCE_FILE ${name}.dll)
    set(VANTRICE_RESOURCE_FILE_TYPE 2)
  endif()
  set(VANTRICE_RESOURCE_NAME ${name})
  set(VANTRICE_RESOURCE_DESCRIPTION "${description}")
  set(dir ${PROJECT_BINARY_DIR}/version_resources)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${dir}/${name}.rc @ONLY)

  if(VANTRICE_MSVC_ABI)
    find_program(VANTRICE_LLVM_RC NAMES llvm-rc llvm-rc-14 REQUIRED)
    set(compiled ${dir}/${name}.res)
    # `--` ends the options: llvm-rc takes an absolute path such as /data/...
    # or /usr/... for one of its own /D, /U options, and then finds no input.
    set(compile ${VANTRICE_LLVM_RC} /nologo /FO ${compiled} -- ${dir}/${name}.rc)
  else()
    set(compiled ${dir}/${name}_rc.obj)
    set(compile ${CMAKE_RC_COMPILER} --input-format=rc --output-format=coff -i ${dir}/${name}.rc -o ${compiled})
  endif()
  add_custom_command(OUTPUT ${compiled}
    COMMAND ${compile}
    DEPENDS ${dir}/${name}.rc
    COMMENT "Version resource of ${VANTRICE_RESOURCE_FILE}")
  # Through a target of its own, as the caller's folder may not be the
  # target's; linked as a file, so a new resource relinks the target.
  add_custom_target(${target}_version_resource DEPENDS ${compiled})
  add_dependencies(${target} ${target}_version_resource)
  target_link_libraries(${target} PRIVATE ${compiled})
endfunction()

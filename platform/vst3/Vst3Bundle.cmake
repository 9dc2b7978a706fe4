# kalx_add_vst3_bundle(<target> [NAME <Name>] [OUTPUT_DIRECTORY <dir>]
#                      SOURCES <file>... [LIBRARIES <lib>...])
#
# Builds a VST3 plug-in as the Linux bundle <dir>/<Name>.vst3/Contents/<arch>-linux/<Name>.so.
# Everything is hidden and only the module entry points are exported, so the
# plug-in keeps its own copy of every library it links statically.
function(kalx_add_vst3_bundle target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT ARG_NAME)
    set(ARG_NAME ${target})
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "kalx_add_vst3_bundle(${target}): no SOURCES")
  endif()

  set(_exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Vst3Exports.map)
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}-linux" _arch)

  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE vst3_interfaces ${ARG_LIBRARIES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    SUFFIX ".so"
    OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY}/${ARG_NAME}.vst3/Contents/${_arch}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${_exports})
  target_link_options(${target} PRIVATE "LINKER:--version-script=${_exports}" "LINKER:--exclude-libs,ALL")
endfunction()

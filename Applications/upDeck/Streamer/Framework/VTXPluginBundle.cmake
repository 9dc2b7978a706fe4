# kalx_add_own_vst3_plugin(<target> [NAME <Name>] [OUTPUT_DIRECTORY <dir>]
#                          SOURCES <file>... [LIBRARIES <lib>...])
#
# An own plug-in: a VST3 bundle (see kalx_add_vst3_bundle) built on the plug-in
# framework, with the framework's library entry points. The plug-in's sources
# define Veltrix::VTXPluginEntryDescription(). Without OUTPUT_DIRECTORY the
# bundle goes to the program folder, beside the programs.
function(kalx_add_own_vst3_plugin target)
  cmake_parse_arguments(ARG "" "NAME;OUTPUT_DIRECTORY" "SOURCES;LIBRARIES" ${ARGN})
  set(_args)
  if(ARG_NAME)
    list(APPEND _args NAME ${ARG_NAME})
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${KALX_PROGRAM_DIR})
  endif()
  list(APPEND _args OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  kalx_add_vst3_bundle(${target} ${_args}
    SOURCES ${ARG_SOURCES} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/VTXPluginEntry.cpp
    LIBRARIES VTXPluginFramework ${ARG_LIBRARIES})
endfunction()

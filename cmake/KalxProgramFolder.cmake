# One program folder, <build>/bin: the programs, the own plug-in bundles and
# the files put beside the main program. Programs find each other there,
# beside their own binary.
#
#   kalx_program(<target>)   makes <target>'s executable land in the folder.
set(KALX_PROGRAM_DIR ${CMAKE_BINARY_DIR}/bin)
file(MAKE_DIRECTORY ${KALX_PROGRAM_DIR})

function(kalx_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KALX_PROGRAM_DIR})
endfunction()

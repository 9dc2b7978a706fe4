# kalx_add_translations(<target> <ts-file>... [EMBED])
#
# Builds each .ts file (one per language: "<name>_cs.ts", "<name>_en.ts",
# "<name>_pl.ts") into a .qm with lrelease, as part of <target>.
#   without EMBED  the .qm files go to <build>/bin/translations, beside the
#                  programs, and are installed to <prefix>/bin/translations;
#   with EMBED     they are compiled into <target> (an executable) as the
#                  resources ":/translations/<name>_<language>.qm", or under
#                  ":/<prefix>/" with PREFIX <prefix>.
# A program loads them with QTranslator::load(<name>_<language>, <folder>).
# Texts keep their translation contexts: tr() inside a namespace would add the
# namespace, so code in namespaces uses QCoreApplication::translate with the
# class name, and forms use their form name.
find_program(KALX_LRELEASE NAMES lrelease lrelease-qt5 HINTS /usr/lib/qt5/bin /usr/lib/x86_64-linux-gnu/qt5/bin)

function(kalx_add_translations target)
  cmake_parse_arguments(ARG "EMBED" "PREFIX" "" ${ARGN})
  if(NOT ARG_PREFIX)
    set(ARG_PREFIX translations)
  endif()
  if(NOT KALX_LRELEASE)
    message(FATAL_ERROR "lrelease not found: install qttools5-dev-tools (scripts/install-deps.sh)")
  endif()
  if(ARG_EMBED)
    set(_out_dir ${CMAKE_CURRENT_BINARY_DIR}/translations)
  else()
    set(_out_dir ${KALX_PROGRAM_DIR}/translations)
  endif()
  set(_qm_files)
  foreach(_ts IN LISTS ARG_UNPARSED_ARGUMENTS)
    get_filename_component(_ts_abs ${_ts} ABSOLUTE)
    get_filename_component(_name ${_ts} NAME_WE)
    set(_qm ${_out_dir}/${_name}.qm)
    add_custom_command(OUTPUT ${_qm}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_out_dir}
      COMMAND ${KALX_LRELEASE} -silent ${_ts_abs} -qm ${_qm}
      DEPENDS ${_ts_abs}
      COMMENT "Translations ${_name}.qm"
      VERBATIM)
    list(APPEND _qm_files ${_qm})
  endforeach()
  if(ARG_EMBED)
    set(_qrc ${CMAKE_CURRENT_BINARY_DIR}/${target}_translations.qrc)
    set(_content "<RCC><qresource prefix=\"/${ARG_PREFIX}\">\n")
    foreach(_qm IN LISTS _qm_files)
      get_filename_component(_file ${_qm} NAME)
      string(APPEND _content "<file alias=\"${_file}\">${_qm}</file>\n")
    endforeach()
    string(APPEND _content "</qresource></RCC>\n")
    file(GENERATE OUTPUT ${_qrc} CONTENT "${_content}")
    find_package(Qt5 COMPONENTS Core REQUIRED)
    set(_rcc_source ${CMAKE_CURRENT_BINARY_DIR}/qrc_${target}_translations.cpp)
    add_custom_command(OUTPUT ${_rcc_source}
      COMMAND Qt5::rcc --name ${target}_translations ${_qrc} -o ${_rcc_source}
      DEPENDS ${_qrc} ${_qm_files}
      VERBATIM)
    set_source_files_properties(${_rcc_source} PROPERTIES SKIP_AUTOGEN ON)
    target_sources(${target} PRIVATE ${_rcc_source})
  else()
    add_custom_target(${target}_translations ALL DEPENDS ${_qm_files})
    add_dependencies(${target} ${target}_translations)
    install(FILES ${_qm_files} DESTINATION bin/translations)
  endif()
endfunction()

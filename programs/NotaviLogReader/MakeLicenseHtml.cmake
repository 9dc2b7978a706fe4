# cmake -DIN=<licence text> -DOUT=<html file> [-DTITLE=<page title>] -P MakeLicenseHtml.cmake
if(NOT DEFINED TITLE)
  set(TITLE "GNU Lesser General Public License v3")
endif()
file(READ "${IN}" _text)
string(REPLACE "&" "&amp;" _text "${_text}")
string(REPLACE "<" "&lt;" _text "${_text}")
string(REPLACE ">" "&gt;" _text "${_text}")
file(WRITE "${OUT}" "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>${TITLE}</title></head>\n<body><pre>\n${_text}</pre></body></html>\n")

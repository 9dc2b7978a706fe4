# cmake -DIN=<licence text> -DOUT=<html file> -P MakeLicenseHtml.cmake
file(READ "${IN}" _text)
string(REPLACE "&" "&amp;" _text "${_text}")
string(REPLACE "<" "&lt;" _text "${_text}")
string(REPLACE ">" "&gt;" _text "${_text}")
file(WRITE "${OUT}" "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>GNU Lesser General Public License v3</title></head>\n<body><pre>\n${_text}</pre></body></html>\n")

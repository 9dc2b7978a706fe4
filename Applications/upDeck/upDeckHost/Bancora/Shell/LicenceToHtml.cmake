# cmake -DIN=<licence text> -DOUT=<html file> -DTITLE=<title> -P LicenceToHtml.cmake
# A plain licence text as a small HTML page, the text kept as it stands.
file(READ "${IN}" _text)
string(REPLACE "&" "&amp;" _text "${_text}")
string(REPLACE "<" "&lt;" _text "${_text}")
string(REPLACE ">" "&gt;" _text "${_text}")
file(WRITE "${OUT}" "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>${TITLE}</title></head>\n<body><pre>\n${_text}</pre></body></html>\n")

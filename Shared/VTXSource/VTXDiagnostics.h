#pragma once

// The diagnostics file "Notavi_messages.txt" in the Documents folder: one
// line per event that a person may look for after a problem.

#include <string>

namespace Veltrix {

// Its path; empty when the system names no Documents folder.
std::string GetDiagnosticsFilePath();
// Appends the line and a newline (creating the Documents folder when missing)
// and answers the file's path. A line that cannot be written is lost. Each
// line goes out in one append, so lines written at the same time from several
// threads or processes never mix. Does file I/O.
std::string appendDiagnosticLine(const std::string& line);
// The same with a path that appendDiagnosticLine answered.
void AppendDiagnosticLineTo(const std::string& path, const std::string& line);

}  // namespace Veltrix

#pragma once

// The converter's two operations and its command line.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Veltrix {

class CVTXDSSFileDescConfig;

// The plist text of the file's description, or one of the texts
// "DSS initialization error.", "Unsupported file format." and the licence text.
std::string DescribeDictation(const std::string& source);

// Converts source into the WAV file target and, with `writeDescription`, writes
// the exported-session description beside it. Writes the conversion protocol
// to `out`, each line flushed. True only when the conversion ended and the WAV
// file exists and is not empty.
bool ConvertDictation(const std::string& source, const std::string& target, const std::string& password,
                      bool writeDescription, std::ostream& out);

// The failure text of the last conversion ("Wrong Password", ...); empty after a success.
std::string& LastConversionError();

// "yyyy-mm-dd hh:mm:ss".
std::string FormatDateTime(int year, int month, int day, int hour, int minute, int second);
// Mark positions in milliseconds as files keep them (0xFFFFFFFF: no mark) to seconds.
std::vector<double> MarksToSeconds(const std::vector<std::uint32_t>& milliseconds);

// target without its extension + ".ntSingleFile".
std::string DescriptionPathFor(const std::string& target);
// Writes the exported-session description of a converted dictation; false
// (with a line on standard error) when it cannot be saved.
bool WriteDictationDescription(const CVTXDSSFileDescConfig& description, const std::string& target);

// The whole program; argv as main gets it.
int RunValtrane(int argc, char** argv);

}  // namespace Veltrix

#pragma once

// What a plug-in file is, by its name and place, and the file facts a scan
// records. VST2 libraries are "*.so"; a VST3 plug-in is a bundle folder
// "Name.vst3" whose library sits at "Contents/<arch>-linux/Name.so".

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "VTXTypes.h"

namespace Veltrix {

enum class EVTXPlugInKind { None, VST2, VST3 };

// A library inside a VST3 bundle: "<any>.vst3/Contents/<arch>-linux/<file>.so".
bool IsVST3BundleLibrary(const std::string& path);
// Extension exactly "so" (case matters) and not the library of a VST3 bundle.
bool IsVST2File(const std::string& path);
// Extension exactly "vst3" (a bundle folder), or the library of a VST3 bundle.
bool IsVST3File(const std::string& path);
EVTXPlugInKind PlugInKindOfFile(const std::string& path);

// The absolute path with links, "." and ".." resolved as far as the path
// exists; empty when that fails.
std::string CanonicalPath(const std::string& path);
// True when `path` is `folder` or lies below it, compared by whole path
// components; both must be canonical ("/opt/vst2" is not inside "/opt/vst").
bool IsPathInsideFolder(const std::string& path, const std::string& folder);
bool IsPathInsideAnyFolder(const std::string& path, const std::vector<std::string>& folders);

// "%d-%02d-%02d, %02d:%02d:%02d" of a UTC calendar time (year not padded).
std::string FormatScanDate(std::time_t utc);
// The file's creation time (birth time) where the file system records one,
// else its last change of content. False when the file cannot be looked at.
bool FileCreationTime(const std::string& path, std::time_t& out);
// The low 32 bits of a size, as the list item stores it.
VTXLong LowSizeWord(std::uint64_t size);

}  // namespace Veltrix

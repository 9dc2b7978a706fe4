#pragma once

// Small file and folder helpers shared by the sessions, the exporter program
// and the hasher.

#include <QCryptographicHash>
#include <QString>

#include <cstdint>

namespace Veltrix {

// True when the path is an existing file whose suffix (the text after the last
// dot of its name) equals `suffix` without regard to case. One leading dot of
// `suffix` is ignored, so ".xml" and "xml" are the same.
bool IsExistingFileWithSuffix(const QString& path, const QString& suffix);
// The same test without the existence test.
bool HasFileSuffix(const QString& path, const QString& suffix);
// The path's folder, the separator, the name up to its last dot and the new
// suffix, which brings its own dot: "/rec/a.b.w64" with ".xml" gives "/rec/a.b.xml".
QString ReplaceFileSuffix(const QString& path, const QString& newSuffix);
// Bytes of all files below the folder, hidden ones included. Symbolic links
// are neither counted nor followed. 0 for a folder that does not exist.
std::uint64_t GetDirectorySize(const QString& folder);
// Copies one file; false when the target exists already or the copy fails.
bool CopyFileTask(const QString& source, const QString& target);
// The digest of the text's UTF-8 bytes (up to a first null character) in
// lower-case hexadecimal.
QString HashStringHex(const QString& text, QCryptographicHash::Algorithm algorithm);

}  // namespace Veltrix

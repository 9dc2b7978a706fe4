#pragma once

// Small file and folder helpers shared by the sessions, the exporter program
// and the hasher.

#include <QCryptographicHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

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
// write(2) until every byte is written (an interrupted call is repeated);
// false when a call fails.
bool WriteAll(int fd, const char* data, std::size_t size);
// Copies one file; false when the target exists already or the copy fails.
bool CopyFileTask(const QString& source, const QString& target);
// Writes the source's bytes into the target (made or truncated, with the
// source's permission bits): inside the kernel with copy_file_range(2), or by
// reads and writes of 1 MiB where the kernel cannot (another file system);
// with `sync` the copy is synced once before it is closed. False when any step
// fails or the copy's size differs from the source's; a partial target is then
// removed. `inKernel`, when given, tells which way the bytes went.
bool CopyFileData(const std::string& source, const std::string& target, bool sync, bool* inKernel = nullptr);
// A file's data on the disc before it is renamed into place, and the folder
// after the rename, so that a power cut leaves neither a missing nor an empty
// file that was reported written. A file system that cannot sync a folder
// (EINVAL) counts as synced.
bool SyncFileDescriptor(int fd, const std::string& path);
bool SyncFile(const std::string& path);
bool SyncFolder(const std::string& folder);
// rename(2), then the target's folder synced; false when either fails.
bool RenameDurably(const std::string& from, const std::string& to);
// Test seam: sees "fsync PATH", "rename FROM TO" and "fsync-folder FOLDER" for
// each step above that succeeded, in order; an empty function removes it.
void SetFileSyncTrace(std::function<void(const std::string&)> trace);

// A recording being written is held by its writer with an exclusive lock
// (flock(2)) from its open for writing until it is closed with its final
// header; whoever needs the finished file (its hash) waits for that.
// The writer's hold: a descriptor holding the lock, or -1 when the file cannot
// be held now (the writer goes on without: it never waits for a reader).
int HoldWrittenFile(const std::string& path);
// Gives the hold up (after the file is closed); sets `fd` to -1.
void ReleaseWrittenFile(int& fd);
// True when no writer holds the file, or there is no such file.
bool WrittenFileFree(const std::string& path);
// The file opened for reading with a shared lock once no writer holds it,
// waiting at most `limitMs`; when the wait runs out it is opened as it is and
// `waitedOut` says so. -1 when it cannot be opened.
int OpenWhenWritten(const std::string& path, int limitMs, bool* waitedOut = nullptr);

// The digest of the text's UTF-8 bytes (up to a first null character) in
// lower-case hexadecimal.
QString HashStringHex(const QString& text, QCryptographicHash::Algorithm algorithm);

}  // namespace Veltrix

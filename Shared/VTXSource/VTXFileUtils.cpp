/*
 * Low-level file helpers: durable writes through fsync and a rename followed by a folder sync, and
 * copying with copy_file_range or a read/write fallback. Also a flock-based hand-off between a
 * recording's writer and its readers, plus Qt suffix, size and hash utilities. The sync and rename
 * steps report each success to one optional trace callback, kept in a global and guarded by a
 * mutex. The writer calls HoldWrittenFile after opening and releases the hold after the final
 * close. Readers use WrittenFileFree or OpenWhenWritten to wait for that release.
 */
#include "VTXFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Veltrix {

namespace {

std::mutex g_traceMutex;
// Called with g_traceMutex held, so the callback must not call SetFileSyncTrace, which would
// deadlock on the same non-recursive mutex.
std::function<void(const std::string&)> g_trace;

void Trace(const std::string& event)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    if (g_trace)
        g_trace(event);
}

int SyncRetrying(int fd)
{
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a.txt" gives ".", "/a" gives "/", and "/rec/a.w64" gives "/rec".
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool CopyByReading(int in, int out)
{
    std::vector<char> buffer(std::size_t(1) << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

// 1 when the kernel copied everything, 0 when it cannot copy between these two
// files at all (nothing was written then), -1 on an error.
int CopyInKernel(int in, int out, off_t size)
{
    off_t done = 0;
    while (done < size) {
        // Null offsets make the call use and advance both descriptors' file offsets, which is why
        // the fallback has to rewind them.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(size - done), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // Only before any byte has moved does a refusal become 0. Later, the same errors give -1,
        // since the target already holds part of the data.
        if (n < 0 && done == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF))
            return 0;
        if (n < 0)
            return -1;
        if (n == 0)
            return done == 0 ? 0 : -1;  // a file that claims a size it does not have, or shrank
        done += n;
    }
    return 1;
}

}  // namespace

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void SetFileSyncTrace(std::function<void(const std::string&)> trace)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_trace = std::move(trace);
}

bool SyncFileDescriptor(int fd, const std::string& path)
{
    if (SyncRetrying(fd) != 0)
        return false;
    Trace("fsync " + path);
    return true;
}

bool SyncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = SyncFileDescriptor(fd, path);
    // A failing close also fails the call, since close can report a deferred write error.
    return ::close(fd) == 0 && ok;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = SyncRetrying(fd) == 0 || errno == EINVAL;
    ::close(fd);
    if (ok)
        Trace("fsync-folder " + folder);
    return ok;
}

bool RenameDurably(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return false;
    Trace("rename " + from + " " + to);
    // After a successful rename, a failed folder sync still returns false, although the file
    // already has its new name.
    return SyncFolder(FolderOf(to));
}

bool HasFileSuffix(const QString& path, const QString& suffix)
{
    const QString wanted = suffix.startsWith(QLatin1Char('.')) ? suffix.mid(1) : suffix;
    return QFileInfo(path).suffix().compare(wanted, Qt::CaseInsensitive) == 0;
}

bool IsExistingFileWithSuffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).isFile() && HasFileSuffix(path, suffix);
}

QString ReplaceFileSuffix(const QString& path, const QString& newSuffix)
{
    const QFileInfo info(path);
    // QFileInfo("a.w64").path() is ".", so "a.w64" with ".xml" gives "./a.xml".
    return info.path() + QDir::separator() + info.completeBaseName() + newSuffix;
}

std::uint64_t GetDirectorySize(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(QFile::encodeName(folder).toStdString());
    // symlink_status makes a link to a folder count as no folder, so the result is 0.
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return 0;
    std::uint64_t total = 0;
    // Without follow_directory_symlink a link loop is never entered.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    // An iteration error ends the walk and returns the bytes counted so far; an entry whose size
    // cannot be read is skipped.
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (it->symlink_status(entryError).type() != fs::file_type::regular)
            continue;
        const std::uintmax_t size = it->file_size(entryError);
        if (!entryError)
            total += size;
    }
    return total;
}

bool CopyFileTask(const QString& source, const QString& target)
{
    // exists() follows links and is false for a dangling one, so the link test keeps the copy from
    // writing through such a link.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    return QFile::copy(source, target);
}

bool CopyFileData(const std::string& source, const std::string& target, bool sync, bool* inKernel)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat from {};
    if (::fstat(in, &from) != 0 || !S_ISREG(from.st_mode)) {
        ::close(in);
        return false;
    }
    // Made 0600 while it is filled; the source's permission bits are applied only once the size
    // matches.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    ::posix_fadvise(in, 0, 0, POSIX_FADV_SEQUENTIAL);
    int kernel = CopyInKernel(in, out, from.st_size);
    // The fallback rewinds both offsets and empties the target before copying by read and write.
    bool ok = kernel == 1 || (kernel == 0 && ::lseek(in, 0, SEEK_SET) == 0 && ::lseek(out, 0, SEEK_SET) == 0 &&
                              ::ftruncate(out, 0) == 0 && CopyByReading(in, out));
    if (inKernel)
        *inKernel = kernel == 1;
    struct stat to {};
    // Comparing with the size taken at the start catches a source that changed length during the
    // copy.
    ok = ok && ::fstat(out, &to) == 0 && to.st_size == from.st_size && ::fchmod(out, from.st_mode & 07777) == 0;
    if (ok && sync)
        ok = SyncFileDescriptor(out, target);
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

QString HashStringHex(const QString& text, QCryptographicHash::Algorithm algorithm)
{
    QByteArray bytes = text.toUtf8();
    // A null QChar becomes a zero byte in UTF-8, so "ab\0c" is hashed as "ab".
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

int HoldWrittenFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // With LOCK_NB the writer never blocks; the returned descriptor belongs to the caller and must
    // go back through ReleaseWrittenFile.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReleaseWrittenFile(int& fd)
{
    if (fd < 0)
        return;
    // Closing the descriptor gives the lock up.
    ::close(fd);
    fd = -1;
}

bool WrittenFileFree(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A missing file counts as free; any other open error, such as no permission, reads as held.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    // A shared lock succeeds only when no writer holds the exclusive one, and closing drops it
    // again.
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

int OpenWhenWritten(const std::string& path, int limitMs, bool* waitedOut)
{
    if (waitedOut)
        *waitedOut = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // A negative limit is taken as 0: one try, then waitedOut.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(limitMs, 0));
    while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;  // a file system without locks: nothing to wait for
        if (std::chrono::steady_clock::now() >= deadline) {
            if (waitedOut)
                *waitedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The descriptor carries the shared lock when it was obtained; the caller closes it, which
    // also releases the lock.
    return fd;
}

}  // namespace Veltrix

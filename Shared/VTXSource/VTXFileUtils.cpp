#include "VTXFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace Veltrix {

namespace {

std::mutex g_traceMutex;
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
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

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
    return info.path() + QDir::separator() + info.completeBaseName() + newSuffix;
}

std::uint64_t GetDirectorySize(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path root(QFile::encodeName(folder).toStdString());
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return 0;
    std::uint64_t total = 0;
    // Without follow_directory_symlink a link loop is never entered.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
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
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    return QFile::copy(source, target);
}

QString HashStringHex(const QString& text, QCryptographicHash::Algorithm algorithm)
{
    QByteArray bytes = text.toUtf8();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

}  // namespace Veltrix

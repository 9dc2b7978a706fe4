#include "VTXFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace Veltrix {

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

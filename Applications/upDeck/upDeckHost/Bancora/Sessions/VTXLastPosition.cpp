/*
 * Builds where a last play position is kept: a "lastpos" folder under the user data folder, a
 * subfolder per source folder, and one file per opened file.
 */
#include "VTXLastPosition.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include "VTXBancoraSessionText.h"
#include "VTXBancoraSessionManager.h"

namespace Veltrix {

using sessiontext::FromStd;
using sessiontext::ToStd;

std::string GetLastPositionFilePath(const std::string& folder)
{
    QString path = FromStd(GetUserDataFolder(true)) + "/lastpos";
    if (!folder.empty()) {
        // The subfolder name is the first and last 8 hex digits of the folder string's SHA-256; an
        // empty folder gives "lastpos" itself.
        const QString digest =
            QString::fromLatin1(QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256)
                                    .toHex());
        path += "/" + digest.left(8) + digest.right(8);
    }
    return ToStd(QDir::toNativeSeparators(path));
}

std::string LastPositionFileOf(const std::string& openedFile)
{
    const QFileInfo file(FromStd(openedFile));
    const QString folder = FromStd(GetLastPositionFilePath(ToStd(file.absolutePath())));
    // "/rec/a.b.wav" maps to "a.b_wav_lastpos.ini" in the subfolder of "/rec".
    return ToStd(QDir::toNativeSeparators(folder + "/" + file.completeBaseName() + "_" + file.suffix() +
                                          "_lastpos.ini"));
}

}  // namespace Veltrix

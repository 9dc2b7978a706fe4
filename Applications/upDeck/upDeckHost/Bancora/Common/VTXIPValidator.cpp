#include "VTXIPValidator.h"

#include <QStringList>

namespace Veltrix {

CVTXIPValidator::CVTXIPValidator(QObject* parent) : QValidator(parent) {}

QValidator::State CVTXIPValidator::validate(QString& input, int&) const
{
    if (input.isEmpty())
        return Acceptable;
    const QStringList parts = input.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    if (parts.size() > 4)
        return Invalid;
    bool anyEmpty = false;
    for (const QString& part : parts) {
        if (part.isEmpty()) {
            anyEmpty = true;
            continue;
        }
        // Digits only: the number conversion alone would also take blanks and a
        // plus sign, which no address holds. A minus sign is invalid too.
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return Invalid;
        }
        bool ok = false;
        const uint value = part.toUInt(&ok, 10);
        if (!ok || value > 255)
            return Invalid;
    }
    return parts.size() < 4 || anyEmpty ? Intermediate : Acceptable;
}

void CVTXIPValidator::fixup(QString&) const {}

}  // namespace Veltrix

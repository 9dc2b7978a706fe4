#pragma once

// Text helpers of the session manager's sources: UTF-8 record texts and Qt
// texts, and the manager's translation context.

#include <QCoreApplication>
#include <QString>

#include <string>

namespace Veltrix {
namespace sessiontext {

inline QString Tr(const char* text) { return QCoreApplication::translate("CVTXBancoraSessionManager", text); }
inline std::string ToStd(const QString& text) { return text.toUtf8().toStdString(); }
inline QString FromStd(const std::string& text) { return QString::fromUtf8(text.c_str(), int(text.size())); }

}  // namespace sessiontext
}  // namespace Veltrix

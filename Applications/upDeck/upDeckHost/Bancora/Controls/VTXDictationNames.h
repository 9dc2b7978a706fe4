#pragma once

#include <QCoreApplication>
#include <QString>

namespace Veltrix {

// The names of dictation markers. They are produced and compared in several
// places, so they are translated in one context for the whole program.
inline QString DictateStartedName()
{
    return QCoreApplication::translate("QApplication", "Dictate Started");
}

inline QString DictateStoppedName()
{
    return QCoreApplication::translate("QApplication", "Dictate Stopped");
}

}  // namespace Veltrix

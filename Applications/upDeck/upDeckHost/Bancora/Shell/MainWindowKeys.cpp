// FX key mapping and hot keys.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

bool CVTXBancoraMainWnd::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace Veltrix

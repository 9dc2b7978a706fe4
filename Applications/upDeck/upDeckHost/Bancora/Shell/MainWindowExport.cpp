// Export and transfer commands and the About box.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::ShowExportDialog()
{
}

void CVTXBancoraMainWnd::TransferToLocalFolder()
{
}

void CVTXBancoraMainWnd::TransferMethod(int method)
{
}

void CVTXBancoraMainWnd::TransferMethod()
{
}

void CVTXBancoraMainWnd::ShowExportInProgressMessage()
{
}

void CVTXBancoraMainWnd::ShowExportingMessage()
{
}

void CVTXBancoraMainWnd::ShowExportLevelsDialog()
{
}

void CVTXBancoraMainWnd::onTransferFinished()
{
}

void CVTXBancoraMainWnd::OnLiveExportFinished()
{
}

void CVTXBancoraMainWnd::ShowLiveExportError(int code, double value)
{
}

void CVTXBancoraMainWnd::ShowOfflineExportError(int code, double value)
{
}

void CVTXBancoraMainWnd::ShowRecordingError(int code, double value)
{
}

void CVTXBancoraMainWnd::ShowAboutDialog()
{
}

}  // namespace Veltrix

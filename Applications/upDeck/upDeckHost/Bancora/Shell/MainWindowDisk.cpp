// Disk space and old sessions.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::StartupDiskSpaceCheck()
{
}

void CVTXBancoraMainWnd::ShowDeleteOldSessionsDlg()
{
}

void CVTXBancoraMainWnd::OnAskForDeleteOldSessionsDlg()
{
}

}  // namespace Veltrix

// Session commands.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::ShowNewSessionDialog()
{
}

void CVTXBancoraMainWnd::ShowOpenSessionDialog()
{
}

void CVTXBancoraMainWnd::ShowStartDialog()
{
}

void CVTXBancoraMainWnd::NewSessionWithCfg(CVTXSessionPropertiesCfg properties)
{
}

void CVTXBancoraMainWnd::OpenSession(QString name, QString folder)
{
}

void CVTXBancoraMainWnd::OpenSession(QString path)
{
}

void CVTXBancoraMainWnd::OpenSessionFromOpenDlg2(QString text)
{
}

void CVTXBancoraMainWnd::OnCloseSessionAction()
{
}

void CVTXBancoraMainWnd::CloseSession(boost::shared_ptr<CVTXBancoraExportFileCfg> exportDescription)
{
}

void CVTXBancoraMainWnd::CloseSession()
{
}

void CVTXBancoraMainWnd::SaveAs()
{
}

void CVTXBancoraMainWnd::SaveSession()
{
}

void CVTXBancoraMainWnd::ShowSessionMessage()
{
}

void CVTXBancoraMainWnd::ShowNoSessionMessage()
{
}

void CVTXBancoraMainWnd::ShowPropertiesDialog()
{
}

void CVTXBancoraMainWnd::SetSessionOpened(bool opened)
{
    m_sessionOpen = opened;
}

void CVTXBancoraMainWnd::onWorkingDirSelected(QString folder)
{
}

void CVTXBancoraMainWnd::SetSessionReadOnly(bool readOnly)
{
}

QString CVTXBancoraMainWnd::ElideSessionName(const QString& name)
{
    return name;
}

}  // namespace Veltrix

// Window views, language and the preferences lock.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::ChangeGuiArea(int area)
{
}

void CVTXBancoraMainWnd::ShowFullScreen()
{
}

void CVTXBancoraMainWnd::AdjustResolution(int screen)
{
}

void CVTXBancoraMainWnd::SwitchBetweenViews(bool mini)
{
}

void CVTXBancoraMainWnd::SwitchLanguageToCS()
{
    m_language = QLocale::Czech;
}

void CVTXBancoraMainWnd::SwitchLanguageToEN()
{
    m_language = QLocale::English;
}

void CVTXBancoraMainWnd::updateWindowSize()
{
}

void CVTXBancoraMainWnd::SwitchToMicroView()
{
}

void CVTXBancoraMainWnd::OnMiniAlwaysOnTopChanged(int state)
{
}

void CVTXBancoraMainWnd::OnViewSettingsActionChanged()
{
}

void CVTXBancoraMainWnd::UpdateViewSettingsCheckBoxes()
{
}

void CVTXBancoraMainWnd::SetRecorderMode(bool on)
{
    m_recordingAllowed = on;
}

void CVTXBancoraMainWnd::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
}

void CVTXBancoraMainWnd::ShowPreferencesDialog()
{
}

void CVTXBancoraMainWnd::ShowAccountsDialog()
{
}

bool CVTXBancoraMainWnd::CheckPassword(int unused)
{
    return true;
}

}  // namespace Veltrix

// Application start, configuration replies and engine messages.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

int CVTXBancoraMainWnd::OnModuleAttached(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    return 0;
}

void CVTXBancoraMainWnd::OnConfigReply(const std::string& address)
{
}

void CVTXBancoraMainWnd::OnProcessEventsRequest(CVTXSerializablePtr request)
{
}

void CVTXBancoraMainWnd::OnInfoMessage(const std::string& text)
{
}

void CVTXBancoraMainWnd::OnErrorMessage(const std::string& text)
{
}

std::string CVTXBancoraMainWnd::GetRoomName()
{
    return m_roomName;
}

void CVTXBancoraMainWnd::Lock(bool on)
{
}

void CVTXBancoraMainWnd::Lock(double value)
{
}

void CVTXBancoraMainWnd::MonitorStateChanged(double value, bool apply)
{
}

void CVTXBancoraMainWnd::MonitorStateChanged(double value)
{
}

void CVTXBancoraMainWnd::ChangeLanguage(int language)
{
    m_language = language;
}

bool CVTXBancoraMainWnd::RegisterHotKeys()
{
    return false;
}

bool CVTXBancoraMainWnd::UnregisterHotKeys()
{
    return false;
}

}  // namespace Veltrix

// Audio driver control.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::OnSomethingWithJack(bool ok, int code)
{
}

void CVTXBancoraMainWnd::RestartASIODriverIfJack()
{
}

void CVTXBancoraMainWnd::StopASIODriver()
{
}

void CVTXBancoraMainWnd::ResetASIODriver()
{
}

void CVTXBancoraMainWnd::StartASIODriver()
{
}

void CVTXBancoraMainWnd::ReenableJackRestart()
{
}

void CVTXBancoraMainWnd::onIsJack(bool jack)
{
}

void CVTXBancoraMainWnd::OnAsioInitiated(bool initialized)
{
}

void CVTXBancoraMainWnd::setStreamButtonStartupStyle()
{
}

void CVTXBancoraMainWnd::setStreamButtonStyle(bool ok)
{
}

void CVTXBancoraMainWnd::setStreamButtonVisible()
{
}

}  // namespace Veltrix

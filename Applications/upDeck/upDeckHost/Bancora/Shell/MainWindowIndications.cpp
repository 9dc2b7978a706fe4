// Unit link, backup recorder, transcription service and microphone test indications.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::SetConnectionButtonVisibility()
{
}

void CVTXBancoraMainWnd::setConnButtonStyle(bool connected)
{
}

void CVTXBancoraMainWnd::OnConnectionStateChanged(bool connected)
{
}

void CVTXBancoraMainWnd::OnConnectionButtonAction()
{
}

void CVTXBancoraMainWnd::OnOpenKALXurl()
{
}

void CVTXBancoraMainWnd::OnDictateMacroChanged(int state)
{
}

void CVTXBancoraMainWnd::ShowConnectionAllert()
{
}

void CVTXBancoraMainWnd::ShowJackAllert()
{
}

void CVTXBancoraMainWnd::CheckNoSignalAllarm()
{
}

void CVTXBancoraMainWnd::ShowNoSignalAller()
{
}

void CVTXBancoraMainWnd::OnBRStateChanged()
{
}

void CVTXBancoraMainWnd::OnUnaccessibleBRInfo(QStringList titleAndMessage)
{
}

void CVTXBancoraMainWnd::OnBRErrorInfo()
{
}

void CVTXBancoraMainWnd::SetOfflineProcessingMode(bool on)
{
    m_offlineProcessing = on;
}

QMessageBox* CVTXBancoraMainWnd::CreateAlertBox(int icon, const QString& title, const QString& text, int buttons, QWidget* parent)
{
    return nullptr;
}

void CVTXBancoraMainWnd::OnShowBeeyTranscriptionWindow()
{
}

void CVTXBancoraMainWnd::OnBeeyWindowAlwaysOnTopChanged()
{
}

void CVTXBancoraMainWnd::CheckAndSetBeeyWindowOnTopStatus()
{
}

void CVTXBancoraMainWnd::ShowBeeyReconnectingSocket()
{
}

void CVTXBancoraMainWnd::updateUI2BeeyProjectStatus(CVTXAudioStreamerCommunicationMsg& message)
{
}

void CVTXBancoraMainWnd::IndicateBeeyProblem(CVTXAudioStreamerCommunicationMsg& message)
{
}

void CVTXBancoraMainWnd::BeeyMessageReceived(CVTXAudioStreamerCommunicationMsg& message)
{
}

void CVTXBancoraMainWnd::processBeeySetParameterFromListener(std::uint32_t index, double value)
{
}

void CVTXBancoraMainWnd::updateBeeyIndication()
{
}

void CVTXBancoraMainWnd::LogTranscriptionProblem(const QString& logName, const QString& text)
{
}

QString CVTXBancoraMainWnd::BuildServerMessagesText(const QStringList& texts)
{
    return {};
}

void CVTXBancoraMainWnd::OnMicTestEvent(int kind, QString details, QString verdict)
{
}

void CVTXBancoraMainWnd::LoadMicTestNoErrorNames(QStringList& names, const QString& folder)
{
}

}  // namespace Veltrix

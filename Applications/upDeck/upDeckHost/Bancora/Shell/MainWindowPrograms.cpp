// Dictation import and outside programs.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::ONShowImportDSSDialog()
{
}

void CVTXBancoraMainWnd::ShowImportDSSDialog()
{
}

void CVTXBancoraMainWnd::ShowManual()
{
}

void CVTXBancoraMainWnd::OpenVideosLink()
{
}

void CVTXBancoraMainWnd::ShowLogsInExternalApp()
{
}

void CVTXBancoraMainWnd::on_process_finished(int exitCode, QProcess::ExitStatus status)
{
}

void CVTXBancoraMainWnd::on_process_readyReadStandardOutput()
{
}

void CVTXBancoraMainWnd::StartDSSConversion(QStringList& arguments)
{
}

void CVTXBancoraMainWnd::OnOpenConvertedDSSResult(QString& path)
{
}

}  // namespace Veltrix

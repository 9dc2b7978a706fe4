// Opening audio files, exports and dropped files.

#include "VTXBancoraMainWnd.h"

#include "ui_bancoraMainWnd.h"

namespace Veltrix {

void CVTXBancoraMainWnd::ShowOpenImportDialog()
{
}

void CVTXBancoraMainWnd::ShowOpenSomeAudioFileDialog()
{
}

void CVTXBancoraMainWnd::OpenExportSession(QString text)
{
}

void CVTXBancoraMainWnd::OpenSessionFromExport(QString path)
{
}

void CVTXBancoraMainWnd::OpenSessionFromAudioFile(QString path)
{
}

void CVTXBancoraMainWnd::HandleTestFnc1()
{
}

void CVTXBancoraMainWnd::OnUpdateMarkersForExportedSession()
{
}

void CVTXBancoraMainWnd::HandleOpenDnDFiles()
{
}

void CVTXBancoraMainWnd::HandleMessageFromOtherInstance(const QString& message)
{
}

void CVTXBancoraMainWnd::dragEnterEvent(QDragEnterEvent* event)
{
    QMainWindow::dragEnterEvent(event);
}

void CVTXBancoraMainWnd::dropEvent(QDropEvent* event)
{
    QMainWindow::dropEvent(event);
}

}  // namespace Veltrix

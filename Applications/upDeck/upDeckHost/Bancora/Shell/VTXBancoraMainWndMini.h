#pragma once

// The micro view: a small window that stands in for the main window while
// the clerk works in other programs.

#include <QMainWindow>

#include <boost/shared_ptr.hpp>

namespace Veltrix {

class CVTXBancoraMainWnd;

class CVTXBancoraMainWndMini : public QMainWindow {
    Q_OBJECT
public:
    CVTXBancoraMainWndMini(QWidget* parent, Qt::WindowFlags flags);
    ~CVTXBancoraMainWndMini() override;

    void SetMainWindow(CVTXBancoraMainWnd* mainWindow) { m_mainWindow = mainWindow; }

signals:
    void ShowMiniView(bool micro);

public slots:
    void SetMeterValue(int index, float level);

private:
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
};

}  // namespace Veltrix

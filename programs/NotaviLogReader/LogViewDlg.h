#pragma once

// One court log entry with all its fields and its severity. Shows a copy:
// the window keeps its values when the log is loaded again.

#include <QDialog>

#include <memory>

#include "HashAndLogConfigs/VTXLogDescription.h"

namespace Ui {
class LogViewDlg;
}

class LogViewDlg : public QDialog {
    Q_OBJECT
public:
    LogViewDlg(const Veltrix::CVTXLogDescription& entry, int severity, QWidget* parent = nullptr);
    ~LogViewDlg() override;

private:
    std::unique_ptr<Ui::LogViewDlg> ui;
};

#pragma once

// Lets the clerk tick old sessions of the working folder to delete when the
// recording disk runs short; it only chooses, the main window deletes.

#include <QDialog>
#include <QStringList>

#include <memory>
#include <vector>

#include "VTXBancoraSessionManager.h"

class QTableWidgetItem;

namespace Ui {
class CVTXDeleteOldSessionsDlg;
}

namespace Veltrix {

// The free-disk-space checker's view of the recording disk.
struct DiskSpaceSummary {
    qint64 freeSeconds = 0;  // -1: not measured
    qint64 targetSeconds = 0;
    qint64 thresholdSeconds = 0;
    bool warningOn = false;
    qint64 bytesPerSecond = 0;  // recording and export together
};

class CVTXDeleteOldSessionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CVTXDeleteOldSessionsDlg(QWidget* parent = nullptr, const char* name = nullptr,
                                      Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXDeleteOldSessionsDlg() override;

    // Before FillTable: the pre-ticking needs it.
    void SetDiskSpaceInfo(const DiskSpaceSummary& summary);
    // Oldest first; ticks the oldest sessions until the wanted reserve would
    // be free, when the warning is on and the disk is short.
    void FillTable(const std::vector<ScannedSessionInfo>& sessions);
    QStringList GetSelectedSessions() const;

public slots:
    void accept() override;
    void tableItemClicked(QTableWidgetItem* item);
    void updateValuesFromSelectedSessions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    qint64 TickedMegabytes() const;

    std::unique_ptr<Ui::CVTXDeleteOldSessionsDlg> m_ui;
    DiskSpaceSummary m_summary;
};

}  // namespace Veltrix

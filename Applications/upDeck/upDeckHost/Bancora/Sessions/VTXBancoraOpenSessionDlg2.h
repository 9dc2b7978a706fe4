#pragma once

// Lets the clerk pick a session or an exported session of a folder. The scans
// run on the global pool; the dialog opens nothing, it names the chosen file.

#include <QDialog>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QTableWidgetItem>
#include <QStringList>

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXBancoraSessionManager.h"

namespace Ui {
class dialogOpenSession2;
}

namespace Veltrix {

// The folder tree's model: the folder being listed is shown in bold.
class CustomizedFileSystemModel : public QFileSystemModel {
    Q_OBJECT
public:
    using QFileSystemModel::QFileSystemModel;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QPersistentModelIndex highlighted;
};

class CVTXBancoraOpenSessionDlg2 : public QDialog {
    Q_OBJECT
public:
    // Row types of the table.
    static constexpr int kSessionRow = QTableWidgetItem::UserType;
    static constexpr int kExportedRow = QTableWidgetItem::UserType + 1;
    static constexpr int kPathRole = Qt::UserRole + 2;
    // The translated reason why the row's session does not open; empty when it reads.
    static constexpr int kProblemRole = Qt::UserRole + 3;

    CVTXBancoraOpenSessionDlg2(CVTXHostControllerPtr host, std::shared_ptr<CVTXBancoraSessionManager> manager,
                               QWidget* parent, bool sharedFolderMode, int days,
                               Qt::WindowFlags flags = Qt::WindowFlags());
    // Never leaves its scan running.
    ~CVTXBancoraOpenSessionDlg2() override;

    // The folder chosen last in any dialog's tree.
    static QString RememberedFolder();

signals:
    void SessionNameSelected(QString path);
    void OpenFromOtherLocationReq(QString path, QString name);
    void SessionExpMMNameSelected(QString path);
    void ShowGeneralOpenImportDialog();
    void SendLogStrings(QString title, QStringList lines);

public slots:
    void accept() override;
    void reject() override;
    void openFromOtherLocation();
    void ProbeAndFillSessions(const QString& folder);
    void ClearList();
    void FillInSessions();
    void FillInSessionsMM();
    void WatcherFinished();
    void FilterStateChanged(int state);
    void TimeFilterStateChanged(int state);
    void OnTableDoubleCliked(int row, int column);
    void OnTableSelectionChanged();
    void OnIncludeSubdirsChanged(bool checked);
    void onCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void onSearchLineEditChanged(const QString& text);
    void onSearchLineEditReturnPressed();
    void onSearchClean();
    void onSearchSearch();
    void UpdateTableItems(int);
    void UpdateTableItems();
    void onDoNotLookForNewSessions(int state);
    void onDoNotLookForPrimarySessions(int state);
    void onLookNowButton(bool);
    void DisableThisDlgDuringScan(bool disable);
    void OnCancelScanButton();
    void DoCancelScan();
    void DoCancelScanAndClose();
    void SetLabelText(bool cancelling);
    void SetLabelText();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void StartScan();
    void Refill();
    void AddRow(const ScannedSessionInfo& entry, int type);
    // Only in shared-folder mode or when the kind's box is `shown`.
    void AddRows(const std::vector<ScannedSessionInfo>& entries, int type, bool shown);
    bool Matches(const ScannedSessionInfo& entry, const QString& created) const;
    bool ScanRunning() const { return m_watcher.isRunning(); }
    void EmitChosen(const QString& path, int type);
    // Says why the row's session does not open; true when it does not.
    bool RefuseDamagedRow(const QTableWidgetItem& item);
    void StopScan();
    // Size, columns, sort and splitter for the next dialog.
    void SaveLayout();

    std::unique_ptr<Ui::dialogOpenSession2> m_ui;
    CVTXHostControllerPtr m_host;
    std::shared_ptr<CVTXBancoraSessionManager> m_manager;
    bool m_sharedFolderMode;
    int m_days;
    QString m_currentFolder;
    std::vector<ScannedSessionInfo> m_sessions, m_exported;
    QFutureWatcher<void> m_watcher;
    bool m_includeSubfolders = false;
    bool m_lookNow = false;
    bool m_doNotLookForPrimary = false;
    // Read on the pool thread: copies taken when a scan starts.
    bool m_timeFilter = false, m_cacheOnly = false;
    bool m_searchActive = false;
    QString m_searchText, m_underscoreSearchText;
    CustomizedFileSystemModel* m_model = nullptr;
    bool m_closing = false;
    // Column widths the clerk left last time were put back.
    bool m_widthsRestored = false;
};

}  // namespace Veltrix

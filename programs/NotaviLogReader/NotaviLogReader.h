#pragma once

// The log reader's main window: the court log as a table with filters and a
// search, and the status of the KALX unit and the backup recorder ("BR").

#include <QFutureWatcher>
#include <QJsonDocument>
#include <QMainWindow>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

#include "LogRecords.h"

namespace Ui {
class NotaviLogReaderClass;
}
class LogViewDlg;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;

// Reports Return and Enter on a table (row and column of its current cell)
// and lets the key through.
class KeyPressEater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void EnterPressed(int row, int column);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

class NotaviLogReader : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole + 1;
    static constexpr int kResponseTimeoutMs = 2000;

    explicit NotaviLogReader(QWidget* parent = nullptr);
    ~NotaviLogReader() override;

    // Folder and addresses as given at start or by "Refresh logs"; empty ones are not used.
    void SetStartParameters(const QString& logFolder, const QString& kalxAddress, const QString& brAddress);
    // True when written.
    bool SaveDeviceStatusJson(const QJsonDocument& document, const QDateTime& time, bool isBR);

    const LogRecordMap& Records() const { return m_records; }
    bool IsLoading() const { return m_watcher.isRunning(); }
    const std::vector<std::shared_ptr<LogViewDlg>>& RecordWindows() const { return m_recordWindows; }

public slots:
    void onExitAction();
    void onLogFolderAction();
    void onKALXIPAction();
    void onBRIPAction();
    void WatcherFinished();
    void ReportRefusedFiles(const std::vector<sRefusedLogFile>& refused);
    void FillInTable();
    void OnTableSelectionChanged();
    void OnTableDoubleCliked(int row, int column);
    void SeverityCheckboxesAction(int state);
    void onKALXupdate();
    void onBRupdate();
    void onKALXstatus();
    void onBRstatus();
    void managerFinished(QNetworkReply* reply);
    void managerFinishedBR(QNetworkReply* reply);
    void responseTimeOut();
    void responseBRTimeOut();
    void onSearchLineEditChanged(const QString& text);
    void onSearchSearch();
    void onSearchClean();
    void onRefreshLogs();
    void onAbout();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One device's side of the status queries.
    struct sDevice {
        bool isBR = false;
        QString address;
        QNetworkAccessManager* manager = nullptr;
        QTimer timer;
        bool replied = false;
        bool showReply = false;
        std::vector<QPointer<QNetworkReply>> pending;
    };

    void StartLoad();
    void Update(sDevice& device);
    void AskStatus(sDevice& device);
    void SendRequest(sDevice& device);
    void ReplyFinished(sDevice& device, QNetworkReply* reply);
    void TimeOut(sDevice& device);
    void SetBRStyle(const char* style);
    QPushButton* StatusButton(const sDevice& device) const;

    std::unique_ptr<Ui::NotaviLogReaderClass> ui;
    LogRecordMap m_records;
    struct sLoadResult {
        std::shared_ptr<LogRecordMap> records;  // null when the folder does not exist
        std::vector<sRefusedLogFile> refused;
    };
    QFutureWatcher<sLoadResult> m_watcher;
    QString m_logFolder;
    std::vector<std::shared_ptr<LogViewDlg>> m_recordWindows;
    KeyPressEater* m_keyPressEater;
    QNetworkRequest m_request;
    sDevice m_kalx;
    sDevice m_br;
    bool m_searchActive = false;
    QString m_searchText;
};

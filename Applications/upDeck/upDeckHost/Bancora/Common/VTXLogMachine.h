#pragma once

// The court log writer: one small plist file per event of a hearing, named
// "<yyyy-MM-dd-hh-mm-ss> - <Log Name>.xml", in the log folder.
//
//   CVTXLogMachine log("", 0);                         // owned by the main window
//   log.SetRoomName("Sal 1");
//   log.SetLogFolderAndLevel("/srv/Logs/%js%/%un%", 1);
//   sLogDescription r("Recording started");  log.insertLog(r);   // any thread
//   log.StartOldLogsDeletion(6, true);                  // on Qt's thread pool
//
// Requests are queued and written once a second on the thread that owns the
// writer (the GUI thread). Level 0 keeps only internal entries (kind -1).
// A name already taken gets " (1)", " (2)" ...; only the file-name part is made
// safe, so a name never leads out of the log folder. An entry that cannot be
// written stays queued and is tried again each second (the first failure goes
// to the diagnostics file), also while the log folder cannot be made yet.
// The destructor waits for a running deletion, showing a notice, then writes
// what is queued.

#include <QFutureWatcher>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

#include "HashAndLogConfigs/VTXLogDescription.h"

namespace Veltrix {

// Stamped into every entry as "App Version".
inline constexpr char kCourtLogAppVersion[] = "4.0.0.93";

class CVTXLogMachine : public QObject {
    Q_OBJECT
public:
    CVTXLogMachine(const std::string& folderTemplate, int logLevel);
    ~CVTXLogMachine() override;

    void SetLogFolderAndLevel(const std::string& folderTemplate, int logLevel);
    void SetRoomName(const std::string& roomName);
    void StartOldLogsDeletion(int months, bool enabled);
    // The expanded folder the entries go to (the log reader is given this one).
    std::string GetLogFolder() const;

public slots:
    void onTimer();
    void insertLog(sLogDescription& request);
    void DeleteOldLogs();
    void WatcherFinished();

private:
    using EntryPtr = std::shared_ptr<CVTXLogDescription>;
    bool WriteEntry(const CVTXLogDescription& entry, const std::string& folder);

    QFutureWatcher<void> m_deletionWatcher;
    QTimer m_writeTimer;
    QList<EntryPtr> m_pending;
    QList<EntryPtr> m_batch;
    std::string m_logFolder;
    std::string m_roomName;
    int m_logLevel = 0;
    std::atomic<int> m_deletionAgeMonths{0};
    // Guards the pending queue and, for the worker and other threads, the
    // folder, room name and level.
    mutable QMutex m_mutex;
    bool m_failureReported = false;
};

}  // namespace Veltrix

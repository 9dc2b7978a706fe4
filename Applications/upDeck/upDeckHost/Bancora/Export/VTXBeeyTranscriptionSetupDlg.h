#pragma once

// The preferences page of the speech-to-text service: the transcription setup
// record, the transcription window's on-top switch, and a connection test
// (the service's build information, then the program's API token). The token
// is never shown: no box, log line or error text carries the request that
// holds it.

#include <QDialog>
#include <QString>

#include <memory>

#include <boost/shared_ptr.hpp>

#include "VTXModule.h"

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace Ui {
class CVTXBeeyTranscriptionSetupDlg;
}

namespace Veltrix {

class BeeyAutomaticTranscriptionSetupCfg;

class CVTXBeeyTranscriptionSetupDlg : public QDialog, public CVTXModule {
    Q_OBJECT
public:
    CVTXBeeyTranscriptionSetupDlg(QWidget* parent, Qt::WindowFlags flags, boost::shared_ptr<IVTXController> controller,
                                  const std::string& address, const std::string& connectionName);
    ~CVTXBeeyTranscriptionSetupDlg() override;

    int Initialize(CVTXSerializablePtr config) override;
    int ApplyConfig(CVTXSerializablePtr config) override;

    const QString& TestMessage() const { return m_testMessage; }
    bool TestSucceeded() const { return m_testSucceeded; }
    Ui::CVTXBeeyTranscriptionSetupDlg* Form() const { return m_ui.get(); }

public slots:
    void accept() override;
    void forceReject();
    void testConnection();
    void showTestResult();

private:
    // GET with the 5 s transfer time-out, waited for in a local event loop.
    QNetworkReply* Get(const QUrl& url);

    std::unique_ptr<Ui::CVTXBeeyTranscriptionSetupDlg> m_ui;
    boost::shared_ptr<BeeyAutomaticTranscriptionSetupCfg> m_record;
    QNetworkAccessManager* m_network = nullptr;
    QString m_testMessage;
    bool m_testSucceeded = false;
};

}  // namespace Veltrix

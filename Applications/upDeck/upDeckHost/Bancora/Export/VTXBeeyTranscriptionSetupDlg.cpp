/*
 * Edits the speech-to-text setup record and tests a connection to its server. ApplyConfig fills
 * the form from the record and takes the on-top switch from QSettings. accept writes the form back
 * into that same record object and saves the switch, while forceReject refills the form from the
 * record. The test makes two blocking GETs through Get, build information first and then the
 * current user with the token. Its outcome is kept in m_testMessage and m_testSucceeded and shown
 * by a box on a 100 ms timer.
 */
#include "VTXBeeyTranscriptionSetupDlg.h"

#include <QEventLoop>
#include <QFile>
#include <QIntValidator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <climits>
#include <cstdlib>

#include "VTXMessageBox.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "VTXTranscriptionSettings.h"
#include "ui_CVTXBeeyTranscriptionSetupDlg.h"

namespace Veltrix {

namespace {

// QSettings key of the transcription window's always-on-top switch; it is kept outside the setup
// record.
constexpr char kOnTopKey[] = "BeeyWindowAlwaysOnTop";

// True only for a definite true; false and indeterminate both give false.
bool IsTrue(const boost::logic::tribool& value)
{
    return static_cast<bool>(value == true);
}

// Leading blanks and a sign, then digits; text after them is ignored. False
// when no number starts the text or it leaves the integer range.
bool ReadPort(const QString& text, int& port)
{
    // Examples: " 8080abc" gives 8080, "-5" gives -5, and "abc" or a value beyond int gives false.
    const std::string s = text.toStdString();
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

CVTXBeeyTranscriptionSetupDlg::CVTXBeeyTranscriptionSetupDlg(QWidget* parent, Qt::WindowFlags flags,
                                                             boost::shared_ptr<IVTXController> controller,
                                                             const std::string& address,
                                                             const std::string& connectionName)
    : QDialog(parent, flags),
      CVTXModule(std::move(controller), address, connectionName),
      m_ui(new Ui::CVTXBeeyTranscriptionSetupDlg)
{
    m_ui->setupUi(this);
    // The validator limits typing to 0–65535, and ReadPort still checks the text before use.
    m_ui->lineEdit_serverPort->setValidator(new QIntValidator(0, 65535, this));
    connect(m_ui->pushButton_test, &QPushButton::clicked, this, &CVTXBeeyTranscriptionSetupDlg::testConnection);
    // Parented to the dialog, which deletes it.
    m_network = new QNetworkAccessManager(this);
}

CVTXBeeyTranscriptionSetupDlg::~CVTXBeeyTranscriptionSetupDlg() = default;

int CVTXBeeyTranscriptionSetupDlg::Initialize(CVTXSerializablePtr config)
{
    // A config of another type leaves m_record null; the result is 0 in every case.
    m_record = boost::dynamic_pointer_cast<BeeyAutomaticTranscriptionSetupCfg>(config);
    return 0;
}

int CVTXBeeyTranscriptionSetupDlg::ApplyConfig(CVTXSerializablePtr config)
{
    Initialize(config);
    // Without a record the form keeps its current values.
    if (!m_record)
        return 0;
    m_ui->groupBox->setChecked(IsTrue(m_record->globalEnabled));
    m_ui->checkBox_newSessionEnabled->setChecked(IsTrue(m_record->newSessionEnabledDefault));
    m_ui->lineEdit_serverAddress->setText(QString::fromStdString(m_record->serverAddress));
    m_ui->lineEdit_serverPort->setText(QString::fromStdString(m_record->serverPort));
    m_ui->checkBox_alwaysOnTop->setChecked(QSettings().value(kOnTopKey, false).toBool());
    return 0;
}

void CVTXBeeyTranscriptionSetupDlg::accept()
{
    // The record is changed in place; with no record only the on-top switch is saved.
    if (m_record) {
        m_record->serverAddress = m_ui->lineEdit_serverAddress->text().toStdString();
        m_record->serverPort = m_ui->lineEdit_serverPort->text().toStdString();
        m_record->globalEnabled = m_ui->groupBox->isChecked();
        m_record->newSessionEnabledDefault = m_ui->checkBox_newSessionEnabled->isChecked();
    }
    QSettings().setValue(kOnTopKey, m_ui->checkBox_alwaysOnTop->isChecked());
    QDialog::accept();
}

void CVTXBeeyTranscriptionSetupDlg::forceReject()
{
    // Restores the form from the record; the dialog is not closed here.
    ApplyConfig(m_record);
}

QNetworkReply* CVTXBeeyTranscriptionSetupDlg::Get(const QUrl& url)
{
    QNetworkRequest request(url);
    // 5000 ms transfer time-out.
    request.setTransferTimeout(5000);
    // Further authorities of the machine setting join the system's: a test or
    // internal authority works while certificate checks stay on.
    const std::string caFile = GetTranscriptionCaFile();
    // With no CA file set, the request keeps the default SSL configuration.
    if (!caFile.empty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = ssl.caCertificates();
        authorities += QSslCertificate::fromPath(QString::fromStdString(caFile));
        ssl.setCaCertificates(authorities);
        request.setSslConfiguration(ssl);
    }
    // The wait blocks this call but keeps the event loop running; checking isFinished first avoids
    // waiting on a reply that has already finished.
    QNetworkReply* reply = m_network->get(request);
    QEventLoop wait;
    connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    if (!reply->isFinished())
        wait.exec();
    return reply;
}

void CVTXBeeyTranscriptionSetupDlg::testConnection()
{
    const std::string token = GetBeeyApiToken();
    int port = 0;
    // A bad port ends the test before any request is made.
    if (!ReadPort(m_ui->lineEdit_serverPort->text(), port)) {
        ShowModalBox(this, QMessageBox::Critical, tr("Connection test"), tr("Can not convert port number!"));
        return;
    }
    const QString server = m_ui->lineEdit_serverAddress->text();
    QUrl first("https://" + server + "/XAPI/v2/BuildInformation", QUrl::TolerantMode);
    first.setPort(port);
    QNetworkReply* reply = Get(first);
    // When the reply URL lacks the build-info path, the test ends silently and the earlier message
    // and result stay.
    if (!reply->url().toString().contains("/XAPI/v2/BuildInformation"))
        return;
    // A missing HTTP status, for example after the time-out, reads as 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    m_testSucceeded = status == 200;
    if (status == 200) {
        QString buildInfo;
        const QJsonDocument body = QJsonDocument::fromJson(reply->readAll());
        const QJsonObject object = body.object();
        // BuildTime is read only from a non-empty Data object; otherwise the build info stays
        // empty.
        if (!object.isEmpty() && object.value("Data").isObject() && !object.value("Data").toObject().isEmpty())
            buildInfo = object.value("Data").toObject().value("BuildTime").toString();
        // The token travels only in this request, as the service wants it; its
        // URL and error text are never shown.
        QUrl second("https://" + server + "/XAPI/v2/CurrentUser?Authorization=" + QString::fromStdString(token),
                    QUrl::TolerantMode);
        second.setPort(port);
        QNetworkReply* check = Get(second);
        const int checkStatus = check->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_testMessage = tr("Connection test succeeded. Server build info is: ") + buildInfo + "\n\n" +
                        tr("Token validity check finished with result: ") +
                        (checkStatus == 200 ? tr("Valid") : tr("Invalid"));
        // Success needs both replies to be 200.
        if (checkStatus != 200)
            m_testSucceeded = false;
    } else {
        // The failure text gives the HTTP status and the QNetworkReply error number with its text.
        m_testMessage = tr("Connection test failed. Return code: ") + QString::number(status) + "\n" +
                        tr("Reply error: ") + QString::number(static_cast<int>(reply->error())) + "; " +
                        reply->errorString();
    }
    // The box opens after this slot returns, from the event loop.
    QTimer::singleShot(100, this, &CVTXBeeyTranscriptionSetupDlg::showTestResult);
}

void CVTXBeeyTranscriptionSetupDlg::showTestResult()
{
    ShowModalBox(this, m_testSucceeded ? QMessageBox::Information : QMessageBox::Critical, tr("Connection test"),
                 m_testMessage);
}

}  // namespace Veltrix

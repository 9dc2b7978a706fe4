/*
 * Shows the live and final transcript of the streaming plug-in's transcription with its status
 * labels. ProcessMessage dispatches each message by its first code. Status texts go to labels,
 * live words are appended under speaker headings, channel names come with the upload start, and a
 * final transcript replaces the live text. Final transcripts are stored per project id and redrawn
 * in the order of m_projectIds, which UpdateProjectStatus sets, so a transcript for an id outside
 * that list is stored but not shown. ClearContent resets all of this state.
 */
#include "VTXBeeyTranscriptionTextWindow.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QUrl>

#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXLauncher.h"
#include "VTXTranscriptRendering.h"
#include "ui_BeeyTranscriptionTextWindow.h"

using namespace Veltrix;

namespace {

// UTF-8 std::string to QString.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CVTXBeeyTranscriptionTextWindow", text);
}

// Codes of the streaming plug-in's transcription messages.
enum : VTXLong {
    kTranscriptionStarted = 106,
    kTranscriptionProgress = 107,
    kFinalTranscript = 108,
    kTranscriptionCompleted = 109,
    kUploadStarted = 110,
    kUploadInProgress = 111,
    kUploadCompleted = 112,
};
// Second codes of a progress message: a text piece or a speaker change.
enum : VTXLong { kNewText = 10000, kSpeakerChange = 10001 };

}  // namespace

// The parent and flags are ignored; the window is created without a parent, so it stands as a
// top-level window.
CVTXBeeyTranscriptionTextWindow::CVTXBeeyTranscriptionTextWindow(QWidget*, Qt::WindowFlags)
    : QDialog(nullptr), m_ui(new Ui::BeeyTranscriptionTextWindow)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_ui->setupUi(this);
    connect(m_ui->pushButton_openWeb, &QPushButton::clicked, this, &CVTXBeeyTranscriptionTextWindow::onOpenProjectOnWeb);
    connect(m_ui->pushButton_moreinfo, &QPushButton::clicked, this, &CVTXBeeyTranscriptionTextWindow::onMoreInfo);
    // The service's texts may hold links and resource references: none is followed.
    m_ui->textBrowser->setOpenLinks(false);
    m_ui->textBrowser->setOpenExternalLinks(false);
    m_ui->pushButton_moreinfo->setText(Tr("More info"));
    // Starts with the detail labels hidden and the button reading "More info".
    onMoreInfo(false);
    ClearContent();
    m_ui->textBrowser->setStyleSheet("font: 12pt \"Adobe Garamond Pro\";");
}

CVTXBeeyTranscriptionTextWindow::~CVTXBeeyTranscriptionTextWindow() = default;

void CVTXBeeyTranscriptionTextWindow::ClearContent()
{
    m_ui->textBrowser->clear();
    for (QLabel* label : {m_ui->label_projectID, m_ui->label_projectStatus, m_ui->label_transcriptionStatus,
                          m_ui->label_uploadStatus})
        label->clear();
    m_serverAddress.clear();
    m_serverPort.clear();
    m_currentProjectId.clear();
    m_ui->pushButton_openWeb->setEnabled(false);
    m_transcripts.clear();
    m_projectIds.clear();
    m_channelNames.clear();
    m_pendingSpeaker.clear();
    m_lastSpeaker.clear();
    m_speakerChanged = false;
}

void CVTXBeeyTranscriptionTextWindow::SetStatusIndication(unsigned int parameterId, double value)
{
    // A value of 0 means OK, and any other value means an error. Only ids 1 to 3 have labels;
    // other ids are ignored.
    const bool ok = value == 0.0;
    switch (parameterId) {
    case 1:
        m_ui->label_projectStatus->setText(ok ? Tr("OK") : Tr("ERROR"));
        break;
    case 2:
        m_ui->label_wsStatusUpload->setText(ok ? "OK" : "DISCONNECTED");
        break;
    case 3:
        m_ui->label_wsStatusText->setText(ok ? "OK" : "DISCONNECTED");
        break;
    default:
        break;
    }
}

void CVTXBeeyTranscriptionTextWindow::UpdateProjectStatus(std::vector<std::string> projectIds,
                                                          std::string serverAddress, std::string serverPort)
{
    // An empty list clears the id label and disables the button, but keeps the earlier ids, server
    // and current project.
    if (projectIds.empty()) {
        m_ui->label_projectID->clear();
        m_ui->pushButton_openWeb->setEnabled(false);
        return;
    }
    m_projectIds = std::move(projectIds);
    m_serverAddress = std::move(serverAddress);
    m_serverPort = std::move(serverPort);
    // The newest id, the last one, is the project opened on the web.
    m_currentProjectId = m_projectIds.back();
    QStringList shown;
    // Shown newest first: ids {a, b, c} read "c, b, a".
    for (auto it = m_projectIds.rbegin(); it != m_projectIds.rend(); ++it)
        shown << Text(*it);
    m_ui->label_projectID->setText(shown.join(", "));
    // The web button also needs a server address.
    m_ui->pushButton_openWeb->setEnabled(!m_serverAddress.empty());
}

void CVTXBeeyTranscriptionTextWindow::SetTranscriptionStatus(const char* text)
{
    // The literals passed in are marked with QT_TRANSLATE_NOOP in this context, so Tr finds their
    // translations here.
    m_ui->label_transcriptionStatus->setText(Tr(text));
}

void CVTXBeeyTranscriptionTextWindow::SetUploadStatus(const char* text)
{
    m_ui->label_uploadStatus->setText(Tr(text));
}

void CVTXBeeyTranscriptionTextWindow::ProcessMessage(CVTXAudioStreamerCommunicationMsg& message)
{
    const std::vector<std::string>& texts = message.messages;
    switch (message.iCode1) {
    case kTranscriptionStarted:
        SetTranscriptionStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "Started"));
        break;
    case kTranscriptionProgress:
        SetTranscriptionStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "InProgress"));
        if (texts.empty())
            break;
        if (message.iCode2 == kSpeakerChange) {
            std::string speaker = texts.front();
            // Example: "S0002" takes its last three characters "002", which is 2, and uses channel
            // name 2 if the list has it. "S01" reads "S01", which is not a number, so the raw
            // label stays.
            if (speaker.rfind("S0", 0) == 0 && speaker.size() >= 3) {
                bool read = false;
                const int n = Text(speaker.substr(speaker.size() - 3)).toInt(&read, 10);
                if (read && n >= 0 && n <= 7 && n < static_cast<int>(m_channelNames.size()))
                    speaker = m_channelNames[static_cast<std::size_t>(n)];
            }
            // The heading is written with the next text piece, not now.
            m_pendingSpeaker = speaker;
            m_speakerChanged = true;
        } else if (message.iCode2 == kNewText) {
            AppendLiveText(texts.front());
        }
        break;
    case kFinalTranscript:
        // Needs both the document and its project id.
        if (texts.size() >= 2)
            ShowFinalTranscript(texts[0], texts[1]);
        break;
    case kTranscriptionCompleted:
        SetTranscriptionStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "Completed"));
        break;
    case kUploadStarted:
        SetUploadStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "Started"));
        // The plug-in sends an empty first text before the channel names.
        if (texts.size() > 2)
            m_channelNames.assign(texts.begin() + 1, texts.end());
        break;
    case kUploadInProgress:
        SetUploadStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "InProgress"));
        break;
    case kUploadCompleted:
        SetUploadStatus(QT_TRANSLATE_NOOP("CVTXBeeyTranscriptionTextWindow", "Completed"));
        break;
    default:
        break;
    }
}

void CVTXBeeyTranscriptionTextWindow::AppendLiveText(const std::string& text)
{
    QTextBrowser* browser = m_ui->textBrowser;
    // Moving to the end first keeps text at the end even if the user clicked elsewhere.
    browser->moveCursor(QTextCursor::End);
    if (m_speakerChanged) {
        m_speakerChanged = false;
        QTextCursor cursor = browser->textCursor();
        cursor.insertBlock();
        // The same speaker again gets a new paragraph without a heading.
        if (m_pendingSpeaker == m_lastSpeaker) {
            cursor.insertHtml("<p>");
        } else {
            // Speaker names and text are escaped, so they are shown as text and never as markup.
            cursor.insertHtml("<h4>" + Text(m_pendingSpeaker).toHtmlEscaped() + "</h4><p>");
            m_lastSpeaker = m_pendingSpeaker;
        }
        browser->moveCursor(QTextCursor::End);
    }
    browser->textCursor().insertHtml(Text(text).toHtmlEscaped());
    browser->moveCursor(QTextCursor::End);
}

void CVTXBeeyTranscriptionTextWindow::ShowFinalTranscript(const std::string& document, const std::string& projectId)
{
    TranscriptSpeakerTable speakers;
    std::string html;
    // When rendering fails, the shown text and stored transcripts stay as they were.
    if (!renderTranscriptHtml(speakers, document, html))
        return;
    // A later transcript for the same project replaces the earlier one.
    m_transcripts[projectId] = html;
    QTextBrowser* browser = m_ui->textBrowser;
    browser->clear();
    std::string all;
    // Rebuilt in project-list order, so transcripts of several projects read oldest first.
    for (const std::string& id : m_projectIds) {
        auto it = m_transcripts.find(id);
        if (it != m_transcripts.end())
            all += it->second;
    }
    browser->textCursor().insertHtml(Text(all));
    browser->moveCursor(QTextCursor::End);
    // A trailing empty block puts the live text that follows on a new line.
    browser->textCursor().insertBlock();
}

void CVTXBeeyTranscriptionTextWindow::onMoreInfo(bool checked)
{
    m_ui->pushButton_moreinfo->setText(checked ? Tr("Less info") : Tr("More info"));
    // Toggles the upload and connection detail labels as a group.
    for (QWidget* w : std::initializer_list<QWidget*>{m_ui->label_2, m_ui->label_uploadStatus, m_ui->label,
                                                      m_ui->label_wsStatusUpload, m_ui->label_3,
                                                      m_ui->label_transcriptionStatus, m_ui->label_6,
                                                      m_ui->label_wsStatusText})
        w->setVisible(checked);
}

void CVTXBeeyTranscriptionTextWindow::onOpenProjectOnWeb()
{
    // The button is disabled until a project and server are known.
    if (!m_ui->pushButton_openWeb->isEnabled())
        return;
    QUrl url("https://" + Text(m_serverAddress) + "/edit/" + Text(m_currentProjectId), QUrl::TolerantMode);
    // Leading digits only, as a decimal number; 0 or none: no explicit port.
    const QString port = Text(m_serverPort);
    // Example: "8443x" gives 8443; "" or "0" set no port, so the scheme's default applies.
    int digits = 0;
    while (digits < port.size() && port[digits].isDigit())
        ++digits;
    bool read = false;
    const int number = port.left(digits).toInt(&read, 10);
    if (read && number != 0)
        url.setPort(number);
    OpenUrl(url);
}

// Transcript rendering, the transcription window and the service's settings
// page (against the stand-in for the service on 127.0.0.1).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTextBrowser>

#include "FakeSpeechService.h"
#include "GuiFixtures.h"
#include "PlayingRecording/VTXAudioStreamerCfg.h"
#include "VTXBeeyTranscriptionSetupDlg.h"
#include "VTXBeeyTranscriptionTextWindow.h"
#include "VTXSignalsTranscriptionCfg.h"
#include "VTXTranscriptRendering.h"
#include "ui_BeeyTranscriptionTextWindow.h"
#include "ui_CVTXBeeyTranscriptionSetupDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Doc builds a transcript whose first chapter holds the given speaker block and paragraphs,
// followed by a second chapter with the single phrase "later". The root name can be changed to
// feed a document whose root is wrong. No rendered case expects "later", so the table also checks
// that only the first chapter's paragraphs are rendered.
std::string Doc(const std::string& sp, const std::string& paragraphs, const std::string& root = "transcription")
{
    return "<" + root + ">" + sp + "<ch><se>" + paragraphs + "</se></ch><ch><se><pa><p>later</p></pa></se></ch></" +
           root + ">";
}

// kJan is a speaker list with one speaker, id 7, that carries a first name and a surname;
// paragraphs point at this speaker with s="7".
const std::string kJan = "<sp><s id=\"7\" firstname=\"Jan\" surname=\"Novák\" diarization=\"d\"/></sp>";

}  // namespace

// -------------------------------------------------------------- rendering

TEST(TranscriptRendering, Table)
{
    // Each case gives the input document, whether renderTranscriptHtml must return true, and the
    // HTML it must produce when it does.
    struct Case {
        std::string xml;
        bool ok;
        std::string html;
    };
    // The cases trace these rules. Phrases "a", "" and "b" join with no separator into "<p>ab</p>"
    // under one heading of first name and surname. Two paragraphs by the same speaker each get a
    // heading. scribeForceLabel keeps the heading only for "True"; "false", "FALSE" and "1" drop
    // it. An empty first name keeps its space, giving "<h4> Soud</h4>". A paragraph with no s
    // attribute takes the heading of speaker 0. A duplicated or unknown id gives no heading. A
    // wrong root, a missing chapter or section, or an unclosed document fails.
    const std::vector<Case> cases = {
        {Doc(kJan, "<pa s=\"7\"><p>a</p><p></p><p>b</p></pa>"), true, "<h4>Jan Novák</h4><p>ab</p>"},
        {Doc(kJan, ""), true, ""},
        {Doc(kJan, "<pa s=\"7\"><p>x</p></pa><pa s=\"7\"><p>y</p></pa>"), true,
         "<h4>Jan Novák</h4><p>x</p><h4>Jan Novák</h4><p>y</p>"},
        {Doc(kJan, "<pa s=\"7\" scribeForceLabel=\"false\"><p>x</p></pa>"), true, "<p>x</p>"},
        {Doc(kJan, "<pa s=\"7\" scribeForceLabel=\"FALSE\"><p>x</p></pa>"), true, "<p>x</p>"},
        {Doc(kJan, "<pa s=\"7\" scribeForceLabel=\"1\"><p>x</p></pa>"), true, "<p>x</p>"},
        {Doc(kJan, "<pa s=\"7\" scribeForceLabel=\"True\"><p>x</p></pa>"), true, "<h4>Jan Novák</h4><p>x</p>"},
        {Doc("<sp><s id=\"0\" firstname=\"\" surname=\"Soud\"/></sp>", "<pa><p>x</p></pa>"), true,
         "<h4> Soud</h4><p>x</p>"},
        {Doc(kJan + kJan, "<pa s=\"7\"><p>x</p></pa>"), true, "<p>x</p>"},
        {Doc(kJan, "<pa s=\"9\"><p>x</p></pa>"), true, "<p>x</p>"},
        // Markup from the service is shown as text.
        {Doc("<sp><s id=\"7\" firstname=\"&lt;b&gt;J\" surname=\"N\"/></sp>",
             "<pa s=\"7\"><p>&lt;img src=file:/etc/passwd&gt;</p></pa>"),
         true, "<h4>&lt;b&gt;J N</h4><p>&lt;img src=file:/etc/passwd&gt;</p>"},
        {Doc(kJan, "<pa/>", "other"), false, ""},
        {"<transcription><sp/></transcription>", false, ""},
        {"<transcription><ch/></transcription>", false, ""},
        {"<transcription><ch>", false, ""},
    };
    // Each case starts from a fresh speaker table and html preset to "old". html is compared only
    // on success, so what a failed render leaves in it is not checked.
    for (const Case& c : cases) {
        TranscriptSpeakerTable speakers;
        std::string html = "old";
        EXPECT_EQ(renderTranscriptHtml(speakers, c.xml, html), c.ok) << c.xml;
        if (c.ok) {
            EXPECT_EQ(html, c.html) << c.xml;
        }
    }
}

// ----------------------------------------------------------------- window

namespace {

// Send packs the two codes and the strings into a streamer message and hands it directly to
// ProcessMessage. The codes used below are known here only by their effects on the form.
void Send(CVTXBeeyTranscriptionTextWindow& window, VTXLong code, VTXLong subCode, std::vector<std::string> texts)
{
    CVTXAudioStreamerCommunicationMsg m;
    m.iCode1 = code;
    m.iCode2 = subCode;
    m.messages = std::move(texts);
    window.ProcessMessage(m);
}

}  // namespace

TEST(TranscriptionWindow, StatusAndProjects)
{
    CSettingsSandbox settings;
    CVTXBeeyTranscriptionTextWindow window;
    auto* ui = window.Form();
    // For channels 1 and 2, the values 1.0, -1.0 and 0.5 all show ERROR and DISCONNECTED, so none
    // of them counts as healthy on those channels.
    for (double v : {1.0, -1.0, 0.5}) {
        window.SetStatusIndication(1, v);
        window.SetStatusIndication(2, v);
        EXPECT_EQ(ui->label_projectStatus->text(), "ERROR");
        EXPECT_EQ(ui->label_wsStatusUpload->text(), "DISCONNECTED");
    }
    window.SetStatusIndication(1, 0.0);
    window.SetStatusIndication(3, 0.0);
    // Unlike channels 1 and 2, channel 4 reads 1.0 as OK on the text status label.
    window.SetStatusIndication(4, 1.0);
    EXPECT_EQ(ui->label_projectStatus->text(), "OK");
    EXPECT_EQ(ui->label_wsStatusText->text(), "OK");

    // The project ids are shown newest first, so {"A","B","C"} reads "C, B, A". With an empty
    // host, the open-web button stays disabled.
    window.UpdateProjectStatus({"A", "B", "C"}, "", "8443");
    EXPECT_EQ(ui->label_projectID->text(), "C, B, A");
    EXPECT_FALSE(ui->pushButton_openWeb->isEnabled());

    CUrlOpenerRecorder opened;
    // Each port text is paired with the port the opened URL must carry. "8443" is used as given,
    // while "0" and "abc" give -1, QUrl's value for no port. The path always uses the last id in
    // the list, "42".
    for (const auto& port : std::vector<std::pair<std::string, int>>{{"8443", 8443}, {"0", -1}, {"abc", -1}}) {
        window.UpdateProjectStatus({"41", "42"}, "beey.example", port.first);
        ASSERT_TRUE(ui->pushButton_openWeb->isEnabled());
        QTest::mouseClick(ui->pushButton_openWeb, Qt::LeftButton);
        ASSERT_FALSE(opened.Opened().empty());
        const QUrl url = opened.Opened().back();
        EXPECT_EQ(url.host(), "beey.example");
        EXPECT_EQ(url.path(), "/edit/42");
        EXPECT_EQ(url.port(), port.second) << port.first;
    }

    // show() is needed before the isVisible checks, because children of a hidden window never
    // report visible. Collapsing hides the upload status and label_6 but keeps the project id.
    window.onMoreInfo(true);
    window.show();
    EXPECT_TRUE(ui->label_uploadStatus->isVisible());
    EXPECT_EQ(ui->pushButton_moreinfo->text(), "Less info");
    window.onMoreInfo(false);
    EXPECT_FALSE(ui->label_uploadStatus->isVisible());
    EXPECT_FALSE(ui->label_6->isVisible());
    EXPECT_TRUE(ui->label_projectID->isVisible());
}

TEST(TranscriptionWindow, LiveTextNamesSpeakersOnce)
{
    CSettingsSandbox settings;
    CVTXBeeyTranscriptionTextWindow window;
    auto* ui = window.Form();
    auto send = [&](VTXLong code, VTXLong sub, std::vector<std::string> texts) {
        Send(window, code, sub, std::move(texts));
    };
    // Code 110 starts the session and sets the upload status to "Started". The later names are the
    // speaker names used in the live text.
    send(110, 0, {"", "Judge", "Clerk"});
    EXPECT_EQ(ui->label_uploadStatus->text(), "Started");
    // Sub-code 10001 names the speaker and 10000 adds text. S001 sent twice in a row must still
    // leave "Clerk" in the text only once. Unmatched labels such as S008 and SX01 appear as they
    // are.
    send(107, 10001, {"S001"});
    send(107, 10001, {"S001"});
    send(107, 10000, {"Hello <b>all</b>"});
    send(107, 10000, {" and more"});
    send(107, 10001, {"S008"});
    send(107, 10000, {"x"});
    send(107, 10001, {"SX01"});
    send(107, 10000, {"y"});
    const QString text = ui->textBrowser->toPlainText();
    EXPECT_EQ(text.count("Clerk"), 1) << text.toStdString();
    // Markup in the service's text shows as text; new text joins the paragraph.
    EXPECT_NE(text.indexOf("Hello <b>all</b>"), -1) << text.toStdString();
    // 16 is the length of "Hello <b>all</b>", so "and more" must start 16 characters after it, in
    // the same paragraph.
    EXPECT_EQ(text.indexOf("Hello <b>all</b>") + 16, text.indexOf("and more")) << text.toStdString();
    EXPECT_NE(text.indexOf("S008"), -1);
    EXPECT_NE(text.indexOf("SX01"), -1);
    EXPECT_EQ(ui->label_transcriptionStatus->text(), "InProgress");
}

TEST(TranscriptionWindow, FinalTranscriptsInProjectOrder)
{
    CSettingsSandbox settings;
    CVTXBeeyTranscriptionTextWindow window;
    auto* ui = window.Form();
    auto final = [&](const std::string& text, const std::string& id) {
        Send(window, 108, 0, {Doc("", "<pa><p>" + text + "</p></pa>"), id});
    };
    // Code 108 carries a rendered document and its project id. Final transcripts are shown in the
    // order of this project list, not in the order they arrive.
    window.UpdateProjectStatus({"1", "2"}, "h", "");
    final("second", "2");
    final("first", "1");
    // Id 3 is not in the list yet, so its text is held back; it shows up only once the list at the
    // later call includes id 3.
    final("unlisted", "3");
    EXPECT_EQ(ui->textBrowser->toPlainText().trimmed().toStdString(), "first\nsecond");
    // A second transcript for the same id replaces the earlier one instead of adding to it.
    final("second again", "2");
    EXPECT_EQ(ui->textBrowser->toPlainText().trimmed().toStdString(), "first\nsecond again");
    window.UpdateProjectStatus({"1", "2", "3"}, "h", "");
    final("first", "1");
    EXPECT_EQ(ui->textBrowser->toPlainText().trimmed().toStdString(), "first\nsecond again\nunlisted");
    // A transcript that does not render changes nothing.
    Send(window, 108, 0, {"<x/>", "1"});
    EXPECT_NE(ui->textBrowser->toPlainText().indexOf("unlisted"), -1);
    // ClearContent empties the text and disables the open-web button again.
    window.ClearContent();
    EXPECT_TRUE(ui->textBrowser->toPlainText().isEmpty());
    EXPECT_FALSE(ui->pushButton_openWeb->isEnabled());
}

// ------------------------------------------------------------------- page

namespace {

// Members are built in declaration order, so the settings sandbox and the GUI side exist before
// the page, which takes gui.Controller(). The record gets its defaults, then Initialize and
// ApplyConfig fill the form before any test touches it.
struct PageRig {
    CSettingsSandbox settings;
    CGuiSide gui;
    CBoxResponder boxes;
    boost::shared_ptr<BeeyAutomaticTranscriptionSetupCfg> record{new BeeyAutomaticTranscriptionSetupCfg()};
    CVTXBeeyTranscriptionSetupDlg page{nullptr, Qt::WindowFlags(), gui.Controller(),
                                       "<dict><key>Beey Automatic Transcription</key></dict>", "GUI Connection"};
    PageRig()
    {
        record->setDefaults();
        page.Initialize(record);
        page.ApplyConfig(record);
    }
};

}  // namespace

TEST(TranscriptionPage, AcceptWritesTheRecordAndRejectShowsItAgain)
{
    PageRig rig;
    auto* ui = rig.page.Form();
    // Unchecking groupBox maps to globalEnabled being false. The address keeps its spaces in the
    // record, so accept does not trim it.
    ui->groupBox->setChecked(false);
    ui->checkBox_newSessionEnabled->setChecked(true);
    ui->lineEdit_serverAddress->setText(" beey.example ");
    ui->lineEdit_serverPort->setText("8443");
    ui->checkBox_alwaysOnTop->setChecked(true);
    rig.page.accept();
    EXPECT_TRUE(rig.record->globalEnabled == false);
    EXPECT_TRUE(rig.record->newSessionEnabledDefault == true);
    EXPECT_EQ(rig.record->serverAddress, " beey.example ");
    EXPECT_EQ(rig.record->serverPort, "8443");
    // The always-on-top choice goes to QSettings rather than to the record.
    EXPECT_TRUE(QSettings().value("BeeyWindowAlwaysOnTop").toBool());

    ui->lineEdit_serverAddress->setText("edited");
    ui->checkBox_alwaysOnTop->setChecked(false);
    // forceReject fills the form again from the record and QSettings, undoing both the address
    // edit and the checkbox edit.
    rig.page.forceReject();
    EXPECT_EQ(ui->lineEdit_serverAddress->text(), " beey.example ");
    EXPECT_TRUE(ui->checkBox_alwaysOnTop->isChecked());
}

class TranscriptionPageService : public ::testing::Test {
protected:
    // The certificates are made in the temporary folder, and useSelfSigned picks which pair the
    // service presents. A subclass must therefore set useSelfSigned before calling this SetUp.
    void SetUp() override
    {
        certs = kalxtest::MakeTestCertificates(folder.path());
        kalxtest::FakeSpeechService::Options options;
        options.certFile = useSelfSigned ? certs.selfSignedCert : certs.serverCert;
        options.keyFile = useSelfSigned ? certs.selfSignedKey : certs.serverKey;
        service.reset(new kalxtest::FakeSpeechService(options));
    }

    void Start(int firstStatus, const std::string& firstBody, int secondStatus)
    {
        service->Route("GET", "/XAPI/v2/BuildInformation", [=](const kalxtest::FakeEvent&) {
            kalxtest::FakeHttpReply r;
            r.status = firstStatus;
            r.body = firstBody;
            return r;
        });
        service->Route("GET", "/XAPI/v2/CurrentUser", [=](const kalxtest::FakeEvent&) {
            kalxtest::FakeHttpReply r;
            r.status = secondStatus;
            r.body = "{}";
            return r;
        });
        port = service->Start();
        rig.settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=secret token 42\n"
                                          "TranscriptionCAFile=" +
                                          certs.caFile + "\n");
        rig.page.Form()->lineEdit_serverAddress->setText("127.0.0.1");
        rig.page.Form()->lineEdit_serverPort->setText(QString::number(port));
    }

    // Runs the test and waits for the result box.
    sRecordedBox Test()
    {
        // testConnection answers asynchronously, so this polls at most 100 × 20 ms, about 2 s, for
        // the result box. On timeout it returns an empty box instead of indexing an empty list.
        rig.page.testConnection();
        for (int i = 0; i < 100 && rig.boxes.Shown().empty(); ++i)
            QTest::qWait(20);
        EXPECT_EQ(rig.boxes.Shown().size(), 1u);
        return rig.boxes.Shown().empty() ? sRecordedBox() : rig.boxes.Shown().back();
    }

    std::size_t Requests(const std::string& path) const
    {
        // rfind(path, 0) == 0 tests whether the target starts with path; the bool adds 0 or 1 to
        // the count.
        std::size_t n = 0;
        for (const auto& e : service->Events(kalxtest::FakeEvent::Request))
            n += e.target.rfind(path, 0) == 0;
        return n;
    }

    bool useSelfSigned = false;
    TempDir folder;
    kalxtest::TestCertificates certs;
    std::unique_ptr<kalxtest::FakeSpeechService> service;
    unsigned short port = 0;
    // rig is declared last, so it is destroyed first, before the service and the folder holding
    // the certificates.
    PageRig rig;
};

TEST_F(TranscriptionPageService, BothRequestsAnswered)
{
    Start(200, R"({"Data":{"BuildTime":"2026-11-30T10:00"}})", 200);
    const sRecordedBox box = Test();
    EXPECT_EQ(box.icon, QMessageBox::Information);
    EXPECT_EQ(box.title, "Connection test");
    EXPECT_EQ(box.text, "Connection test succeeded. Server build info is: 2026-11-30T10:00\n\n"
                        "Token validity check finished with result: Valid");
    // The token went only into the second request, percent-encoded.
    const auto requests = service->Events(kalxtest::FakeEvent::Request);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target.find("secret"), std::string::npos);
    // Only the second request carries the token. Its spaces are encoded as %20.
    EXPECT_NE(requests[1].target.find("Authorization=secret%20token%2042"), std::string::npos) << requests[1].target;
}

TEST_F(TranscriptionPageService, RefusedTokenAndOddBody)
{
    // A body that is not JSON leaves the build info empty, yet the first step still reports
    // success. The 401 yields "Invalid" and a critical icon, and the token never shows in the box.
    Start(200, "not json", 401);
    const sRecordedBox box = Test();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.text, "Connection test succeeded. Server build info is: \n\n"
                        "Token validity check finished with result: Invalid");
    EXPECT_EQ(box.text.indexOf("secret"), -1);
}

TEST_F(TranscriptionPageService, FailedFirstRequestSendsNoToken)
{
    // A 404 on the first request ends the test before the second request, so the token is never
    // sent.
    Start(404, "{}", 200);
    const sRecordedBox box = Test();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_TRUE(box.text.startsWith("Connection test failed. Return code: 404\nReply error: ")) << box.text.toStdString();
    EXPECT_EQ(Requests("/XAPI/v2/CurrentUser"), 0u);
    EXPECT_EQ(Requests("/XAPI/v2/BuildInformation"), 1u);
}

TEST_F(TranscriptionPageService, EmptyPortSendsNothing)
{
    Start(200, "{}", 200);
    rig.page.Form()->lineEdit_serverPort->setText("");
    // The port error is checked without waiting, so the box is shown within the same call. The
    // later 100 ms wait confirms that no request followed.
    rig.page.testConnection();
    ASSERT_EQ(rig.boxes.Shown().size(), 1u);
    EXPECT_EQ(rig.boxes.Shown()[0].text, "Can not convert port number!");
    QTest::qWait(100);
    EXPECT_TRUE(service->Events(kalxtest::FakeEvent::Request).empty());
}

class TranscriptionPageSelfSigned : public TranscriptionPageService {
protected:
    void SetUp() override
    {
        // The service presents the self-signed pair, which the CA file from the registry does not
        // vouch for.
        useSelfSigned = true;
        TranscriptionPageService::SetUp();
    }
};

TEST_F(TranscriptionPageSelfSigned, CertificateFailureStopsBeforeTheToken)
{
    Start(200, "{}", 200);
    const sRecordedBox box = Test();
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    // Certificate verification fails with return code 0, and the token request is never sent.
    EXPECT_TRUE(box.text.startsWith("Connection test failed. Return code: 0\n")) << box.text.toStdString();
    EXPECT_EQ(Requests("/XAPI/v2/CurrentUser"), 0u);
    EXPECT_EQ(box.text.indexOf("secret"), -1);
}

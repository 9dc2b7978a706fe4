/*
 * Tests the device status part of the log reader window against two fake HTTP devices on
 * localhost. The start parameters schedule one /devicestatus request to each device. The replies
 * enable the status buttons and colour the br button by its error code, and replies later than the
 * response timeout are dropped. Clicking a status button fetches the status again, shows the reply
 * as a tree and can save it as indented JSON. Dialogs are answered in queue order by boxes, which
 * also records every box shown.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeView>

#include <fstream>
#include <sstream>

#include "LogReaderTestSupport.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace LogReaderTest;

namespace {

// Exact style sheets, spacing included: red before any reply, green for error code 0, orange
// otherwise.
const QString kRed = "QPushButton{background-color: rgb(255, 0, 0);}";
const QString kGreen = "QPushButton{ background-color: rgb(0, 255, 0); }";
const QString kOrange = "QPushButton{background-color: rgb(255, 204, 0);}";

class DeviceStatus : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Created because the save dialog proposes its file under the sandbox home's Downloads
        // folder.
        std::filesystem::create_directories(settings.Home() + "/Downloads");
        kalxButton = window->findChild<QPushButton*>("pushButton_KALXstatus");
        brButton = window->findChild<QPushButton*>("pushButton_BRstatus");
    }
    void Start()
    {
        // Both clocks restart just before the start parameters, so each request's atMs is measured
        // from that call.
        kalx.RestartClock();
        br.RestartClock();
        window->SetStartParameters(QString(), kalx.Address(), br.Address());
    }
    // Waits until both devices were asked `count` times and answered, and the
    // window took the replies: the network thread hands them over later, and
    // each reply with a body turns its status button on.
    void WaitForAnswers(int count)
    {
        // The buttons are awaited as well as the counts. A device counts a reply as answered when
        // it writes it, before the window has read it.
        ASSERT_TRUE(WaitFor([&] {
            return kalx.Answered() >= count && br.Answered() >= count && kalxButton->isEnabled() &&
                   brButton->isEnabled();
        }));
    }
    std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    FakeDevice kalx;
    FakeDevice br;
    QPushButton* kalxButton = nullptr;
    QPushButton* brButton = nullptr;
};

TEST_F(DeviceStatus, StartAsksKalxThenBrAndShowsTheirAnswers)
{
    EXPECT_FALSE(kalxButton->isEnabled());
    EXPECT_EQ(brButton->styleSheet(), kRed);
    Start();
    EXPECT_EQ(window->findChild<QLineEdit*>("lineEdit_kalxip")->text(), kalx.Address());
    WaitForAnswers(1);
    ASSERT_EQ(kalx.Requests().size(), 1u);
    ASSERT_EQ(br.Requests().size(), 1u);
    EXPECT_EQ(kalx.Requests()[0].path, "/devicestatus");
    EXPECT_EQ(br.Requests()[0].path, "/devicestatus");
    // About 100 ms and 200 ms after the start parameters.
    EXPECT_GE(kalx.Requests()[0].atMs, 90);
    EXPECT_GE(br.Requests()[0].atMs, 180);  // a coarse timer may fire 5 % early
    EXPECT_LT(kalx.Requests()[0].atMs, br.Requests()[0].atMs);
    EXPECT_TRUE(kalxButton->isEnabled());
    EXPECT_TRUE(brButton->isEnabled());
    EXPECT_EQ(brButton->styleSheet(), kGreen);
    EXPECT_TRUE(boxes.Shown().empty());  // Update shows no reply
}

TEST_F(DeviceStatus, BrColourFollowsTheErrorCode)
{
    Start();
    WaitForAnswers(1);
    // Error code 0, as a number or as the string "0", gives green. Another code, no error-code
    // key, or a body that is not JSON gives orange.
    const struct {
        QByteArray body;
        QString style;
    } cases[] = {{"{\"error-code\":0}", kGreen},
                 {"{\"error-code\":\"0\"}", kGreen},
                 {"{\"error-code\":3}", kOrange},
                 {"{\"recording-state\":\"idle\"}", kOrange},
                 {"not json", kOrange}};
    int asked = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.constData());
        br.SetReply(c.body);
        QTest::mouseClick(window->findChild<QPushButton*>("pushButton_BRupd"), Qt::LeftButton);
        // The update click turns the br button off and red at once, before the new reply arrives.
        EXPECT_FALSE(brButton->isEnabled());
        EXPECT_EQ(brButton->styleSheet(), kRed);
        ++asked;
        ASSERT_TRUE(WaitFor([&] { return br.Answered() >= asked && brButton->isEnabled(); }));
        EXPECT_EQ(brButton->styleSheet(), c.style);
    }
}

TEST_F(DeviceStatus, LateRepliesAreAbortedAndLeaveTheButtonsOff)
{
    // Both replies are held back 2.5 s, longer than the window's response timeout.
    kalx.SetReply("{\"error-code\":0}", 2500);
    br.SetReply("{\"error-code\":0}", 2500);
    Start();
    ASSERT_TRUE(WaitFor([&] { return br.Requests().size() == 1; }));
    // The wait starts once br was asked. By the time the buttons are checked, both requests have
    // been pending longer than kResponseTimeoutMs.
    QTest::qWait(NotaviLogReader::kResponseTimeoutMs + 100);
    EXPECT_FALSE(kalxButton->isEnabled());
    EXPECT_FALSE(brButton->isEnabled());
    EXPECT_EQ(brButton->styleSheet(), kRed);
    // The devices answer after 2.5 s: nobody listens any more.
    QTest::qWait(600);
    EXPECT_FALSE(kalxButton->isEnabled());
    EXPECT_FALSE(brButton->isEnabled());
    EXPECT_EQ(brButton->styleSheet(), kRed);
}

TEST_F(DeviceStatus, EditingAnAddressTurnsItsStatusButtonOff)
{
    Start();
    WaitForAnswers(1);
    // One typed character disables only that device's button. Editing br's field also sets its
    // button back to red.
    QTest::keyClicks(window->findChild<QLineEdit*>("lineEdit_kalxip"), "1");
    EXPECT_FALSE(kalxButton->isEnabled());
    EXPECT_TRUE(brButton->isEnabled());
    QTest::keyClicks(window->findChild<QLineEdit*>("lineEdit_brip"), "1");
    EXPECT_FALSE(brButton->isEnabled());
    EXPECT_EQ(brButton->styleSheet(), kRed);

    // An empty field: Update sends nothing and the button stays as it is.
    window->findChild<QLineEdit*>("lineEdit_kalxip")->clear();
    window->onKALXupdate();
    QTest::qWait(100);
    EXPECT_EQ(kalx.Requests().size(), 1u);
}

TEST_F(DeviceStatus, GetStatusShowsTheReplyAndSavesItAsIndentedJson)
{
    const QByteArray reply = "{\"error-code\":0,\"recording-state\":{\"channels\":4}}";
    kalx.SetReply(reply);
    Start();
    WaitForAnswers(1);

    TempDir target;
    const std::string saved = target.file("status.json");
    QString proposed;
    int treeRows = -1;
    // Two answers are queued in order. The first goes to the reply tree, where accepting means
    // Save. The second goes to the file dialog, where the test notes the proposed path and picks
    // its own file.
    boxes.AnswerDialog([&](QDialog& dialog) {
        treeRows = dialog.findChild<QTreeView*>("treeView")->model()->rowCount();
        return int(QDialog::Accepted);  // Save
    });
    boxes.AnswerDialog([&](QDialog& dialog) {
        auto& files = static_cast<QFileDialog&>(dialog);
        EXPECT_EQ(files.windowTitle(), "Uložit json devicestatus");
        proposed = files.selectedFiles().value(0);
        files.selectFile(QString::fromStdString(saved));
        return int(QDialog::Accepted);
    });
    // One second back, so a timestamp in the proposed name, cut to whole seconds, still compares
    // at or after it.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QTest::mouseClick(kalxButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return boxes.Shown().size() >= 2; }));
    EXPECT_EQ(kalx.Requests().size(), 2u);
    // The reply's top level has two keys, error-code and recording-state, so the tree shows two
    // rows.
    EXPECT_EQ(treeRows, 2);
    EXPECT_TRUE(kalxButton->isEnabled());

    const QString downloads = QString::fromStdString(settings.Home() + "/Downloads/");
    ASSERT_TRUE(proposed.startsWith(downloads)) << proposed.toStdString();
    const QString name = proposed.mid(downloads.size());
    const QRegularExpressionMatch m =
        QRegularExpression("^KALX device status - (\\d{4}-\\d\\d-\\d\\d-\\d\\d-\\d\\d-\\d\\d)\\.json$").match(name);
    ASSERT_TRUE(m.hasMatch()) << name.toStdString();
    const QDateTime noted = QDateTime::fromString(m.captured(1), "yyyy-MM-dd-hh-mm-ss");
    EXPECT_GE(noted, before);
    EXPECT_LE(noted, QDateTime::currentDateTime());

    const std::string text = ReadFile(saved);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(text)), QJsonDocument::fromJson(reply));
    // Four-space indentation is checked on the raw text, because the parsed comparison above
    // ignores layout.
    EXPECT_NE(text.find("\n    \"error-code\": 0"), std::string::npos) << text;
    EXPECT_EQ(boxes.Unscripted(), 0);
}

TEST_F(DeviceStatus, SavingAReplyThatIsNoJsonFailsWithAMessageAndKeepsTheFile)
{
    br.SetReply("device busy");
    Start();
    WaitForAnswers(1);
    // A body that is not JSON makes the button orange. The button is still enabled, and its click
    // still shows the tree, empty here.
    EXPECT_EQ(brButton->styleSheet(), kOrange);

    TempDir target;
    const std::string saved = target.file("status.json");
    std::ofstream(saved) << "old";
    boxes.AnswerDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QTreeView*>("treeView")->model()->rowCount(), 0);
        return int(QDialog::Accepted);
    });
    boxes.AnswerDialog([&](QDialog& dialog) {
        EXPECT_TRUE(static_cast<QFileDialog&>(dialog).selectedFiles().value(0).contains("BR device status - "));
        static_cast<QFileDialog&>(dialog).selectFile(QString::fromStdString(saved));
        return int(QDialog::Accepted);
    });
    // A third answer, for the error box that follows the two dialogs when saving fails.
    boxes.Answer(QMessageBox::Ok);
    QTest::mouseClick(brButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return boxes.Shown().size() >= 3; }));
    const sRecordedBox error = boxes.Shown()[2];
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(error.title, "Problém při ukládání json souboru");
    EXPECT_EQ(error.text, "Při ukládání souboru došlo k chybě, soubor zřejmě nebyl uložen.");
    // The chosen file keeps its old content: the failed save leaves it as it was.
    EXPECT_EQ(ReadFile(saved), "old");

    // Closing the JSON window saves nothing.
    boxes.Clear();
    QTest::mouseClick(brButton, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return boxes.Shown().size() >= 1; }));
    QTest::qWait(50);
    // Closing the tree without accepting shows no file dialog. After the first box and a short
    // wait, the count stays at one.
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

}  // namespace

/*
 * Exercises the GUI test fixtures that the other tests lean on. A box responder answers message
 * boxes from a queue, or else with an answer that changes nothing. An engine object records the
 * parameter changes and messages the GUI side sends and can inject engine reports, which reach
 * modules when the GUI side is drained. Recorders stand between the code and program launches and
 * URL openings. A settings sandbox redirects home, documents, QSettings and the machine registry
 * into a temporary root that it removes on destruction. With KALX_NONINTERACTIVE set and no
 * responder, boxes, dialogs and wait notices are written to standard error instead of waiting.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <filesystem>

#include "GuiFixtures.h"
#include "StderrCapture.h"
#include "VTXEventTypes.h"
#include "VTXLauncher.h"
#include "VTXModule.h"
#include "VTXPlatformFolders.h"
#include "VTXPlatformRegistry.h"
#include "VTXSystemHelpers.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// The widget, the module and the reports share this one address, so the assertions compare a
// single string.
constexpr char kTrackAddress[] = "<dict><dict><key>Track</key></dict></dict>";

// A widget as the GUI issues build them: a button that sends a parameter
// change and, when the clerk confirms, a message.
class StopWidget : public QPushButton {
public:
    explicit StopWidget(boost::shared_ptr<IVTXController> controller) : m_controller(std::move(controller))
    {
        // Each click sends the parameter change before asking. Two clicks therefore give two
        // changes, while the message goes out only after a Yes.
        connect(this, &QPushButton::clicked, this, [this] {
            m_controller->SendParameterChange(sParameterChange(kTrackAddress, kGUIConnection, "Transport Control Widget", 3, 0.5));
            if (ShowModalBox(this, QMessageBox::Question, QStringLiteral("Notavi KALX"),
                             QStringLiteral("Stop the recording?"), QMessageBox::Yes | QMessageBox::No) ==
                QMessageBox::Yes) {
                m_controller->SendMessage(boost::make_shared<CVTXMessage>(kGUIConnection, "Transport Control Widget",
                                                                          "Temp_Dis_ST"));
            }
        });
    }

private:
    boost::shared_ptr<IVTXController> m_controller;
};

// A GUI-side module that notes what the engine reports.
class ListeningModule : public CVTXModule {
public:
    // Every callback is recorded as a line of text, so a test can compare both the content and the
    // order of what arrived.
    explicit ListeningModule(CGuiSide& gui) : CVTXModule(gui.Controller(), kTrackAddress, kGUIConnection) {}
    ~ListeningModule() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int OnParameterChange(const std::string& connection, int index, double value) override
    {
        heard.push_back(connection + " " + std::to_string(index) + " " + std::to_string(value));
        return 0;
    }
    void ProcessMessage(IVTXMessagePtr message) override
    {
        heard.push_back("message " + message->GetAddress() + " " + std::to_string(message->GetCommand()));
        // The message is recorded first and then handed to CVTXModule, so the base class still
        // handles it.
        CVTXModule::ProcessMessage(message);
    }
    void OnModuleUpdate(const std::string& address) override { heard.push_back("update " + address); }
    std::vector<std::string> heard;
};

}  // namespace

TEST(GuiFixtures, FakeEngineAndResponderTogether)
{
    CGuiSide gui;
    CFakeEngine engine(gui);
    CBoxResponder boxes;
    // Answers are used in order: the first box gets Yes and the second gets No.
    boxes.Answer(QMessageBox::Yes);
    boxes.Answer(QMessageBox::No);

    StopWidget widget(gui.Controller());
    QTest::mouseClick(&widget, Qt::LeftButton);
    QTest::mouseClick(&widget, Qt::LeftButton);

    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    for (const auto& box : shown) {
        EXPECT_EQ(box.kind, sBoxRequest::Kind::Box);
        EXPECT_EQ(box.icon, QMessageBox::Question);
        EXPECT_EQ(box.title, "Notavi KALX");
        EXPECT_EQ(box.text, "Stop the recording?");
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    }
    EXPECT_EQ(shown[0].answer, QMessageBox::Yes);
    EXPECT_EQ(shown[1].answer, QMessageBox::No);
    EXPECT_EQ(boxes.Unscripted(), 0);

    const auto parameters = engine.Parameters();
    ASSERT_EQ(parameters.size(), 2u);
    for (const auto& p : parameters) {
        EXPECT_EQ(p.address, kTrackAddress);
        EXPECT_EQ(p.index, 3);
        EXPECT_DOUBLE_EQ(p.value, 0.5);
        EXPECT_EQ(p.sender, "Transport Control Widget");
        EXPECT_EQ(p.connection, kGUIConnection);
    }
    // Only the confirmed click sent its message.
    const auto messages = engine.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].address, "Temp_Dis_ST");
    EXPECT_EQ(messages[0].sender, "Transport Control Widget");
    EXPECT_EQ(messages[0].connection, kGUIConnection);
    EXPECT_EQ(messages[0].command, CmdDefault);
    EXPECT_NE(messages[0].text.find("Temp_Dis_ST"), std::string::npos);
}

TEST(GuiFixtures, ScriptedReportsReachTheGuiSide)
{
    CGuiSide gui;
    CFakeEngine engine(gui);
    ListeningModule module(gui);
    // This drain clears traffic queued while the module was being set up, before any report is
    // scripted.
    gui.Drain();

    engine.ReportParameter(kTrackAddress, 1, 0.25);
    // Parameter reports are queued until Drain, while the config text and the module update below
    // arrive with no further drain.
    EXPECT_TRUE(module.heard.empty()) << "parameter reports wait for the drain";
    gui.Drain();
    engine.SendConfigText(kTrackAddress, "<dict />");
    engine.SendModuleUpdate("<dict><key>Preferences</key></dict>");

    EXPECT_EQ(module.heard, (std::vector<std::string>{std::string(kEngineConnection) + " 1 0.250000",
                                                      std::string("message ") + kTrackAddress + " 256",
                                                      "message Broadcast 128",
                                                      "update <dict><key>Preferences</key></dict>"}));
    // The engine's own reports are not taken for what the GUI sent; the GUI
    // module's announcement of its new record is.
    EXPECT_TRUE(engine.Parameters().empty());
    // The single message recorded is the module's ModuleUpdate, sent under its own module id.
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].eventID, EventID::ModuleUpdate);
    EXPECT_EQ(sent[0].connection, kGUIConnection);
    EXPECT_EQ(sent[0].sender, module.GetModuleID());
}

TEST(GuiFixtures, UnscriptedBoxesAndDialogsChangeNothing)
{
    CBoxResponder boxes;
    struct Case {
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton expected;
    } cases[] = {
        {QMessageBox::Ok, QMessageBox::Ok},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
        {QMessageBox::Retry | QMessageBox::Abort | QMessageBox::Ignore, QMessageBox::Abort},
        {QMessageBox::Save | QMessageBox::Discard, QMessageBox::Save},
        {QMessageBox::Apply, QMessageBox::Apply},
        {QMessageBox::NoButton, QMessageBox::NoButton},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnswerChangingNothing(c.buttons), c.expected) << int(c.buttons);
        EXPECT_EQ(ShowModalBox(nullptr, QMessageBox::Warning, "t", "x", c.buttons), c.expected) << int(c.buttons);
    }
    QDialog dialog;
    dialog.setWindowTitle("Properties");
    EXPECT_EQ(ExecDialog(dialog), QDialog::Rejected);
    // Only ShowModalBox and ExecDialog count as unscripted, giving eight boxes plus one dialog.
    // The direct AnswerChangingNothing calls add nothing.
    EXPECT_EQ(boxes.Unscripted(), int(std::size(cases)) + 1);

    // The core library's boxes arrive here as well.
    boxes.Clear();
    boxes.Answer(QMessageBox::Yes);
    // Core library boxes go through the same responder: this one shows as Critical with Yes and
    // No, and the scripted Yes returns 2.
    EXPECT_EQ(ShowMessageBox(nullptr, "Chyba", "Disk", 2, 1), 2);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.Shown()[0].title, "Chyba");
    EXPECT_EQ(boxes.Shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
}

// Without a responder and with KALX_NONINTERACTIVE=1 nobody is waited for.
TEST(GuiFixtures, NonInteractiveBoxesGoToStandardError)
{
    CSettingsSandbox settings;
    settings.SetEnv("KALX_NONINTERACTIVE", "1");
    StderrCapture err;
    EXPECT_EQ(ShowModalBox(nullptr, QMessageBox::Question, "Notavi KALX", "Save?",
                           QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel),
              QMessageBox::Cancel);
    QDialog dialog;
    dialog.setWindowTitle("Preferences");
    EXPECT_EQ(ExecDialog(dialog), QDialog::Rejected);
    {
        // The notice lives in its own scope so its line is written before Take reads standard
        // error.
        CVTXWaitNotice notice(nullptr, "Notavi KALX - Wait", "Deleting");
    }
    const std::string text = err.Take();
    // Each item is written as a tagged line: "[Question] title: text", "[Dialog] title" and
    // "[Wait] title: text".
    EXPECT_NE(text.find("[Question] Notavi KALX: Save?"), std::string::npos) << text;
    EXPECT_NE(text.find("[Dialog] Preferences"), std::string::npos) << text;
    EXPECT_NE(text.find("[Wait] Notavi KALX - Wait: Deleting"), std::string::npos) << text;
}

TEST(GuiFixtures, ProgramWithoutPersonExitsAtOnceWithNo)
{
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("KALX_NONINTERACTIVE", "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    // The probe runs in its own process on the offscreen platform. The 60 s limit catches a box
    // that waits for a person, and the process must end normally with "answer: No".
    probe.start(KALX_BOX_PROBE, QStringList());
    ASSERT_TRUE(probe.waitForFinished(60000)) << "a box waited for a person";
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    EXPECT_TRUE(err.contains(QString::fromUtf8("[Error] Nepodporovaný formát souboru: Aplikaci Notavi KALX se "
                                               "nepodařilo tento soubor otevřít...")))
        << err.toStdString();
    EXPECT_TRUE(err.contains("[Question] Notavi KALX: Do you really want to stop the recording?")) << err.toStdString();
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()), "answer: No\n");
}

TEST(GuiFixtures, LauncherAndOpenerRecord)
{
    CLauncherRecorder launcher;
    CUrlOpenerRecorder opener;
    const QString exporter = ProgramBesideSelf("NotaviExporter");
    EXPECT_EQ(exporter, QCoreApplication::applicationDirPath() + "/NotaviExporter");
    // Arguments are kept as separate argv entries, unchanged, including spaces and shell
    // characters.
    EXPECT_TRUE(StartProgram(exporter, {"burnOnly", "/a folder/with; $(signs)"}));
    launcher.SetResult(-1);
    EXPECT_FALSE(StartProgram(exporter, {}));
    // An empty program path fails without being recorded, so the Hasher run becomes the third
    // entry in starts.
    EXPECT_FALSE(StartProgram(QString(), {}));
    launcher.SetResult(3);
    EXPECT_EQ(RunProgramAndWait("/bin/Hasher", {"x"}), 3);
    const auto starts = launcher.Starts();
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[0].argv, (std::vector<std::string>{exporter.toStdString(), "burnOnly", "/a folder/with; $(signs)"}));
    EXPECT_FALSE(starts[0].wait);
    EXPECT_EQ(starts[2].argv, (std::vector<std::string>{"/bin/Hasher", "x"}));
    EXPECT_TRUE(starts[2].wait);

    EXPECT_TRUE(OpenUrl(QUrl::fromLocalFile("/opt/kalx/LGPL v 3.html")));
    opener.SetResult(false);
    // A failing open is still recorded, giving two entries.
    EXPECT_FALSE(OpenUrl(QUrl("https://example.invalid/")));
    ASSERT_EQ(opener.Opened().size(), 2u);
    EXPECT_EQ(opener.Opened()[0].toLocalFile(), "/opt/kalx/LGPL v 3.html");
}

TEST(GuiFixtures, RealLauncherReportsWhetherTheStartWorked)
{
    TempDir dir;
    // "$0" is the first argument after the -c script, here the output file. A missing program
    // makes StartProgram return false, and RunProgramAndWait returns the exit code, 4.
    EXPECT_TRUE(StartProgram("/bin/sh", {"-c", "echo started > \"$0\"", QString::fromStdString(dir.file("out"))}));
    EXPECT_FALSE(StartProgram(QString::fromStdString(dir.file("missing-program")), {}));
    EXPECT_EQ(RunProgramAndWait("/bin/sh", {"-c", "exit 4"}), 4);
}

TEST(GuiFixtures, SettingsLandInTheSandbox)
{
    std::string root;
    {
        CSettingsSandbox settings;
        root = settings.Root();
        EXPECT_EQ(Platform::HomeFolder(), settings.Home());
        EXPECT_EQ(Platform::DocumentsFolder(), settings.Documents());
        EXPECT_TRUE(std::filesystem::is_directory(settings.Documents()));
        {
            // The QSettings objects sit in an inner scope so their destructors write the files
            // before the existence checks. The user scope gives a .conf file and the INI system
            // scope gives a .ini file.
            QSettings user(QSettings::UserScope, "Veltrona", "Notavi KALX");
            user.setValue("LastOldLogsCheckDate", "2026-12-01");
            QSettings system(QSettings::IniFormat, QSettings::SystemScope, "Veltrona", "Notavi KALX");
            system.setValue("UserProfilesFolder", "%un%");
        }
        EXPECT_TRUE(std::filesystem::exists(settings.UserSettingsFolder() + "/Veltrona/Notavi KALX.conf"));
        EXPECT_TRUE(std::filesystem::exists(settings.SystemSettingsFolder() + "/Veltrona/Notavi KALX.ini"));

        settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nBeeyAPIToken=sandbox\n");
        const auto v = Platform::ReadRegistryStoreValue(Platform::RegistryRoot::LocalMachine,
                                                        u"Software\\Veltrona\\Notavi KALX", u"BeeyAPIToken");
        EXPECT_EQ(v.text, u"sandbox");
    }
    // Once the sandbox is destroyed, its root is removed and the home folder no longer lies under
    // it.
    EXPECT_FALSE(std::filesystem::exists(root));
    EXPECT_NE(Platform::HomeFolder().rfind(root, 0), 0u);
}

// The export progress dialog: phases, progress, cancel, log texts, the end
// of the process with its retry box and auto-close.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSettings>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "GuiFixtures.h"
#include "VTXBancoraExportDlg.h"
#include "VTXConfigAddress.h"
#include "ui_exportDialog.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Members are built in order: the sandbox first, then the GUI side and the engine bound to it, and
// the dialog last, so the dialog is destroyed first.
struct Rig {
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    CVTXBancoraExportDlg dialog{gui.Controller()};
};

// Returns the text edit's HTML as Qt rewrites it, which differs from the HTML put in; for example,
// colours come back in lower case.
std::string Html(const CVTXBancoraExportDlg& dlg)
{
    return dlg.Form()->textEditPhases->toHtml().toStdString();
}

}  // namespace

TEST(ExportDialog, PhaseLinesFollowTheirState)
{
    struct Case {
        bool started, finished, success;
        std::string html;
    };
    // Styling depends on `started`: a phase that is not started stays plain even when finished; a
    // started phase is bold; a finished one is green on success and red on failure.
    const std::vector<Case> cases = {
        {false, false, false, "Audio Rendering<br>"},
        {true, false, false, "<b>Audio Rendering</b><br>"},
        {true, true, true, "<b><font color=#00CC00>Audio Rendering</font></b><br>"},
        {true, true, false, "<b><font color=#AA0000>Audio Rendering</font></b><br>"},
        {false, true, true, "Audio Rendering<br>"},
    };
    for (const Case& c : cases) {
        ExportPhaseState phase;
        phase.started = c.started;
        phase.finished = c.finished;
        phase.success = c.success;
        std::string text = "Audio Rendering";
        CVTXBancoraExportDlg::FormatPhaseHtml(text, phase);
        EXPECT_EQ(text, c.html);
    }

    Rig rig;
    rig.dialog.SetExportPhases({{0, "Audio Rendering"}, {1, "Hashing Files"}});
    rig.dialog.OnExportPhaseStarted(0);
    // An id that is not in the phase list is accepted without effect on the listed phases.
    rig.dialog.OnExportPhaseStarted(7);
    rig.dialog.OnExportPhaseFinished(0, true, {});
    EXPECT_NE(Html(rig.dialog).find("Hashing Files"), std::string::npos);
    EXPECT_NE(Html(rig.dialog).find("#00cc00"), std::string::npos) << Html(rig.dialog);
    // An empty list keeps what the box shows.
    rig.dialog.SetExportPhases({});
    EXPECT_NE(Html(rig.dialog).find("Hashing Files"), std::string::npos);
}

TEST(ExportDialog, ProgressInPercent)
{
    struct Case {
        int frames;
        double divisor;
        int frame;
        QString shown;  // empty: nothing changes
    };
    // The percentage is frame / frames / divisor, rounded: 418 of 1000 gives 41.8, shown as "42
    // %", and 498 with divisor 2 gives 24.9, shown as "25 %". A divisor of 0 or below counts as 1,
    // and a frame of 0 or below or zero frames changes nothing.
    const std::vector<Case> cases = {
        {1000, 1.0, 418, "42 %"},  {1000, 2.0, 498, "25 %"}, {1000, 1.0, 998, "100 %"},
        {1000, 1.0, 999, "100 %"}, {1000, 1.0, 0, ""},       {1000, 1.0, -5, ""},
        {0, 1.0, 10, ""},          {1000, 0.0, 498, "50 %"}, {1000, -3.0, 498, "50 %"},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.dialog.SetProcessingMaxFrames(c.frames);
        rig.dialog.SetProgressDivisor(c.divisor);
        rig.dialog.SetProcessingCurrentFrame(c.frame);
        EXPECT_EQ(rig.dialog.Form()->labelPercents->text(), c.shown) << c.frame << " / " << c.frames;
    }
}

TEST(ExportDialog, CancelStopsTheRenderAndTheExporters)
{
    Rig rig;
    QSignalSpy cancelled(&rig.dialog, &CVTXBancoraExportDlg::exportCanceled);
    rig.dialog.show();
    QTest::mouseClick(rig.dialog.Form()->pushButtonCancel, Qt::LeftButton);
    // The cancel click sends four parameters through the engine, in this order: the offline
    // processor, then three effect modules, the last two with index 3 and value 1.0.
    const auto sent = rig.engine.Parameters();
    ASSERT_EQ(sent.size(), 4u);
    const std::vector<std::tuple<std::string, long long, double>> want = {
        {"<dict><key>Offline Processor</key></dict>", 0, 0.0},
        {MakeEffectModuleAddress(1, 0), 0, 0.0},
        {MakeEffectModuleAddress(2, 0), 3, 1.0},
        {MakeEffectModuleAddress(3, 0), 3, 1.0}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(sent[i].address, std::get<0>(want[i]));
        EXPECT_EQ(sent[i].index, std::get<1>(want[i]));
        EXPECT_EQ(sent[i].value, std::get<2>(want[i]));
        EXPECT_EQ(sent[i].sender, "Export Dialog");
        EXPECT_EQ(sent[i].connection, "GUI Connection");
    }
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(rig.dialog.Form()->textEditPhases->toPlainText(), "Export Process Cancelled!");
    EXPECT_NE(rig.dialog.Form()->textEditPhases->styleSheet().indexOf("red"), -1);
    EXPECT_FALSE(rig.dialog.Form()->pushButtonCancel->isVisible());
    EXPECT_TRUE(rig.dialog.Form()->pushButtonClose->isVisible());
    // After a cancel, ending the export shows "Cancelled!" and sets the bar back to 0.
    rig.dialog.SetEndExport();
    EXPECT_EQ(rig.dialog.Form()->labelPercents->text(), "Cancelled!");
    EXPECT_EQ(rig.dialog.Form()->progressBar->value(), 0);
}

TEST(ExportDialog, LogTextAndSummary)
{
    Rig rig;
    rig.dialog.SetExportPhases({{0, "Audio Rendering"}, {1, "Hashing Files"}, {2, "Transfering Rendering"},
                                {4, "Burning Execution"}});
    rig.dialog.OnExportPhaseStarted(0);
    rig.dialog.OnExportPhaseFinished(0, true, {});
    rig.dialog.OnExportPhaseFinished(1, false, {"disk gone"});
    rig.dialog.OnExportPhaseFinished(2, true, {});
    rig.dialog.OnExportPhaseFinished(4, false, {});
    // Each phase becomes "name: Success; " or "name: Fail: " followed by each of its messages and
    // a line end; a failure without messages leaves nothing after "Fail: ".
    EXPECT_EQ(rig.dialog.BuildPhasesLogText(),
              "Audio Rendering: Success; Hashing Files: Fail: disk gone\n; Transfering Rendering: Success; "
              "Burning Execution: Fail: ; ");
    EXPECT_EQ(rig.dialog.GetErrorLog(), rig.dialog.BuildPhasesLogText());
    // The summary covers only the transfer (2) and burn (4) phases, with OK or Fail; when no
    // transfer phase is listed, the text still begins with "; ".
    EXPECT_EQ(rig.dialog.BuildTransferBurnSummary(), "Transfering Rendering: OK; Burning Execution: Fail");

    Rig burnOnly;
    burnOnly.dialog.SetExportPhases({{3, "Creating ISO File"}, {4, "Burning Execution"}});
    burnOnly.dialog.OnExportPhaseFinished(4, true, {});
    EXPECT_EQ(burnOnly.dialog.BuildTransferBurnSummary(), "; Burning Execution: OK");
    // The error log holds what BuildPhasesLogText last built; this dialog never calls it, so the
    // log is empty.
    EXPECT_EQ(burnOnly.dialog.GetErrorLog(), "");
}

TEST(ExportDialog, AnUnfinishedPhaseFailsTheProcessAndRetryRestarts)
{
    Rig rig;
    rig.boxes.Answer(QMessageBox::Retry);
    rig.dialog.SetExportPhases({{0, "Audio Rendering"}, {1, "Hashing Files"}});
    rig.dialog.OnExportPhaseFinished(0, true, {});
    QSignalSpy finished(&rig.dialog, &CVTXBancoraExportDlg::exportProcessFinished);
    QSignalSpy restart(&rig.dialog, &CVTXBancoraExportDlg::restartTheExport);
    // Fills the error log, so the failure box can show the phase text.
    rig.dialog.BuildPhasesLogText();
    // The end id with success true still reports failure, because phase 1 never finished.
    rig.dialog.OnExportPhaseFinished(kExportProcessEndId, true, {});
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished[0][0].toBool());
    // The box is not shown right away; it comes later, and Retry emits restartTheExport.
    EXPECT_TRUE(rig.boxes.Shown().empty());
    ASSERT_TRUE(restart.wait(1000));
    ASSERT_EQ(rig.boxes.Shown().size(), 1u);
    EXPECT_EQ(rig.boxes.Shown()[0].icon, QMessageBox::Critical);
    EXPECT_NE(rig.boxes.Shown()[0].text.indexOf("Hashing Files: Fail"), -1);
}

TEST(ExportDialog, SuccessClosesAfterASecondAndTheChoiceIsKept)
{
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine(gui);
    {
        CVTXBancoraExportDlg dialog(gui.Controller());
        // Auto-close is on by default; after a success, closeTheApp comes about a second later,
        // not within the first 700 ms.
        EXPECT_TRUE(dialog.Form()->checkBoxAutoClose->isChecked());
        dialog.SetExportPhases({{0, "Audio Rendering"}});
        dialog.OnExportPhaseStarted(0);
        dialog.OnExportPhaseFinished(0, true, {});
        QSignalSpy finished(&dialog, &CVTXBancoraExportDlg::exportProcessFinished);
        QSignalSpy close(&dialog, &CVTXBancoraExportDlg::closeTheApp);
        QElapsedTimer ended;
        ended.start();
        dialog.OnExportPhaseFinished(kExportProcessEndId, true, {});
        ASSERT_EQ(finished.count(), 1);
        EXPECT_TRUE(finished[0][0].toBool());
        QTest::qWait(700);
        if (ended.elapsed() < 950)  // a stalled machine may have waited past the second
            EXPECT_EQ(close.count(), 0);
        EXPECT_TRUE(QTest::qWaitFor([&close] { return close.count() == 1; }, 10000));
        // Unchecking is stored in QSettings under "ExportDialogAutoClose" and read by the next
        // dialog.
        dialog.Form()->checkBoxAutoClose->setChecked(false);
    }
    EXPECT_FALSE(QSettings().value("ExportDialogAutoClose", true).toBool());
    CVTXBancoraExportDlg again(gui.Controller());
    EXPECT_FALSE(again.Form()->checkBoxAutoClose->isChecked());
}

TEST(ExportDialog, RevealOpensTheFolder)
{
    Rig rig;
    // The recorder keeps the URLs that would be opened instead of opening them.
    CUrlOpenerRecorder opened;
    rig.dialog.SetExportedFileName("/rec/Sal 1/Export");
    QTest::mouseClick(rig.dialog.Form()->pushButtonReveal, Qt::LeftButton);
    ASSERT_EQ(opened.Opened().size(), 1u);
    EXPECT_EQ(opened.Opened()[0], QUrl::fromLocalFile("/rec/Sal 1/Export"));
}

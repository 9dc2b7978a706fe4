// The preferences dialog with its pages on the GUI side of a fake engine:
// tabs, the driver and MIDI stopped while shown, OK and Cancel, the master
// settings, the start-up path without showing, and the kept position.

#include <QGroupBox>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "FakeDeviceNode.h"
#include "FakeHid.h"
#include "GuiFixtures.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXAudioPrefsDlg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXExportPrefsDlg.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXViewPrefsDlg.h"
#include "ui_GeneralPrefsDlg.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXUSBPrefsDlg.h"
#include "ui_HWNetworkPrefsDlg.h"
#include "ui_PrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// Each test builds its own dialog through Make. Members are built in declaration order, so the
// settings sandbox exists before the GUI side, the fake engine or any dialog reads QSettings. The
// engine is built on the GUI side it talks to.
class PrefsDlgTest : public testing::Test {
protected:
    PrefsDlgTest()
    {
        app->setDefaults();
        // The fake engine gets the defaulted application record before any dialog is built. A test
        // may change that record later, and the change shows through the shared pointer.
        engine.config = app;
    }
    void TearDown() override
    {
        // The dialog goes first, and then the wait blocks until every task on Qt's global thread
        // pool has ended. No pooled task then runs on while the fixture members are torn down.
        dialog.reset();
        QThreadPool::globalInstance()->waitForDone();
    }
    CVTXPrefsDlg& Make(bool initialize = true)
    {
        // A new dialog replaces any earlier one held in `dialog`, and the old one is destroyed
        // only once the new one is assigned.
        dialog = std::make_unique<CVTXPrefsDlg>(nullptr, Qt::WindowFlags(), gui.Controller(), kPreferencesAddress,
                                                kGUIConnection);
        // Passing false skips Initialize, which the position test relies on. Otherwise Initialize
        // must return 0, or the test records a failure but still goes on.
        if (initialize)
            EXPECT_EQ(dialog->Initialize(app->preferences), 0);
        return *dialog;
    }
    // The driver and MIDI events the GUI side sent, as "id (type, connection)".
    std::vector<std::string> InterfaceEvents() const
    {
        // Only the four driver and MIDI start and stop ids are kept, in send order. Each is
        // formatted like "DriverStop (AudioInterfaceEvent, GUI Connection)" so that whole
        // sequences compare as strings.
        std::vector<std::string> out;
        for (const auto& m : engine.Messages())
            if (m.eventID == EventID::DriverStop || m.eventID == EventID::DriverStart ||
                m.eventID == EventID::MIDIStop || m.eventID == EventID::MIDIStart)
                out.push_back(m.eventID + " (" + m.eventType + ", " + m.connection + ")");
        return out;
    }
    // Where in the sent messages the first one to `address` (with `eventID`, when given) is.
    long IndexOf(const std::string& address, const std::string& eventID = std::string()) const
    {
        // An empty eventID matches any event at that address. The result is the position in send
        // order, or -1 when nothing matches, so two results can be compared to check ordering.
        const auto sent = engine.Messages();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (sent[i].address == address && (eventID.empty() || sent[i].eventID == eventID))
                return static_cast<long>(i);
        return -1;
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
    std::unique_ptr<CVTXPrefsDlg> dialog;
};

// The expected tab order is fixed. Index 4 is only checked through its title, and the last tab
// only through its title.
TEST_F(PrefsDlgTest, BuildsThePagesAsTabsOfAFixedSizeModalDialog)
{
    auto& d = Make();
    QStringList titles;
    for (int i = 0; i < d.Form()->tabWidget->count(); ++i)
        titles << d.Form()->tabWidget->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Audio", "General", "Export and Transfer", "View", "Network", "USB",
                                   "Beey automatic transcription"}));
    // Equal minimum and maximum sizes are how a fixed size shows up.
    EXPECT_EQ(d.minimumSize(), d.maximumSize());
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(d.Form()->tabWidget->widget(0), d.audioPage);
    EXPECT_EQ(d.Form()->tabWidget->widget(1), static_cast<QWidget*>(d.generalPage));
    // The general page hides its import-directory group when it sits inside this dialog.
    EXPECT_TRUE(d.generalPage->Form()->groupBox_ImportDirectory->isHidden());
    EXPECT_EQ(d.Form()->tabWidget->widget(2), static_cast<QWidget*>(d.generalPage->ExportPage()));
    EXPECT_EQ(d.Form()->tabWidget->widget(3), static_cast<QWidget*>(d.generalPage->ViewPage()));
    // The general page's new-session group sits on the view page.
    EXPECT_TRUE(d.generalPage->ViewPage()->isAncestorOf(d.generalPage->Form()->groupBox_newSession));
    EXPECT_EQ(d.Form()->tabWidget->widget(5), d.usbPage);
    EXPECT_STREQ(d.metaObject()->className(), "CVTXPrefsDlg");
}

TEST_F(PrefsDlgTest, StopsDriverAndMidiWhileShownAndStartsWhatRanBefore)
{
    const std::vector<std::string> stops{"DriverStop (AudioInterfaceEvent, GUI Connection)",
                                         "MIDIStop (MIDIInterfaceEvent, GUI Connection)"};
    const std::string driverStart = "DriverStart (AudioInterfaceEvent, GUI Connection)";
    const std::string midiStart = "MIDIStart (MIDIInterfaceEvent, GUI Connection)";
    struct Case {
        const char* what;
        // The tribool lets the driver state be unknown as well as running or stopped. Only true
        // leads to a DriverStart after closing, while MIDI is restarted in every case, whether the
        // dialog closes with OK or Cancel.
        boost::logic::tribool running;
        bool ok;
        std::vector<std::string> afterClose;
    } const cases[] = {
        {"running, OK", true, true, {driverStart, midiStart}},
        {"running, Cancel", true, false, {driverStart, midiStart}},
        {"stopped, Cancel", false, false, {midiStart}},
        {"unknown, OK", boost::logic::indeterminate, true, {midiStart}},
    };
    auto& d = Make();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The running state is set before show, and both stops are sent on show whatever it holds.
        // Clearing the engine before and after show keeps the two checks apart.
        app->Preferences().ASIOHost().running = c.running;
        engine.Clear();
        d.show();
        EXPECT_EQ(InterfaceEvents(), stops);
        engine.Clear();
        if (c.ok)
            d.accept();
        else
            d.reject();
        EXPECT_EQ(InterfaceEvents(), c.afterClose);
        // The audio page's reset reaches the engine either way.
        EXPECT_GE(IndexOf(kASIOHostAddress, EventID::DriverReset), 0);
    }
}

TEST_F(PrefsDlgTest, OkRunsThePagesInOrderAndKeepsTheLinkPagesSwitches)
{
    auto& d = Make();
    // ApplyConfig runs first so that every page holds a record before its widgets are edited and
    // OK is pressed.
    d.ApplyConfig(app->preferences);
    auto& link = *d.networkPage->Form();
    d.networkPage->SetPopupsEnabledChecked(true);
    d.networkPage->SetResetMacrosChecked(true);
    link.groupBox_2->setChecked(true);
    link.checkBox_spaceWarning->setChecked(false);
    link.checkBox_certs->setChecked(true);
    link.spinBox->setValue(17);
    link.spinBox_2->setValue(4);
    // Clearing here makes the indexes below count only the messages sent by accept.
    engine.Clear();

    d.accept();
    const long audio = IndexOf(kASIOHostAddress, EventID::DriverReset);
    const long unit = IndexOf(kHWNetworkAddress);
    const long usb = IndexOf(kUSBAddress);
    EXPECT_GE(audio, 0);
    // The order is the audio page's DriverReset, then the unit link page's record, then the USB
    // page's record. Each must have a later index than the one before.
    EXPECT_GT(unit, audio);
    EXPECT_GT(usb, unit);
    const auto& m = *d.MasterRecord();
    // Comparing a tribool gives a tribool. bool() turns an indeterminate result into false, so an
    // unset value fails as well. The link page's groupBox_2, space and certificate boxes and its
    // two spin boxes land in backupCheckit, backupDiskCheck, backupCertCheck, backupDiskSpaceThr
    // and backupCertsMonths.
    EXPECT_TRUE(bool(m.connectionLostWarningsEnabled == true));
    EXPECT_TRUE(bool(m.resetMacrosOnFirstConnect == true));
    EXPECT_TRUE(bool(m.backupCheckit == true));
    EXPECT_TRUE(bool(m.backupDiskCheck == false));
    EXPECT_TRUE(bool(m.backupCertCheck == true));
    EXPECT_EQ(m.backupDiskSpaceThr, 17);
    EXPECT_EQ(m.backupCertsMonths, 4);

    // Cancel keeps nothing: no page sends its record.
    d.show();
    // show comes before Clear so that the stop events it sends are left out of what reject is
    // checked for.
    engine.Clear();
    d.reject();
    EXPECT_EQ(IndexOf(kUSBAddress), -1);
    EXPECT_EQ(IndexOf(kHWNetworkAddress), -1);
}

TEST_F(PrefsDlgTest, ApplyConfigTakesTheMasterSettingsFromTheEngine)
{
    auto& d = Make();
    CVTXBancoraStateCfg state;
    state.setDefaults();
    state.connectionLostWarningsEnabled = false;
    // The master settings reach the dialog only through the ApplicationState that
    // StoreBancoraState fills. They are stored again after each change because ApplyConfig reads
    // them from there.
    StoreBancoraState(state, app->Preferences().ApplicationState());
    d.ApplyConfig(app->preferences);
    EXPECT_FALSE(d.networkPage->IsPopupsEnabledChecked());

    state.connectionLostWarningsEnabled = true;
    state.backupCertsMonths = 9;
    state.playerPauseBackSec = 3;
    StoreBancoraState(state, app->Preferences().ApplicationState());
    d.ApplyConfig(app->preferences);
    EXPECT_TRUE(d.networkPage->IsPopupsEnabledChecked());
    EXPECT_EQ(d.networkPage->GetBackupCheckSettings().certMonths, 9);
    EXPECT_EQ(d.MasterRecord()->playerPauseBackSec, 3);
    // Applying the configuration never shows the dialog.
    EXPECT_FALSE(d.isVisible());

    // An empty state keeps what the record holds.
    app->Preferences().ApplicationState().state.clear();
    d.ApplyConfig(app->preferences);
    EXPECT_EQ(d.MasterRecord()->backupCertsMonths, 9);
}

TEST_F(PrefsDlgTest, StartUpStartsTheUnitLinkAndThePedalReaderWithoutShowing)
{
    FakeDeviceNode node;
    auto& link = app->Preferences().HWNetwork();
    link.serverEnabled = true;
    link.serverIPAddress = "127.0.0.1";
    // The link points at the fake node's local port, so a handshake there proves that ApplyConfig
    // started the link.
    link.serverPort = node.Port();
    app->Preferences().USB().enabled = true;

    auto& d = Make();
    auto hid = std::make_shared<FakeHid>();
    // The fake HID has to be in place before ApplyConfig, because that call starts the reader.
    d.usbPage->Reader().SetHidAccess(hid);
    d.ApplyConfig(app->preferences);
    EXPECT_TRUE(d.usbPage->Reader().IsRunning());
    // qWaitFor runs the event loop for up to 5000 ms until the node has counted at least one
    // handshake.
    EXPECT_TRUE(QTest::qWaitFor([&] { return node.Handshakes() > 0; }, 5000));
    EXPECT_FALSE(d.isVisible());
}

// The USB page sits in the tab widget's stack, as the dialog builds it: a pedal
// drives the transport only while the dialog is not shown.
TEST_F(PrefsDlgTest, PedalsDriveNothingWhileTheDialogShows)
{
    auto& d = Make();
    ASSERT_NE(d.usbPage->parentWidget(), static_cast<QWidget*>(&d)) << "the page is a tab, not the dialog's child";
    QSignalSpy forward(d.usbPage, SIGNAL(signal_forward(int)));
    // Action 1 with pressed 1 is the press that gives signal_forward when the dialog is hidden.
    const auto press = [&] { d.usbPage->OnUSBEvent(std::make_shared<USBEvent>(USBEvent{1, 1})); };
    press();
    EXPECT_EQ(forward.count(), 1);
    d.show();
    press();
    // Both while shown and with the USB tab current, the count stays at the 1 from before show. It
    // rises only after hide.
    EXPECT_EQ(forward.count(), 1);
    d.Form()->tabWidget->setCurrentWidget(d.usbPage);
    press();
    EXPECT_EQ(forward.count(), 1);
    d.hide();
    press();
    EXPECT_EQ(forward.count(), 2);
}

TEST_F(PrefsDlgTest, KeepsItsPositionAndReopensCentredWhenItWasOffScreen)
{
    // No Initialize is needed here: the dialog's position is stored under "PrefsDlg" when the
    // dialog is destroyed and read back when the next one is built.
    Make(false).move(12, 34);
    dialog.reset();
    EXPECT_EQ(QSettings().value("PrefsDlg").toPoint(), QPoint(12, 34));
    EXPECT_EQ(Make(false).pos(), QPoint(12, 34));

    // A stored point far outside any screen makes the dialog centre itself on its screen. For
    // example, a 400x300 dialog on a 1920x1080 screen at the origin has centres (959,539) and
    // (199,149), so it lands at (760,390).
    QSettings().setValue("PrefsDlg", QPoint(50000, 50000));
    auto& d = Make(false);
    const QRect area = d.screen()->geometry();
    EXPECT_EQ(d.pos(), area.center() - d.rect().center());
}

}  // namespace

// The USB page: pedal events to transport signals, the row labels per model,
// OK and Cancel with a connected (fake) pedal, and the key map switch.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "FakeHid.h"
#include "FxMappingHolder.h"
#include "GuiFixtures.h"
#include "TempDir.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "VTXFXkeyMappingCfg.h"
#include "VTXMessage.h"
#include "VTXNetworkCfg.h"
#include "VTXPrefsDlg.h"
#include "VTXUSBPrefsDlg.h"
#include "ui_USBPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using namespace std::chrono_literals;

namespace {

// These are the vendor and product ids the fake HID reports for the pedal these tests connect.
const FakeHid::Ids kOlympus{0x07B4, 0x0218};

// The function walks the record's supported list and casts each entry to a pedal record. It
// returns the first pedal whose vendor and product ids both match, or an empty pointer when none
// does or the entries are of another type.
boost::shared_ptr<CVTXUSBPedalCfg> FindPedal(const CVTXUSBCfg& record, FakeHid::Ids ids)
{
    for (const auto& entry : record.supported) {
        auto pedal = boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(entry);
        if (pedal && pedal->vendorId == ids.first && pedal->productId == ids.second)
            return pedal;
    }
    return {};
}

// The page is built as a child of a real preferences dialog, because whether that dialog is shown
// decides if pedal events turn into signals. The fake HID is declared after the page but is only
// used in the constructor body, once every member exists.
class USBPageTest : public testing::Test {
protected:
    USBPageTest()
    {
        app->setDefaults();
        engine.config = app;
        // The reader gets the fake HID and its two periods before any test starts it through
        // ApplyUSBConfig.
        page.Reader().SetHidAccess(hid);
        page.Reader().SetPeriods(20ms, 1ms);
        record->setDefaults();
    }
    // Lets the GUI thread take what the reader's thread handed over.
    void Settle() { QCoreApplication::processEvents(); }
    // ApplyUSBConfig with the record enabled starts the reader on the plugged fake device.
    // Detection happens off the GUI thread, so qWaitFor spins the event loop until the reader
    // reports the device and the page has shown the left combo. On a timeout it returns false, and
    // callers assert on that.
    bool ConnectOlympus()
    {
        hid->Plug(kOlympus);
        record->enabled = true;
        page.ApplyUSBConfig(record);
        return QTest::qWaitFor([&] {
            return page.Reader().CurrentDevice() == std::make_pair(0x07B4, 0x0218) &&
                   !ui.comboLeftPedal->isHidden();
        });
    }
    std::vector<int> Combos() const
    {
        // The order is left, right, middle, which are the rows for bits 4, 1 and 2.
        return {ui.comboLeftPedal->currentIndex(), ui.comboRightPedal->currentIndex(),
                ui.comboMiddlePedal->currentIndex()};
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
    CVTXPrefsDlg prefs{nullptr, Qt::WindowFlags(), gui.Controller(), kPreferencesAddress, kGUIConnection};
    CVTXUSBPrefsDlg page{&prefs, Qt::WindowFlags(), gui.Controller(), kUSBAddress, kGUIConnection};
    Ui::USBPrefsDlg& ui = *page.Form();
    std::shared_ptr<FakeHid> hid = std::make_shared<FakeHid>();
    boost::shared_ptr<CVTXUSBCfg> record = boost::make_shared<CVTXUSBCfg>();
};

TEST_F(USBPageTest, PedalEventsBecomeTransportSignalsWhileTheDialogIsClosed)
{
    QSignalSpy toggle(&page, SIGNAL(signal_playpause()));
    QSignalSpy hold(&page, SIGNAL(signal_playpause(int)));
    QSignalSpy forward(&page, SIGNAL(signal_forward(int)));
    QSignalSpy rewind(&page, SIGNAL(signal_rewind(int)));
    // Entries come out grouped by signal rather than in emission order, and the spies are emptied
    // on each call. One case's signals therefore never mix with the next case's.
    const auto all = [&] {
        std::vector<std::string> out;
        for (const auto& args : toggle)
            out.push_back("toggle");
        for (const auto& args : hold)
            out.push_back("hold " + std::to_string(args[0].toInt()));
        for (const auto& args : forward)
            out.push_back("forward " + std::to_string(args[0].toInt()));
        for (const auto& args : rewind)
            out.push_back("rewind " + std::to_string(args[0].toInt()));
        toggle.clear();
        hold.clear();
        forward.clear();
        rewind.clear();
        return out;
    };
    const auto pedal = [&](int action, int pressed) {
        page.OnUSBEvent(std::make_shared<USBEvent>(USBEvent{action, pressed}));
    };
    struct Case {
        bool playOnHold;
        int action;
        std::vector<std::string> signalsSeen;  // press, then release
    } const cases[] = {
        {true, 0, {"hold 1", "hold 0"}},  {false, 0, {"toggle"}},
        {true, 1, {"forward 1", "forward 0"}}, {false, 1, {"forward 1", "forward 0"}},
        {true, 2, {"rewind 1", "rewind 0"}},   {false, 2, {"rewind 1", "rewind 0"}},
        {true, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.playOnHold) + " action " + std::to_string(c.action));
        record->playModeHold = c.playOnHold;
        // The record is applied again in each case, because playModeHold only takes effect through
        // ApplyUSBConfig.
        page.ApplyUSBConfig(record);
        pedal(c.action, 1);
        pedal(c.action, 0);
        EXPECT_EQ(all(), c.signalsSeen);
    }

    prefs.show();
    pedal(1, 1);
    pedal(0, 1);
    // While the parent dialog is shown, neither a forward press nor a play press emits anything,
    // and nothing is held back for later.
    EXPECT_TRUE(all().empty());
    prefs.hide();
    pedal(1, 1);
    EXPECT_EQ(all(), std::vector<std::string>{"forward 1"});
}

TEST_F(USBPageTest, RowsAreLabelledForTheConnectedModel)
{
    struct Case {
        int vendorId, productId;
        const char* left;  // bit 4, bit 1, bit 2 from top to bottom
        const char* right;
        const char* middle;
    } const cases[] = {
        {0x0911, 0x091A, "Left pedal", "Right pedal", "Middle pedal"},
        {0x0911, 0x1844, "Left pedal", "Right pedal", "Middle pedal"},
        {0x0911, 0x184C, "Middle pedal", "Left pedal", "Right pedal"},
        {0x07B4, 0x0218, "Middle pedal", "Left pedal", "Right pedal"},
        {0x07B4, 0x025F, "Left pedal", "Right pedal", "Middle pedal"},
        {0x05F3, 0x00FF, "Right pedal", "Left pedal", "Middle pedal"},
    };
    for (const auto& c : cases) {
        page.OnDeviceChanged(c.vendorId, c.productId);
        EXPECT_EQ(ui.labelLeftPedal->text(), c.left);
        EXPECT_EQ(ui.labelRightPedal->text(), c.right);
        EXPECT_EQ(ui.labelMiddlePedal->text(), c.middle);
        // For every known model all three rows are shown and the search loader stays hidden.
        EXPECT_FALSE(ui.comboMiddlePedal->isHidden());
        EXPECT_TRUE(ui.loader->isHidden());
    }
    // Unknown while stopped: rows hidden, the loader as it was; while searching: the loader.
    page.OnDeviceChanged(0x1234, 0x0001);
    EXPECT_TRUE(ui.labelLeftPedal->isHidden());
    EXPECT_TRUE(ui.comboRightPedal->isHidden());
    EXPECT_TRUE(ui.loader->isHidden());
    // Enabling the record starts the reader searching, and the loader then appears while the rows
    // stay hidden.
    record->enabled = true;
    page.ApplyUSBConfig(record);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ui.loader->isHidden(); }));
    EXPECT_TRUE(ui.labelLeftPedal->isHidden());
}

TEST_F(USBPageTest, OkSendsTheConnectedPedalsMappingAndCancelRestoresIt)
{
    ASSERT_TRUE(ConnectOlympus());
    // Olympus: bit 4 play/pause, bit 1 rewind, bit 2 forward.
    EXPECT_EQ(Combos(), (std::vector<int>{0, 2, 1}));
    // The mapping runs from bit to combo index. Left (bit 4) goes to index 3, while right (bit 1)
    // stays 2 and middle (bit 2) stays 1, which gives {1:2, 2:1, 4:3}. The reader takes this at
    // once, before OK.
    ui.comboLeftPedal->setCurrentIndex(3);
    EXPECT_EQ(page.Reader().GetMapping(), (std::map<int, int>{{1, 2}, {2, 1}, {4, 3}}));
    // checkBox_2 lands in playModeHold, spinBox in the master record's playerStartOffsetSec, and
    // the drag-and-drop box in the user setting "AvoidDndConfirmDialog".
    ui.checkBox_2->setChecked(true);
    ui.spinBox->setValue(12);
    ui.checkBox_avoidAskingDnD->setChecked(true);
    engine.Clear();

    page.accept();
    const auto sent = engine.Messages();
    // OK sends exactly one update to the USB address. Its config is a copy holding the edited
    // mapping.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].address, kUSBAddress);
    EXPECT_EQ(sent[0].command, CmdUpdate);
    const auto* message = dynamic_cast<const CVTXConfigMessage*>(sent[0].message.get());
    ASSERT_NE(message, nullptr);
    const auto usb = boost::dynamic_pointer_cast<CVTXUSBCfg>(message->GetConfig());
    ASSERT_TRUE(usb);
    const auto olympus = FindPedal(*usb, kOlympus);
    ASSERT_TRUE(olympus);
    EXPECT_EQ(olympus->mapping, (std::map<VTXLong, VTXLong>{{1, 2}, {2, 1}, {4, 3}}));
    EXPECT_TRUE(bool(usb->playModeHold == true));
    EXPECT_EQ(prefs.MasterRecord()->playerStartOffsetSec, 12);
    EXPECT_TRUE(QSettings().value("AvoidDndConfirmDialog").toBool());
    // Other pedals and the record given at the start keep theirs.
    EXPECT_EQ(FindPedal(*record, kOlympus)->mapping, (std::map<VTXLong, VTXLong>{{1, 2}, {2, 1}, {4, 0}}));

    // An edit dropped with Cancel: mapping and lists back to the record in force.
    ui.comboRightPedal->setCurrentIndex(0);
    // Unchecking checkBox stops the reader at once. Cancel starts it again.
    ui.checkBox->setChecked(false);
    EXPECT_FALSE(page.Reader().IsRunning());
    page.forceReject();
    EXPECT_TRUE(page.Reader().IsRunning());
    // Cancel goes back to the record accepted by OK, so the mapping and combos match the accepted
    // {3,2,1} and not the defaults from before the edit.
    EXPECT_EQ(page.Reader().GetMapping(), (std::map<int, int>{{1, 2}, {2, 1}, {4, 3}}));
    EXPECT_EQ(Combos(), (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(ui.checkBox->isChecked());
}

TEST_F(USBPageTest, APedalPressReachesAReceiverOnTheGuiThread)
{
    std::vector<int> rewinds;
    QObject receiver;
    QObject::connect(&page, &CVTXUSBPrefsDlg::signal_rewind, &receiver, [&](int v) { rewinds.push_back(v); });
    ASSERT_TRUE(ConnectOlympus());
    // With the accepted default mapping, the report ending in 0x01 gives rewind 1 and the
    // following all-zero report gives rewind 0. qWaitFor spins the event loop so the receiver gets
    // both.
    hid->Queue(kOlympus, {0, 0, 0x01});
    hid->Queue(kOlympus, {0, 0, 0x00});
    ASSERT_TRUE(QTest::qWaitFor([&] { return rewinds.size() >= 2; }));
    EXPECT_EQ(rewinds, (std::vector<int>{1, 0}));
}

TEST_F(USBPageTest, NoPedalEverConnectedLeavesEveryMappingAlone)
{
    record->enabled = false;
    page.ApplyUSBConfig(record);
    engine.Clear();
    // OK still sends a record even when no pedal ever connected. Each pedal's mapping must match
    // the given record entry by entry, in the same order.
    page.accept();
    const auto sent = engine.Messages();
    ASSERT_EQ(sent.size(), 1u);
    const auto usb = boost::dynamic_pointer_cast<CVTXUSBCfg>(
        dynamic_cast<const CVTXConfigMessage*>(sent[0].message.get())->GetConfig());
    ASSERT_TRUE(usb);
    ASSERT_EQ(usb->supported.size(), record->supported.size());
    for (std::size_t i = 0; i < usb->supported.size(); ++i)
        EXPECT_EQ(boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(usb->supported[i])->mapping,
                  boost::dynamic_pointer_cast<CVTXUSBPedalCfg>(record->supported[i])->mapping);
}

TEST_F(USBPageTest, KeyMapStatusAndAFolderThatCannotTakeTheMap)
{
    TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    CVTXFXkeyMappingCfg mapping;
    mapping.setDefaults();
    // A default map saved as FxMapping.plist lets the holder load it, so the page shows a green OK
    // status with the switch on.
    ASSERT_EQ(mapping.getDictionary()->SaveToFile(dir.path() + "/FxMapping.plist"), 0);
    FxMappingHolder holder;
    ASSERT_TRUE(holder.Load(folder));
    page.SetFXKeyMapping(&holder);
    page.ApplyUSBConfig(record);
    EXPECT_EQ(ui.label_status->text(), "Staus: OK");
    EXPECT_TRUE(ui.label_status->styleSheet().contains("green"));
    EXPECT_TRUE(ui.checkBox_FxMapping->isChecked());

    // Switched off on disk and back on.
    ui.checkBox_FxMapping->setChecked(false);
    EXPECT_TRUE(QFile::exists(folder + "/FxMapping.plist.disabled"));
    EXPECT_TRUE(ui.label_status->text().isEmpty());
    // Cancel puts the switch back as it stood.
    page.forceReject();
    EXPECT_TRUE(QFile::exists(folder + "/FxMapping.plist"));
    EXPECT_TRUE(holder.IsEnabled());

    // A map file that cannot be read.
    QFile broken(folder + "/FxMapping.plist");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is cut off inside its dictionary, so Load fails. The page then reports an invalid
    // map in red.
    broken.write("<plist><dict><key>Description</key>");
    broken.close();
    FxMappingHolder unreadable;
    EXPECT_FALSE(unreadable.Load(folder));
    page.SetFXKeyMapping(&unreadable);
    page.ApplyUSBConfig(record);
    EXPECT_EQ(ui.label_status->text(), "Staus: Invalid Map");
    EXPECT_TRUE(ui.label_status->styleSheet().contains("red"));

    // A folder that is a file: the map cannot be switched on.
    const QString notAFolder = folder + "/plain-file";
    QFile file(notAFolder);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FxMappingHolder blocked;
    // The folder path is a plain file, so turning the map on cannot write there. Exactly one
    // critical box names the path, and the check box is left checked.
    blocked.Load(notAFolder);
    page.SetFXKeyMapping(&blocked);
    page.ApplyUSBConfig(record);
    CBoxResponder boxes;
    ui.checkBox_FxMapping->setChecked(true);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].icon, QMessageBox::Critical);
    EXPECT_EQ(shown[0].title, "Can not write or modify key map file!");
    EXPECT_EQ(shown[0].text, "Can not write or modify key map file!\n"
                             "Please check users privileges to write files in this folder:\n" +
                                 notAFolder);
    EXPECT_TRUE(ui.checkBox_FxMapping->isChecked());
}

}  // namespace

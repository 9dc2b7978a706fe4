/*
 * Checks the channel strip CVTXBancoraTrackControlWdg and its edit dialog CVTXBancoraTrackEditDlg
 * between a GUI-side controller and a fake engine. Session fills the application defaults and
 * replaces chains 0, 1 and 4 of the current program, then drains the engine queues so both sides
 * hold that configuration. Strip adds a strip of a given kind and channel, optionally opens the
 * session, and clears the engine's record so each test counts only what it causes. Sent and
 * ChainUpdates turn the recorded parameter changes and configuration messages into values that
 * compare directly. They also expect each one to come over the GUI connection under a fixed sender
 * name.
 */
#include <gtest/gtest.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "ControlEvents.h"
#include "GuiFixtures.h"
#include "TempDir.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXBancoraTrackEditDlg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXModule.h"
#include "VTXProgramCfg.h"
#include "VTXSlider.h"
#include "WaveformWidget.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// 0 dB as a normalized fader value. The cases show 0 maps to -60 dB and 54/78 to -6 dB, so the
// range spans 78 dB and 0 dB sits at 60/78.
constexpr double kZeroDb = 60.0 / 78.0;
// Kind 1 and kind 4 strips send their switches to this address; the kind 2 strip reads its routing
// from kGroupMixer.
const std::string kMixer = MakeEffectModuleAddress(1, 2);
const std::string kGroupMixer = MakeEffectModuleAddress(2, 1);

// Builds an opaque colour config from hue, saturation and brightness, each as a fraction. The
// strip shows it as QColor::fromHsvF of the same three numbers.
boost::shared_ptr<CVTXColorCfg> Colour(double h, double s, double v)
{
    auto c = boost::make_shared<CVTXColorCfg>();
    c->hue = h;
    c->saturation = s;
    c->brightness = v;
    c->alpha = 1.0;
    return c;
}

// A plug-in slot on the engine side answering fixed parameter values.
class Slot : public CVTXModule {
public:
    Slot(boost::shared_ptr<IVTXController> c, const std::string& name, std::map<int, double> values)
        : CVTXModule(std::move(c), name, kEngineConnection), m_values(std::move(values))
    {
    }
    ~Slot() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    // Returns 1 and leaves value untouched for an index not in the map; otherwise it writes the
    // value and returns 0. The map is all the slot answers.
    int GetParameter(int index, double* value) override
    {
        auto it = m_values.find(index);
        if (it == m_values.end())
            return 1;
        *value = it->second;
        return 0;
    }

private:
    std::map<int, double> m_values;
};

// Both sides, with a session program of four input channels, the routing of
// eight inputs (chain 0) and a master chain 4.
struct Session {
    Session()
    {
        app->setDefaults();
        engine.config = app;
        // The default program's chain list is edited in place, so chains not replaced here keep
        // their defaults.
        auto program = boost::dynamic_pointer_cast<CVTXProgramCfg>(app->Preferences().currentProgram);
        auto& chains = boost::dynamic_pointer_cast<CVTXChainsCfg>(program->chainConfigs)->chains;
        auto routing = boost::make_shared<CVTXChainCfg>();
        // Channel 2 is routed to input 0. Its edit dialog therefore shows input "1", and
        // re-routing it to "3" sends the list back as 0..7.
        routing->inputChannelsSetup = {0, 1, 0, 3, 4, 5, 6, 7};
        chains[0] = routing;
        auto inputs = boost::make_shared<CVTXChainCfg>();
        inputs->channelNames = {"Soudce", "Zapisovatel", "Svedek", "Obhajce"};
        for (double h : {0.0, 0.25, 0.5, 0.75})
            inputs->channelColors.push_back(Colour(h, 0.5, 0.8));
        inputs->inputChannelsSetup = {0, 1, 2, 3};
        chains[1] = inputs;
        auto master = boost::make_shared<CVTXChainCfg>();
        master->channelNames = {"Master"};
        master->channelColors.push_back(Colour(0.1, 0.2, 0.3));
        // Four output levels of 0.5 read back as a master gain of 20·log10(0.5), about -6.02 dB,
        // shown as "-6.0 dB".
        master->outputLevels = {0.5f, 0.5f, 0.5f, 0.5f};
        chains[4] = master;
        // Drains the queues so the configuration above reaches both sides before any strip or
        // dialog is built.
        engine.Controller()->ProcessQueues();
    }
    // The configuration messages the GUI sent, as (address, chain record).
    std::vector<std::pair<std::string, boost::shared_ptr<CVTXChainCfg>>> ChainUpdates()
    {
        std::vector<std::pair<std::string, boost::shared_ptr<CVTXChainCfg>>> out;
        for (const auto& m : engine.Messages()) {
            EXPECT_EQ(m.command, CmdUpdate);
            EXPECT_EQ(m.sender, "Track Edit Dialog");
            EXPECT_EQ(m.connection, kGUIConnection);
            // A payload that is not a chain config yields a null record instead of being dropped,
            // so the update count stays exact.
            auto config = boost::dynamic_pointer_cast<CVTXConfigMessage>(m.message);
            out.emplace_back(m.address, config ? boost::dynamic_pointer_cast<CVTXChainCfg>(config->GetConfig())
                                               : nullptr);
        }
        return out;
    }

    CSettingsSandbox settings;
    CGuiSide gui;
    // Declared after gui, from which it is constructed; members are built in declaration order.
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    // Filled by setDefaults() in the constructor and then handed to the engine as its
    // configuration.
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
};

struct Strip : Session {
    // The engine record is cleared after any SessionOpen, so tests count only what they themselves
    // cause.
    explicit Strip(int kind, int channel = 0, bool open = true) : strip(gui.Controller(), channel, kind)
    {
        if (open)
            strip.SessionOpen(true);
        engine.Clear();
    }
    // Found by object name, so it returns null if no child has that name.
    CVTXSlider* fader() { return strip.findChild<CVTXSlider*>("levelSlider"); }
    WaveformWidget* waveform() { return strip.findChild<WaveformWidget*>(); }
    template <class T = QPushButton>
    T* child(const char* name)
    {
        return strip.findChild<T*>(name);
    }
    // "address index value" per parameter change sent.
    std::vector<std::string> Sent()
    {
        std::vector<std::string> out;
        for (const auto& p : engine.Parameters()) {
            EXPECT_EQ(p.sender, "Track Control Widget");
            EXPECT_EQ(p.connection, kGUIConnection);
            out.push_back(p.address + " " + std::to_string(p.index) + " " + std::to_string(p.value));
        }
        return out;
    }
    CVTXBancoraTrackControlWdg strip;
};

std::string Param(const std::string& address, int index, double value)
{
    return address + " " + std::to_string(index) + " " + std::to_string(value);
}

}  // namespace

TEST(TrackControlWdg, ControlsKeptPerKind)
{
    struct Case {
        int kind;
        bool lamp, waveform, solo, automix, routing, edit;
    };
    // Kind 1 has the lamp, waveform, solo and edit button; kind 2 only the routing box; kind 4
    // automix and edit.
    const Case cases[] = {
        {1, true, true, true, false, false, true},
        {2, false, false, false, false, true, false},
        {4, false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        Strip s(c.kind);
        EXPECT_EQ(s.strip.objectName(), "trackControlWidget");
        EXPECT_EQ(s.child("alertSvg") != nullptr, c.lamp) << c.kind;
        EXPECT_EQ(s.waveform() != nullptr, c.waveform) << c.kind;
        EXPECT_EQ(s.child("soloSvg") != nullptr, c.solo) << c.kind;
        EXPECT_EQ(s.child("amButton") != nullptr, c.automix) << c.kind;
        EXPECT_EQ(s.child<QComboBox>("routingBox") != nullptr, c.routing) << c.kind;
        EXPECT_EQ(s.child("editSvg") != nullptr, c.edit) << c.kind;
        // These four may exist, but on every kind they must be hidden.
        for (const char* hidden : {"muteSvg", "muteButton", "editButton", "soloButton"})
            if (QWidget* w = s.strip.findChild<QWidget*>(hidden))
                EXPECT_TRUE(w->isHidden()) << hidden;
        // Every kind has the same fader setup: a 0 dB default, a 23 px handle and a value label of
        // up to nine characters.
        EXPECT_EQ(s.fader()->defaultNormalizedValue(), kZeroDb);
        EXPECT_EQ(s.fader()->handleRect().height(), 23);
        EXPECT_EQ(s.fader()->maxValueTooltipChars(), 9);
    }
    Strip group(2);
    auto* routing = group.child<QComboBox>("routingBox");
    ASSERT_EQ(routing->count(), 4);
    EXPECT_EQ(routing->itemText(0), "S1");
    EXPECT_EQ(routing->itemText(3), "S4");
}

TEST(TrackControlWdg, FaderSendsTheLevel)
{
    const std::string chain4 = MakeChainConfigAddress(4);
    struct Case {
        int kind;
        double value;
        std::vector<std::string> sent;
        const char* text;
        int masterLevel;  // MasterLevelValueChanged emitted
    };
    // Kind 1 on channel 3 sends the normalized value itself at index 3 of kMixer. Kind 4 sends
    // linear gain to indices 51 to 54 of chain 4: 0 dB gives 1.0 and 54/78 (-6 dB) gives 0.501187.
    // Kind 2 sends nothing but still shows and reports the gain.
    const Case cases[] = {
        {1, kZeroDb, {Param(kMixer, 3, kZeroDb)}, "0.0 dB", 0},
        {1, 0.0, {Param(kMixer, 3, 0.0)}, "-60.0 dB", 0},
        {4, kZeroDb, {Param(chain4, 51, 1.0), Param(chain4, 52, 1.0), Param(chain4, 53, 1.0), Param(chain4, 54, 1.0)},
         "0.0 dB", 1},
        {4, 54.0 / 78.0, {Param(chain4, 51, 0.501187), Param(chain4, 52, 0.501187), Param(chain4, 53, 0.501187),
                          Param(chain4, 54, 0.501187)}, "-6.0 dB", 1},
        {2, kZeroDb, {}, "0.0 dB", 0},
    };
    for (const Case& c : cases) {
        Strip s(c.kind, 3);
        QSignalSpy gain(&s.strip, &CVTXBancoraTrackControlWdg::MasterGainSet);
        QSignalSpy level(&s.strip, &CVTXBancoraTrackControlWdg::MasterLevelValueChanged);
        // The signal is emitted directly, so the strip's handler runs without any mouse input.
        emit s.fader()->normalizedValueChanged(c.value);
        EXPECT_EQ(s.Sent(), c.sent) << c.kind << " " << c.text;
        ASSERT_EQ(gain.count(), 1);
        EXPECT_EQ(gain.last().at(0).toString(), c.text);
        EXPECT_EQ(s.fader()->valueTooltipText(), c.text);
        // One dB text feeds MasterGainSet, the value label and the tooltip, which adds a prefix.
        EXPECT_EQ(s.fader()->toolTip(), QString("Adjust Channel Volume: ") + c.text);
        ASSERT_EQ(level.count(), c.masterLevel);
        if (c.masterLevel)
            EXPECT_EQ(level.last().at(0).toDouble(), c.value);
    }
    // The master's gain is exactly 1 at 0 dB.
    Strip master(4);
    emit master.fader()->normalizedValueChanged(kZeroDb);
    ASSERT_FALSE(master.engine.Parameters().empty());
    // At kZeroDb the gain is exactly 1.0, not merely close to it.
    EXPECT_EQ(master.engine.Parameters()[0].value, 1.0);
}

TEST(TrackControlWdg, SoloAndAutomixSwitches)
{
    Strip input(1, 2);
    QTest::mouseClick(input.child("soloSvg"), Qt::LeftButton);
    QTest::mouseClick(input.child("soloSvg"), Qt::LeftButton);
    // Solo for channel 2 is index 10, and channel 1 reads its solo at 9, so the index is the
    // channel plus 8. Two clicks send on and then off.
    EXPECT_EQ(input.Sent(), std::vector<std::string>({Param(kMixer, 10, 1.0), Param(kMixer, 10, 0.0)}));
    input.strip.SetSoloValue(1.0);
    EXPECT_TRUE(input.child("soloSvg")->isChecked());

    Strip master(4);
    QTest::mouseClick(master.child("amButton"), Qt::LeftButton);
    EXPECT_EQ(master.Sent(), std::vector<std::string>({Param(kMixer, 24, 1.0)}));
    // 0.4 leaves automix unchecked, while TakesItsStateFromTheEngine shows that 0.7 checks it.
    master.strip.SetAutomixValue(0.4);
    EXPECT_FALSE(master.child("amButton")->isChecked());

    Strip group(2);
    // 0.5 selects S2, the second of the four entries, at index 1. A kind 1 strip has no routing
    // box and reports -1.
    group.strip.SetRoutingValue(0.5);
    EXPECT_EQ(group.child<QComboBox>("routingBox")->currentText(), "S2");
    EXPECT_EQ(group.strip.GetRoutingIndex(), 1);
    EXPECT_EQ(input.strip.GetRoutingIndex(), -1);
}

TEST(TrackControlWdg, ClosedSessionOnlyReportsIt)
{
    for (int kind : {1, 2, 4}) {
        Strip s(kind, 0, false);
        QSignalSpy noSession(&s.strip, &CVTXBancoraTrackControlWdg::NoSessionOpen);
        QSignalSpy gain(&s.strip, &CVTXBancoraTrackControlWdg::MasterGainSet);
        s.strip.SendLevelParameter(0.5);
        s.strip.SendSoloParameter(true);
        s.strip.SendAutomixParameter(true);
        // Five calls, each emitting NoSessionOpen once, with no gain signal, no parameter and no
        // dialog.
        s.strip.ProcessValueChange(2);
        s.strip.ShowTrackEditDialog();
        EXPECT_EQ(noSession.count(), 5) << kind;
        EXPECT_EQ(gain.count(), 0);
        EXPECT_TRUE(s.engine.Parameters().empty());
        EXPECT_TRUE(s.boxes.Shown().empty()) << "no dialog";
    }
    // Closing puts the fader back and puts out the lamp.
    Strip s(1);
    s.fader()->setNormalizedValue(0.2);
    s.strip.SetNoSignalIndicator(true);
    // Besides resetting the fader and the lamp, closing turns on disableValueChange, so a press
    // then restores the default instead of moving the fader.
    s.strip.SessionOpen(false);
    EXPECT_EQ(s.fader()->normalizedValue(), kZeroDb);
    EXPECT_FALSE(s.child("alertSvg")->isChecked());
    EXPECT_FALSE(s.child("alertSvg")->isEnabled());
    EXPECT_TRUE(s.fader()->disableValueChange());
}

TEST(TrackControlWdg, MetersShowTheLevel)
{
    Strip s(1);
    s.strip.SetInputMeterLevel(1.0);
    // Without EnableMeteringRec, input levels do not reach the column.
    EXPECT_EQ(s.waveform()->writePosition, 0) << "not metering";
    s.strip.EnableMeteringRec(2);
    s.strip.SetInputMeterLevel(1.0);
    // Input level 1.0 reads as about +3 dB and writes 254 into the first column sample.
    EXPECT_EQ(s.waveform()->toolTip(), "3.0 dB");  // +2.98 dB
    EXPECT_EQ(s.waveform()->currentStrip[0], 254);
    // Only every eighth level reaches the column.
    for (int i = 0; i < 7; ++i)
        s.strip.SetInputMeterLevel(0.0);
    // After the first level and seven more, one sample has been written. One more level makes two,
    // and that sample carries the last level, 0.
    EXPECT_EQ(s.waveform()->writePosition, 1);
    s.strip.SetInputMeterLevel(0.0);
    EXPECT_EQ(s.waveform()->writePosition, 2);
    EXPECT_EQ(s.waveform()->toolTip(), "0.0 dB");
    EXPECT_EQ(s.waveform()->currentStrip[1], 0);

    // The fader's meter, held to 0..1.
    Strip master(4);
    QSignalSpy meter(&master.strip, &CVTXBancoraTrackControlWdg::MasterLevelMeterValueChanged);
    // With metering off, the strip forwards nothing to the fader's meter.
    master.strip.SetLevelMeterValue(1.0);
    EXPECT_EQ(meter.count(), 0) << "metering off";
    master.strip.EnableMetering(true);
    const struct {
        double level, meter;
        const char* tip;
    } levels[] = {{1.0, 0.99975, "3.0 dB"}, {2.0, 1.0, "9.0 dB"}, {0.0, 0.0, "0.0 dB"}, {0.0005, 0.0, "-63.0 dB"}};
    for (const auto& l : levels) {
        master.strip.SetLevelMeterValue(l.level);
        EXPECT_NEAR(meter.last().at(0).toDouble(), l.meter, 1e-4) << l.level;
        EXPECT_NEAR(master.fader()->levelMeterValue(), l.meter, 1e-4);
        EXPECT_EQ(master.fader()->toolTip(), l.tip);
    }
}

// A new level is on screen once the events that brought it are through, and
// the column painted over the strip alone looks as a repaint of the whole strip.
TEST(TrackControlWdg, LevelIsOnScreenAtTheDrainThatBroughtIt)
{
    for (int state : {1, 2}) {
        Strip s(1);
        s.strip.EnableMeteringRec(state);
        s.strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.strip)) << state;
        QScreen* screen = s.strip.screen();
        for (double level : {0.5, 0.05, 0.9}) {
            // Eight levels are enough for one write to the column under the every-eighth rule
            // above.
            for (int i = 0; i < 8; ++i)
                s.strip.SetInputMeterLevel(level);
            QCoreApplication::processEvents();
            // The first grab is what the paints already queued produced. repaint() then forces a
            // full paint at once, and the two grabs must match pixel for pixel.
            const QImage painted = screen->grabWindow(s.strip.winId()).toImage();
            s.strip.repaint();
            const QImage whole = screen->grabWindow(s.strip.winId()).toImage();
            EXPECT_FALSE(painted.isNull());
            EXPECT_EQ(painted, whole) << "state " << state << ", level " << level;
        }
        s.strip.hide();
    }
}

TEST(TrackControlWdg, HeldFaderIsNotMovedButStillSends)
{
    // Channel 1, so the level goes out at index 1 of kMixer.
    Strip s(1, 1);
    s.fader()->resize(40, 250);
    ControlEvents::Press(s.fader(), s.fader()->rect().center());
    ASSERT_TRUE(s.fader()->isMouseDown());
    const double held = s.fader()->normalizedValue();
    s.engine.Clear();
    // While the fader is held, the incoming value is still sent to the engine, but the fader stays
    // where the hand holds it.
    s.strip.SetSliderValue(0.3);
    EXPECT_EQ(s.fader()->normalizedValue(), held);
    EXPECT_EQ(s.Sent(), std::vector<std::string>({Param(kMixer, 1, 0.3)}));
    ControlEvents::Release(s.fader(), s.fader()->rect().center());

    s.engine.Clear();
    // With the second argument false, the fader moves and nothing is sent.
    s.strip.SetSliderValue(0.3, false);
    EXPECT_EQ(s.fader()->normalizedValue(), 0.3);
    EXPECT_TRUE(s.engine.Parameters().empty());
}

TEST(TrackControlWdg, NoSignalLampAfterTheSetTime)
{
    Strip s(1);
    auto* lamp = s.child("alertSvg");
    // Enabled, with a hold of 1 second below -50 dB.
    s.strip.SetNoSignalThresholds(true, 1, -50.0);
    EXPECT_FALSE(lamp->isHidden());
    s.strip.EnableMeteringRec(2);
    s.strip.SetInputMeterLevel(0.001);  // about -57 dB
    s.strip.SetInputMeterLevel(0.001);
    EXPECT_FALSE(lamp->isChecked());
    // Sleeps past the 1 s hold; the lamp only changes on the next level.
    QTest::qSleep(1050);
    s.strip.SetInputMeterLevel(0.001);
    EXPECT_TRUE(lamp->isChecked());
    EXPECT_TRUE(s.strip.IsNoSignalTimerRunning());
    // 0.01 is 20 dB above 0.001 and over the threshold, so the lamp goes out and its timer stops.
    s.strip.SetInputMeterLevel(0.01);
    EXPECT_FALSE(lamp->isChecked());
    EXPECT_FALSE(s.strip.IsNoSignalTimerRunning());

    // Player-only hides the lamp. Disabling the thresholds both clears a lit lamp and hides it.
    s.strip.SetPlayerOnly(true);
    EXPECT_TRUE(lamp->isHidden());
    s.strip.SetPlayerOnly(false);
    s.strip.SetNoSignalIndicator(true);
    s.strip.SetNoSignalThresholds(false, 1, -50.0);
    EXPECT_FALSE(lamp->isChecked());
    EXPECT_TRUE(lamp->isHidden());
}

TEST(TrackControlWdg, TakesItsStateFromTheEngine)
{
    Session session;
    // Mixer index 1 holds channel 1's level: 0.5 × 78 − 60 gives -21 dB. Index 9 holds its solo
    // and index 24 the automix. The group mixer's index 17 holds the value read as routing by the
    // group strip.
    Slot mixer(session.engine.Controller(), kMixer, {{1, 0.5}, {9, 1.0}, {24, 0.7}});
    Slot groups(session.engine.Controller(), kGroupMixer, {{17, 0.5}});
    // Drained before any strip is built, so the slots' answers are available when the strips read
    // them.
    session.engine.Controller()->ProcessQueues();

    // Built without SessionOpen; the strip takes its name, colour, level and solo when
    // constructed.
    CVTXBancoraTrackControlWdg input(session.gui.Controller(), 1, 1);
    auto* fader = input.findChild<CVTXSlider*>("levelSlider");
    EXPECT_EQ(fader->text(), "Zapisovatel");
    EXPECT_EQ(fader->color(), QColor::fromHsvF(0.25, 0.5, 0.8, 1.0));
    EXPECT_EQ(input.findChild<WaveformWidget*>()->color, fader->color());
    EXPECT_EQ(fader->normalizedValue(), 0.5);
    EXPECT_EQ(fader->toolTip(), "Adjust Channel Volume: -21.0 dB");
    EXPECT_TRUE(input.findChild<QPushButton*>("soloSvg")->isChecked());

    CVTXBancoraTrackControlWdg master(session.gui.Controller(), 0, 4);
    QSignalSpy name(&master, &CVTXBancoraTrackControlWdg::MasterChannelNameChanged);
    QSignalSpy gain(&master, &CVTXBancoraTrackControlWdg::MasterGainSet);
    // The spies are connected after construction, so only UpdateFromEngine's signals are counted:
    // one name and one gain.
    master.UpdateFromEngine();
    ASSERT_EQ(name.count(), 1);
    EXPECT_EQ(name.last().at(0).toString(), "Master");
    ASSERT_EQ(gain.count(), 1);
    EXPECT_EQ(gain.last().at(0).toString(), "-6.0 dB");
    // Matches chain 4's output levels of 0.5: (60 + 20·log10 0.5)/78 is about 0.6920.
    EXPECT_NEAR(master.GetLevelNormalized(), (60.0 + 20.0 * std::log10(0.5)) / 78.0, 1e-6);
    EXPECT_TRUE(master.findChild<QPushButton*>("amButton")->isChecked());

    CVTXBancoraTrackControlWdg group(session.gui.Controller(), 1, 2);
    EXPECT_EQ(group.GetRoutingIndex(), 1);
    EXPECT_TRUE(session.engine.Parameters().empty()) << "reading sends nothing";
}

TEST(TrackControlWdg, ExportLevelsAreOnlyShown)
{
    Strip s(2, 0, false);
    QSignalSpy noSession(&s.strip, &CVTXBancoraTrackControlWdg::NoSessionOpen);
    // With no session open, export values still set the name, the level (0.5 gives -21.0 dB) and
    // routing index 3.
    s.strip.SetExportLevelValues("Skupina", Qt::blue, 0.5f, 3);
    EXPECT_EQ(s.fader()->text(), "Skupina");
    EXPECT_EQ(s.fader()->toolTip(), "Adjust Channel Volume: -21.0 dB");
    EXPECT_EQ(s.strip.GetRoutingIndex(), 3);
    // After export values, sending a level only updates the label. It emits no NoSessionOpen,
    // unlike the closed-session case, and sends no parameter.
    s.strip.SendLevelParameter(kZeroDb);
    EXPECT_EQ(s.fader()->valueTooltipText(), "0.0 dB");
    EXPECT_EQ(noSession.count(), 0);
    EXPECT_TRUE(s.engine.Parameters().empty());
}

// ------------------------------------------------------------ edit dialog

TEST(TrackEditDlg, InputRoutingGoesToChainZero)
{
    Session s;
    CVTXBancoraTrackEditDlg same(s.gui.Controller(), 2, 1);
    auto* input = same.findChild<QComboBox*>("comboBox_InputRouting");
    EXPECT_EQ(same.windowTitle(), "Edit Track");
    ASSERT_EQ(input->count(), 8);
    // Chain 0 routes channel 2 to input 0, shown as "1"; the input chain's own list would have
    // given "3".
    EXPECT_EQ(input->currentText(), "1") << "chain 0 counts, not the input chain";
    // Changing the choice and changing it back before accept is not a change.
    input->setCurrentIndex(4);
    input->setCurrentIndex(0);
    same.accept();
    EXPECT_TRUE(s.engine.Messages().empty()) << "the same input again";

    CVTXBancoraTrackEditDlg moved(s.gui.Controller(), 2, 1);
    auto* routing = moved.findChild<QComboBox*>("comboBox_InputRouting");
    // Choosing "3" stores input 2 at channel 2, making chain 0's list 0..7. The update carries
    // only the routing and no colours.
    routing->setCurrentIndex(routing->findText("3"));
    moved.accept();
    const auto updates = s.ChainUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].first, MakeChainConfigAddress(0));
    ASSERT_TRUE(updates[0].second);
    EXPECT_EQ(updates[0].second->inputChannelsSetup, std::vector<VTXLong>({0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(updates[0].second->channelColors.empty());
}

TEST(TrackEditDlg, NewColourGoesToTheChain)
{
    struct Case {
        int kind, channel;
        long long chain;
    };
    // Kind 1 channel 1 updates chain 1; kind 4 channel 0 updates chain 4.
    for (const Case& c : {Case{1, 1, 1}, Case{4, 0, 4}}) {
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), c.channel, c.kind);
        // The responder answers the colour picker that the button opens, choosing pure blue and
        // accepting.
        s.boxes.AnswerDialog([](QDialog& d) {
            auto& picker = dynamic_cast<QColorDialog&>(d);
            picker.setCurrentColor(QColor(0, 0, 255));
            picker.accept();
            return static_cast<int>(QDialog::Accepted);
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("pickColor"), Qt::LeftButton);
        EXPECT_EQ(dialog.GetColor().name(), "#0000ff");
        EXPECT_TRUE(dialog.findChild<QPushButton*>("pickColor")->styleSheet().contains("#0000ff"));
        dialog.accept();

        const auto updates = s.ChainUpdates();
        ASSERT_EQ(updates.size(), 1u) << c.kind;
        EXPECT_EQ(updates[0].first, MakeChainConfigAddress(c.chain));
        ASSERT_TRUE(updates[0].second);
        const auto& colours = updates[0].second->channelColors;
        ASSERT_GT(colours.size(), static_cast<std::size_t>(c.channel));
        auto sent = boost::dynamic_pointer_cast<CVTXColorCfg>(colours[c.channel]);
        ASSERT_TRUE(sent);
        // Blue is stored as hue 240/360 with full saturation and brightness, in the same
        // fractional HSV that Colour() builds.
        EXPECT_NEAR(sent->hue, 240.0 / 360.0, 1e-3);
        EXPECT_EQ(sent->saturation, 1.0);
        EXPECT_EQ(sent->brightness, 1.0);
        EXPECT_TRUE(updates[0].second->inputChannelsSetup.empty()) << "only the names and colours";
    }
}

TEST(TrackEditDlg, NameWithAForbiddenCharacterIsRefused)
{
    // Any one of the nine forbidden characters is enough. The warning's text, title and icon are
    // matched exactly, the dialog stays open, and nothing is sent.
    for (const char* name : {"a:b", "a?b", "a\\b", "a/b", "a*b", "a<b", "a>b", "a|b", "a\"b"}) {
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 0, 1);
        dialog.show();
        dialog.findChild<QLineEdit*>("lineEditTrackName")->setText(name);
        dialog.accept();
        ASSERT_EQ(s.boxes.Shown().size(), 1u) << name;
        EXPECT_EQ(s.boxes.Shown()[0].text,
                  "Entered name can't contain any of the folowing characters: \\ / : * ? \" < > |");
        EXPECT_EQ(s.boxes.Shown()[0].title, "Edit Track");
        EXPECT_EQ(s.boxes.Shown()[0].icon, QMessageBox::Warning);
        EXPECT_TRUE(dialog.isVisible()) << name;
        EXPECT_TRUE(s.engine.Messages().empty());
    }
    // An allowed new name goes to the chain's names.
    Session s;
    // Channel 1's name comes from the session, and the update replaces only that entry.
    CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 1, 1);
    EXPECT_EQ(dialog.GetName(), "Zapisovatel");
    dialog.findChild<QLineEdit*>("lineEditTrackName")->setText("Znalec");
    dialog.accept();
    const auto updates = s.ChainUpdates();
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].second->channelNames,
              std::vector<std::string>({"Soudce", "Znalec", "Svedek", "Obhajce"}));
}

TEST(TrackEditDlg, NothingChangedSendsNothing)
{
    {
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 1, 1);
        // Accepting with nothing edited still ends as Accepted.
        dialog.accept();
        EXPECT_TRUE(s.engine.Messages().empty());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    {
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 1, 1);
        const QColor before = dialog.GetColor();
        // A rejected picker leaves the colour as it was, even though the picker's current colour
        // was changed.
        s.boxes.AnswerDialog([](QDialog& d) {
            dynamic_cast<QColorDialog&>(d).setCurrentColor(Qt::red);
            return static_cast<int>(QDialog::Rejected);
        });
        QTest::mouseClick(dialog.findChild<QPushButton*>("pickColor"), Qt::LeftButton);
        EXPECT_EQ(dialog.GetColor(), before);
        dialog.accept();
        EXPECT_TRUE(s.engine.Messages().empty());
    }
    {
        // A group channel's name and colour are read back by the caller.
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 0, 2);
        // Kind 2 sends no message; the caller reads the edited name and the set colour back.
        dialog.SetName("Skupina 1");
        dialog.SetColor(QColor(10, 200, 30));
        dialog.findChild<QLineEdit*>("lineEditTrackName")->setText("Skupina A");
        dialog.accept();
        EXPECT_TRUE(s.engine.Messages().empty());
        EXPECT_EQ(dialog.GetName(), "Skupina A");
        EXPECT_EQ(dialog.GetColor().name(), QColor(10, 200, 30).name());
    }
    {
        // The hidden equaliser has nobody to talk to.
        Session s;
        CVTXBancoraTrackEditDlg dialog(s.gui.Controller(), 0, 1);
        dialog.show();
        dialog.reject();
        EXPECT_TRUE(s.engine.Parameters().empty());
        // The equaliser group box stays hidden, and rejecting sends no parameters.
        EXPECT_TRUE(dialog.findChild<QWidget*>("groupBox")->isHidden());
    }
}

TEST(TrackEditDlg, StripOpensItForItsChannel)
{
    Strip s(1, 2);
    // Player-only makes the dialog disable its input routing box. The responder records that state
    // and rejects.
    s.strip.SetPlayerOnly(true);
    bool inputEnabled = true;
    s.boxes.AnswerDialog([&](QDialog& d) {
        inputEnabled = d.findChild<QComboBox*>("comboBox_InputRouting")->isEnabled();
        return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(s.child("editSvg"), Qt::LeftButton);
    ASSERT_EQ(s.boxes.Shown().size(), 1u);
    EXPECT_EQ(s.boxes.Shown()[0].title, "Edit Track");
    EXPECT_FALSE(inputEnabled) << "player only";
}

// A session opened in the mini view: its strips are hidden when the session
// folder is given. The strip reads that session's history when first shown,
// and a fold before that never writes the last session's history there.
TEST(TrackControlWdg, HiddenStripReadsItsSessionsHistoryWhenShown)
{
    Strip s(1);
    WaveformWidget* column = s.waveform();
    ASSERT_NE(column, nullptr);
    // One fold is samplesPerStrip samples; a cache file holds four header bytes followed by fold
    // data.
    const int n = column->samplesPerStrip;
    // Reads the whole cache file as raw bytes; a missing file gives an empty string.
    const auto cache = [](const TempDir& dir) {
        std::ifstream in(dir.file("channel0_cache.dat"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The last session's history, two folds of it.
    column->history = QByteArray(2 * n, char(50));
    column->foldCount = 2;

    TempDir opened;
    // Four header bytes followed by n samples of 200.
    std::string stored("\x01\0\0\0", 4);
    stored += std::string(std::size_t(n), char(200));
    std::ofstream(opened.file("channel0_cache.dat"), std::ios::binary) << stored;
    std::string folder = opened.path();
    s.strip.SetSessionFolder(folder);
    s.strip.show();
    // After the first show, the history equals the file's samples, and the two older folds are
    // gone.
    EXPECT_EQ(column->history, QByteArray(stored.data() + 4, n)) << "read when first shown";
    s.strip.hide();

    // A second folder with no cache file yet.
    TempDir next;
    folder = next.path();
    s.strip.SetSessionFolder(folder);
    // n + 1 levels complete one fold of n and start the next, so exactly one full fold exists to
    // write.
    for (int k = 0; k <= n; ++k)
        column->AddLevel(1.0f);
    const std::string written = cache(next);
    ASSERT_EQ(written.size(), std::size_t(4 + n)) << "only this session's one fold";
    // Level 1.0 is stored as 255, and none of the earlier 50s or 200s appear in the new folder.
    EXPECT_EQ(written.substr(4), std::string(std::size_t(n), char(255)));
}

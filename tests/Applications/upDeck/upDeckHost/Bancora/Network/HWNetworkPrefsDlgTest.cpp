// The unit link page against a fake device node (the unit's side of the
// websocket network) and fake HTTP peers for the unit and the backup recorder.
// Supervision ticks and fader sends are driven by hand; the HTTP timers run
// with short periods, except in the one run at the real periods.

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include "DeviceTestHelpers.h"
#include "FakeDeviceNode.h"
#include "FakeHttpServer.h"
#include "GuiFixtures.h"
#include "StderrCapture.h"
#include "VTDAppDevice.h"
#include "VTXEventTypes.h"
#include "VTXHWNetworkPrefsDlg.h"
#include "VTXNetworkCfg.h"
#include "ui_HWNetworkPrefsDlg.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;
using Veltrona::test::IntBytes;
using Veltrona::test::WireText;

// PrintTo in Qt's namespace lets gtest find it by argument-dependent lookup and print QString
// values as quoted text in failure messages.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The page's address, passed in when the page is made and expected back as the address of its
// update message to the engine.
const char kPageAddress[] = "<dict><key>HW Network Configuration</key></dict>";
// One hour in ms: a period no timer reaches during a test, so those steps happen only when a test
// drives them.
constexpr int kHour = 3600000;

// A message the node received, decoded here without the codec under test.
struct Received {
    std::vector<unsigned> words;
    int command = 0;
    int type = 0;
    std::string payload;
    // The id is the last address word, or 0 when there are no words.
    unsigned Id() const { return words.empty() ? 0 : words.back(); }
    // Reads a 4-byte payload as a little-endian signed int: bytes 07 00 00 00 give 7, FD FF FF FF
    // give -3. Any other length gives -99999.
    int Int() const
    {
        if (payload.size() != 4)
            return -99999;
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | static_cast<unsigned char>(payload[i]);
        return static_cast<std::int32_t>(bits);
    }
};

// Byte 1 holds the word count, bytes 2 and 3 the command and type. Each word follows as 4 hex
// characters and the payload as hex pairs. With 3 words the words fill characters 4 to 15 and the
// payload starts at 16. A frame under 4 bytes gives an empty result, and words the frame is too
// short for are skipped.
Received Decode(const std::string& frame)
{
    Received r;
    if (frame.size() < 4)
        return r;
    const std::size_t words = static_cast<unsigned char>(frame[1]);
    r.command = frame[2];
    r.type = frame[3];
    for (std::size_t i = 0; i < words && 4 + 4 * i + 4 <= frame.size(); ++i)
        r.words.push_back(std::stoul(frame.substr(4 + 4 * i, 4), nullptr, 16));
    for (std::size_t at = 4 + 4 * words; at + 2 <= frame.size(); at += 2)
        r.payload += char(std::stoul(frame.substr(at, 2), nullptr, 16));
    return r;
}

// Messages for the unit ({2, 4, id}) from frame `from` on.
std::vector<Received> ToUnit(const FakeDeviceNode& node, std::size_t from = 0)
{
    std::vector<Received> out;
    const auto frames = node.Frames();
    for (std::size_t i = from; i < frames.size(); ++i) {
        Received r = Decode(frames[i].data);
        if (r.words.size() == 3 && r.words[0] == 2 && r.words[1] == 4)
            out.push_back(r);
    }
    return out;
}

// Counts frames addressed exactly {2, 10007}. The supervision test below expects one per tick.
std::size_t CountAlive(const FakeDeviceNode& node)
{
    std::size_t n = 0;
    for (const auto& f : node.Frames()) {
        const Received r = Decode(f.data);
        n += r.words == std::vector<unsigned>{2, 10007} ? 1 : 0;
    }
    return n;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// Periods for tests: supervision, fader sends and the initial check by hand; HTTP timers short.
SHWNetworkTimings TestTimings()
{
    SHWNetworkTimings t;
    t.supervision = kHour;
    t.faderSender = kHour;
    t.initialCheck = kHour;
    // Reply deadlines stay well above what a loaded, sanitised test run needs to answer.
    // The retry comes after the reply deadline, as with the real periods: an outage is reported
    // when the deadline passes.
    t.statusReply = 500;
    t.backupRetry = 700;
    t.recordRequestReply = 500;
    t.periodicCheck = 600;
    t.periodicReply = 500;
    t.backupAddressRetry = 80;
    t.followUp = 5;
    t.transferTimeout = 500;
    t.jackCheckLimit = 2000;
    t.refusedRecordingRetry = 100;
    return t;
}

// Every signal of the page as "Name(arg,arg)", grouped by signal.
class SignalLog {
public:
    explicit SignalLog(QObject* page)
    {
        const QMetaObject* meta = page->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod m = meta->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                m_spies.emplace_back(new QSignalSpy(page, ("2" + m.methodSignature()).constData()));
        }
    }
    // Collects emissions grouped by signal in declaration order, not in time order, and clears the
    // spies. Tests that need the order across two signals therefore connect to them directly.
    QStringList Take()
    {
        QStringList out;
        for (auto& spy : m_spies) {
            const QString name = QString::fromLatin1(spy->signal()).section(QLatin1Char('('), 0, 0);
            for (const QList<QVariant>& args : *spy) {
                QStringList texts;
                for (const QVariant& a : args)
                    texts << a.toString();
                out << name + QLatin1Char('(') + texts.join(QLatin1Char(',')) + QLatin1Char(')');
            }
            spy->clear();
        }
        return out;
    }
    // Counts without clearing. The name must be followed by '(', so a signal whose name merely
    // starts with another's is not counted with it.
    int Count(const char* name)
    {
        int n = 0;
        for (auto& spy : m_spies)
            if (QString::fromLatin1(spy->signal()).startsWith(QLatin1String(name) + QLatin1Char('(')))
                n += spy->count();
        return n;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

class UnitLinkPage : public ::testing::Test {
protected:
    // Each test gets a fresh config for the local host. The port stays 1 until Connect sets the
    // node's port.
    void SetUp() override
    {
        config.reset(new CVTXNetworkCfg());
        config->serverIPAddress = "127.0.0.1";
        config->serverPort = node ? node->Port() : 1;
    }
    // The page goes first, so its last messages and the tasks it started end before the pool is
    // drained. Draining keeps any probe task from outliving the fixture.
    void TearDown() override
    {
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // The probe stub answers false without pinging. The signal log is made after Initialize, so
    // signals from initialisation are not recorded.
    void MakePage(const SHWNetworkTimings& timings = TestTimings())
    {
        page = std::make_unique<CVTXHWNetworkPrefsDlg>(nullptr, Qt::WindowFlags(), gui.Controller(), kPageAddress,
                                                       kGUIConnection);
        page->SetTimings(timings);
        page->SetProbe([](const QString&) { return false; });
        page->Initialize(config);
        log = std::make_unique<SignalLog>(page.get());
    }
    // A page linked to the node.
    void Connect(const SHWNetworkTimings& timings = TestTimings())
    {
        node = std::make_unique<FakeDeviceNode>();
        config->serverPort = node->Port();
        config->serverEnabled = true;
        MakePage(timings);
        // ApplyConfig starts the link; the page counts as connected once the node has accepted it,
        // within 5 s.
        page->ApplyConfig(config);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return page->IsConnected(); }, 5000));
    }
    // The unit message as the device hands it over, then the GUI thread's turn.
    void Unit(std::uint32_t id, const std::string& payload)
    {
        // Calls in as the device's thread would, then lets the GUI thread deliver the queued
        // signals.
        page->UnitMessageReceived(id, Bytes(payload));
        QCoreApplication::processEvents();
    }
    // Each onTimer call stands for one supervision tick.
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            page->onTimer();
    }

    // Declaration order sets destruction order: the page is destroyed before the node, config,
    // fakes and sandbox it uses.
    CSettingsSandbox settings;
    CGuiSide gui;
    CFakeEngine engine{gui};
    CBoxResponder boxes;
    std::unique_ptr<FakeDeviceNode> node;
    boost::shared_ptr<CVTXNetworkCfg> config;
    std::unique_ptr<CVTXHWNetworkPrefsDlg> page;
    std::unique_ptr<SignalLog> log;
};

// ---------------------------------------------------------------- the form

TEST_F(UnitLinkPage, FormNamesItsWidgetsAndHidesThePortRow)
{
    // The form's widgets must keep these object names.
    MakePage();
    for (const char* name : {"groupBox", "enabled", "label", "lineEdit_IP", "label_2", "lineEdit_port",
                             "checkBoxEnablePopups", "checkBox_resetMacros", "groupBox_2", "checkBox_spaceWarning",
                             "spinBox", "label_3", "checkBox_certs", "spinBox_2", "label_4"})
        EXPECT_NE(page->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(page->windowTitle(), "General");
    EXPECT_TRUE(page->Form()->lineEdit_port->isHidden());
    EXPECT_TRUE(page->Form()->label_2->isHidden());
    EXPECT_TRUE(page->Form()->groupBox_2->isCheckable());
    EXPECT_EQ(page->Form()->spinBox->minimum(), 1);
    EXPECT_EQ(page->Form()->spinBox->value(), 10);
    EXPECT_EQ(page->Form()->spinBox_2->minimum(), 1);
    EXPECT_EQ(page->Form()->spinBox_2->maximum(), 12);

    // The address field's validator refuses an octet above 255 outright.
    QString typed = "1.2.3.400";
    int pos = 0;
    EXPECT_EQ(page->Form()->lineEdit_IP->validator()->validate(typed, pos), QValidator::Invalid);

    // The backup check values must read back exactly as they were set through the form.
    BackupCheckSettings checks{true, false, true, 25, 3};
    page->SetBackupCheckSettings(checks);
    const BackupCheckSettings read = page->GetBackupCheckSettings();
    EXPECT_TRUE(read.checksEnabled);
    EXPECT_FALSE(read.spaceWarning);
    EXPECT_TRUE(read.certWarning);
    EXPECT_EQ(read.spaceThreshold, 25);
    EXPECT_EQ(read.certMonths, 3);
}

// ------------------------------------------------------------ switching the link

TEST_F(UnitLinkPage, LinkOffTriesNoConnectionAndOkSwitchesItOnAndOff)
{
    // A node is listening, but the link is off.
    node = std::make_unique<FakeDeviceNode>();
    config->serverPort = node->Port();
    config->serverEnabled = false;
    MakePage();
    page->ApplyConfig(config);
    // Neither a forced reconnect on the next timer, twelve ticks nor an explicit ForceReconnect
    // may open a connection while the link is off.
    page->SetForceReconnectOnTimer();
    Ticks(12);
    page->ForceReconnect();
    QTest::qWait(100);
    EXPECT_EQ(node->TcpAccepts(), 0u);
    EXPECT_FALSE(page->IsConnected());
    EXPECT_EQ(log->Count("SendLogCode"), 0);

    // On again with the very same address: the link comes up.
    page->Form()->enabled->setChecked(true);
    page->accept();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return page->IsConnected(); }, 5000));
    EXPECT_TRUE(static_cast<bool>(config->serverEnabled == true));
    EXPECT_EQ(log->Take(), QStringList({"ConnectionStateChanged(true)", "SendLogCode(1)"}));
    const auto messages = engine.Messages();
    ASSERT_FALSE(messages.empty());
    // Accepting also sends an update, with the page's address, to the engine.
    EXPECT_EQ(messages.back().address, kPageAddress);
    EXPECT_EQ(messages.back().command, CmdUpdate);
    EXPECT_EQ(messages.back().command, 2048);

    // Off: the link ends at once and nothing reconnects.
    page->Form()->enabled->setChecked(false);
    // Switching off drops the link at once. The node sees its session end, and later ticks do not
    // reconnect.
    page->accept();
    EXPECT_FALSE(page->IsConnected());
    EXPECT_EQ(log->Take(), QStringList({"ConnectionStateChanged(false)"}));
    ASSERT_TRUE(node->WaitFor([&]() { return node->SessionsEnded() == 1; }));
    const std::size_t accepts = node->TcpAccepts();
    page->SetForceReconnectOnTimer();
    Ticks(12);
    QTest::qWait(50);
    EXPECT_EQ(node->TcpAccepts(), accepts);
    EXPECT_TRUE(static_cast<bool>(config->serverEnabled == false));
}

// An address that is no dotted IPv4 is refused before any connection is tried, and the refusal
// goes to stderr.
TEST_F(UnitLinkPage, RefusesAnAddressThatIsNoDottedIPv4)
{
    node = std::make_unique<FakeDeviceNode>();
    config->serverPort = node->Port();
    config->serverEnabled = true;
    config->serverIPAddress = "-flood";
    MakePage();
    StderrCapture err;
    page->ApplyConfig(config);
    QTest::qWait(50);
    EXPECT_NE(err.Take().find("KALX unit address refused"), std::string::npos);
    EXPECT_EQ(node->TcpAccepts(), 0u);
    // PingUnit refuses an address starting with '-' as well.
    EXPECT_FALSE(CVTXHWNetworkPrefsDlg::PingUnit("-c"));
    for (const char* bad : {"1.2.3", "1.2.3.256", "a.b.c.d", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4:80"})
        EXPECT_FALSE(CVTXHWNetworkPrefsDlg::IsDottedIPv4(bad)) << bad;
    EXPECT_TRUE(CVTXHWNetworkPrefsDlg::IsDottedIPv4("192.168.1.100"));
}

// --------------------------------------------------------------- supervision

TEST_F(UnitLinkPage, LosesTheSilentUnitAndReconnectsWhenItIsBack)
{
    SHWNetworkTimings timings = TestTimings();
    // Logs every reconnect attempt, so each attempt's code can be matched to a probe.
    timings.reconnectLogInterval = 0;  // every attempt logged, to see which probe it reports
    Connect(timings);
    EXPECT_EQ(log->Take(), QStringList({"ConnectionStateChanged(true)", "SendLogCode(1)"}));

    // An alive answer starts the count again.
    Ticks(5);
    Unit(10007, IntBytes(0));
    Ticks(5);
    EXPECT_EQ(log->Take(), QStringList());
    ASSERT_TRUE(node->WaitFor([&]() { return CountAlive(*node) == 10; })) << CountAlive(*node);

    // The sixth tick without an answer: lost, logged before the state change.
    std::vector<QString> order;
    auto c1 = QObject::connect(page.get(), &CVTXHWNetworkPrefsDlg::SendLogCode,
                               [&](int code) { order.push_back(QString("log %1").arg(code)); });
    auto c2 = QObject::connect(page.get(), &CVTXHWNetworkPrefsDlg::ConnectionStateChanged,
                               [&](bool up) { order.push_back(up ? "up" : "down"); });
    Ticks(1);
    EXPECT_EQ(order, std::vector<QString>({"log 0", "down"}));
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    log->Take();

    // The unit is gone: attempts on ticks 7, 12 and 17, each logging the probe of the one before.
    const quint16 port = node->Port();
    node.reset();
    auto probes = std::make_shared<std::vector<bool>>(std::vector<bool>{false, true, false});
    auto calls = std::make_shared<std::atomic<int>>(0);
    page->SetProbe([probes, calls](const QString& address) {
        EXPECT_EQ(address, "127.0.0.1");
        const int i = (*calls)++;
        return i < int(probes->size()) ? (*probes)[i] : false;
    });
    std::vector<int> attemptsAt;
    // Attempts come on ticks 7, 12 and 17, every fifth tick after the loss. Draining the pool
    // after each tick lets a probe finish before the next tick reads its result.
    for (int tick = 7; tick <= 17; ++tick) {
        const int before = log->Count("SendLogCode");
        Ticks(1);
        if (log->Count("SendLogCode") > before)
            attemptsAt.push_back(tick);
        QThreadPool::globalInstance()->waitForDone();
    }
    EXPECT_EQ(attemptsAt, std::vector<int>({7, 12, 17}));
    EXPECT_EQ(calls->load(), 3);
    EXPECT_EQ(log->Take(), QStringList({"SendLogCode(3)", "SendLogCode(4)", "SendLogCode(3)"}));

    // Back where it was: the next attempt connects and says so.
    FakeDeviceNode::Options options;
    options.port = port;
    // A node on the old port; the attempt five ticks later connects.
    node = std::make_unique<FakeDeviceNode>(options);
    Ticks(5);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return page->IsConnected(); }, 5000));
    EXPECT_EQ(log->Take(), QStringList({"ConnectionStateChanged(true)", "SendLogCode(4)", "SendLogCode(2)"}));
}

TEST_F(UnitLinkPage, LogsTheFirstAttemptOfAnOutageOnly)
{
    Connect();
    log->Take();
    node.reset();
    // Six ticks lose the link, and each further five ticks make one attempt, four in all. With the
    // test timings only the first attempt is logged.
    Ticks(6 + 5 * 4);
    EXPECT_EQ(log->Take(), QStringList({"ConnectionStateChanged(false)", "SendLogCode(0)", "SendLogCode(3)"}));
}

// A unit that stays away is tried every fifth tick, however long it stays away.
TEST_F(UnitLinkPage, AnAbsentUnitIsTriedEveryFifthTickWithoutLimit)
{
    SHWNetworkTimings timings = TestTimings();
    timings.reconnectLogInterval = 0;  // every attempt logged
    Connect(timings);
    node.reset();
    Ticks(6);
    log->Take();
    std::vector<int> attemptsAt;
    // From tick 7 to 112 in steps of five is (112 - 7) / 5 + 1 = 22 attempts, so the retries must
    // not stop or slow down.
    for (int tick = 7; tick <= 112; ++tick) {
        const int before = log->Count("SendLogCode");
        Ticks(1);
        if (log->Count("SendLogCode") > before)
            attemptsAt.push_back(tick);
    }
    QThreadPool::globalInstance()->waitForDone();
    std::vector<int> expected;
    for (int tick = 7; tick <= 112; tick += 5)
        expected.push_back(tick);
    ASSERT_EQ(expected.size(), 22u);
    EXPECT_EQ(attemptsAt, expected);
}

// A whole link's worth of threads and sockets is given back after every loss and
// after the page goes.
TEST_F(UnitLinkPage, ThreadConnectLoseReconnectCyclesLeaveNothingBehind)
{
    // Counts entries in the Linux /proc folders that list the process's threads and open file
    // descriptors.
    auto count = [](const char* folder) { return QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
    auto cycles = [&](int n) {
        Connect();
        for (int i = 0; i < n; ++i) {
            Ticks(6);
            ASSERT_FALSE(page->IsConnected());
            // Six ticks lose the link and the seventh reconnects to the node, which is still up.
            Ticks(1);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return page->IsConnected(); }, 5000)) << "cycle " << i;
        }
        // One code on connecting, then three per cycle: for 20 cycles, 61 in all.
        EXPECT_EQ(log->Count("SendLogCode"), 1 + 3 * n);
        page.reset();
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_TRUE(node->WaitFor([&]() { return node->SessionsEnded() == node->TcpAccepts(); }));
        node.reset();
    };
    // Idle probe threads of the pool go at once, so that only what the link holds is counted.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int expiry = pool->expiryTimeout();
    // An expiry of 0 ends idle pool threads at once. The baseline is taken after one cycle, so
    // one-time setup is counted in it, and 20 more cycles must come back to it.
    pool->setExpiryTimeout(0);
    cycles(1);
    QTest::qWait(50);
    const int threads = count("/proc/self/task");
    const int files = count("/proc/self/fd");
    cycles(20);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return count("/proc/self/task") == threads; }, 2000))
        << count("/proc/self/task") << " threads, were " << threads;
    EXPECT_TRUE(QTest::qWaitFor([&]() { return count("/proc/self/fd") == files; }, 2000))
        << count("/proc/self/fd") << " files, were " << files;
    pool->setExpiryTimeout(expiry);
}

// ------------------------------------------------------------ unit to program

TEST_F(UnitLinkPage, UnitMessagesBecomeSignals)
{
    struct Case {
        std::uint32_t id;
        std::string payload;
        bool dictationMode;
        QStringList expected;
    };
    const std::string mic =
        R"({"0":{"peak":-20.1,"threshold":-50,"active":true,"result":true,"name":"Judge"},)"
        R"("1":{"peak":-75.5,"threshold":-50,"active":true,"result":false,"name":"Witness"},)"
        R"("BR":{"0":{"peak":-30,"active":true,"result":true},"1":{"peak":-80,"active":true,"result":false}}})";
    // Payloads are 4-byte ints. A two-byte payload, or a button value of 2, sends nothing. With
    // the dictation setting, ids 20007 and 20008 set the dictation macro state instead of moving
    // between markers. A slider value is divided by 100, so 55 on 20030 gives 0.55 on slider 1.
    // Ids 10001 and 30000 produce no signal.
    const Case cases[] = {
        {20000, IntBytes(1), false, {"ClickedOnRecPlayButton()"}},
        {20000, IntBytes(2), false, {}},
        {20001, IntBytes(1), false, {"ClickedOnRecStopButton()"}},
        {20001, std::string("\x01\x00", 2), false, {}},
        {20002, IntBytes(1), false, {"ClickedOnPlayButton()"}},
        {20003, IntBytes(1), false, {"ClickedOnStopButton()"}},
        {20004, IntBytes(7), false, {"ClickedOnForwardButton(7)"}},
        {20005, IntBytes(-3), false, {"ClickedOnRewindButton(-3)"}},
        {20006, IntBytes(1), false, {"ClickedOnAddNotavi(__From__CP__qrTy,0,false)"}},
        {20007, IntBytes(1), false, {"ClickedOnNextNotavi()"}},
        {20008, IntBytes(1), false, {"ClickedOnPrevNotavi()"}},
        {20007, IntBytes(1), true, {"DictateMacroStateChanged(0)"}},
        {20008, IntBytes(1), true, {"DictateMacroStateChanged(1)"}},
        {20009, IntBytes(1), false, {"CustomButtonValueChanged(0,1)", "VyvolaniActivated()"}},
        {20009, IntBytes(0), false, {"CustomButtonValueChanged(0,0)"}},
        {20010, IntBytes(1), false, {"DictateMacroStateChanged(1)"}},
        {20010, IntBytes(5), false, {"DictateMacroStateChanged(0)"}},
        {20030, IntBytes(55), false, {"CustomSliderValueChanged(1,0.55)"}},
        {20034, IntBytes(20), false, {"CustomSliderValueChanged(2,0.2)"}},
        {20064, std::string(), false, {"SendMicTestEvent(0,,)"}},
        {20065, std::string(), false, {"SendMicTestEvent(1,,)"}},
        {10001, std::string(), false, {}},
        {30000, IntBytes(1), false, {}},
    };
    SHWNetworkTimings timings = TestTimings();
    // Filter 0, so the same id in successive rows is not taken for a repeat.
    timings.repeatFilter = 0;
    MakePage(timings);
    for (const Case& c : cases) {
        // The setting is read when the config is applied, so it is applied again for each row.
        QSettings().setValue("SwapMarkersJumpToDictationsInsert", c.dictationMode);
        page->ApplyConfig(config);
        Unit(c.id, c.payload);
        QStringList got = log->Take();
        // Both lists are sorted, so the order of signals from one message does not matter.
        got.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(got, expected) << c.id << (c.dictationMode ? " dictation" : "");
    }
    // A mic test reply in JSON becomes one signal with a summary text and a failure text.
    Unit(20065, mic);
    EXPECT_EQ(log->Take(), QStringList({"SendMicTestEvent(1,KALX: 1/2 OK. Witness: -75.5 dB; BR: Ch1 OK; Ch2 FAIL, "
                                        "-80.0 dB; ,Mikes test failed BR)"}));
}

TEST_F(UnitLinkPage, AFloodOfKeysAddsFewMarkersAndWaitsBounded)
{
    MakePage();
    // 10000 add-marker keys from another thread collapse into one to three markers.
    std::thread worker([&]() {
        for (int i = 0; i < 10000; ++i)
            page->UnitMessageReceived(20006, Bytes(IntBytes(1)));
    });
    worker.join();
    QCoreApplication::processEvents();
    EXPECT_GE(log->Count("ClickedOnAddNotavi"), 1);
    EXPECT_LE(log->Count("ClickedOnAddNotavi"), 3);

    StderrCapture err;
    // 5000 distinct forward presses: only kMessageQueueMax of them reach the GUI thread. The drop
    // is reported on stderr exactly once, since the first and last matches of the text are at the
    // same place.
    std::thread flood([&]() {
        for (int i = 0; i < 5000; ++i)
            page->UnitMessageReceived(20004, Bytes(IntBytes(i)));
    });
    flood.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(log->Count("ClickedOnForwardButton"), int(CVTXHWNetworkPrefsDlg::kMessageQueueMax));
    const std::string text = err.Take();
    EXPECT_NE(text.find("further ones dropped"), std::string::npos);
    EXPECT_EQ(text.find("further ones dropped"), text.rfind("further ones dropped"));
}

// ------------------------------------------------------------ program to unit

TEST_F(UnitLinkPage, SendsTheProgramsStateTimesAndFadersToTheUnit)
{
    Connect();
    auto next = [&]() { return node->Frames().size(); };
    // Waits up to 3 s for count messages after frame from. Each is listed as (id, value), with -1
    // standing in for the value of messages whose command is 1.
    auto sent = [&](std::size_t from, std::size_t count) {
        std::vector<std::pair<unsigned, int>> out;
        node->WaitFor([&]() { return ToUnit(*node, from).size() >= count; }, std::chrono::milliseconds(3000));
        for (const Received& r : ToUnit(*node, from))
            out.emplace_back(r.Id(), r.command == 1 ? -1 : r.Int());
        return out;
    };
    using Sent = std::vector<std::pair<unsigned, int>>;

    std::size_t from = next();
    // Record state 2 goes to the unit as 18 on id 20026.
    page->setRecordStateChanged(2);
    EXPECT_EQ(sent(from, 1), Sent({{20026, 18}}));

    from = next();
    // Only the whole second is sent, and only when it changes: 1.2 and 1.7 give 1, 2.0 and 2.9
    // give 2, 3.1 gives 3. Playback 4.5 and 4.9 both give 4, sent once.
    for (double t : {1.2, 1.7, 2.0, 2.9, 3.1})
        page->setRecordTimeValue(t);
    page->setPlaybackTimeValue(4.5);
    page->setPlaybackTimeValue(4.9);
    EXPECT_EQ(sent(from, 4), Sent({{20024, 1}, {20024, 2}, {20024, 3}, {20025, 4}}));

    // Faders: the latest value of each, rounded and clamped, once per send.
    struct Fader {
        int index;
        double value;
        unsigned id;
        int sentValue;
    };
    // Each fader is sent as value times 100, rounded and clamped to 0..100. 0.29 gives 29 despite
    // float error, 1.5 gives 100, -0.2 gives 0. The first value, 0.9, is overwritten before the
    // send. Sliders 0 and 3 are never sent, and the second send finds nothing new.
    const Fader faders[] = {{1, 0.5, 20030, 50}, {1, 0.07, 20030, 7},  {2, 0.29, 20034, 29},
                            {1, 1.5, 20030, 100}, {2, -0.2, 20034, 0}, {1, 0.57, 20030, 57}};
    for (const Fader& f : faders) {
        from = next();
        page->SetCustomSliderValue(f.index, 0.9);
        page->SetCustomSliderValue(f.index, f.value);
        page->SetCustomSliderValue(0, 0.3);
        page->SetCustomSliderValue(3, 0.3);
        page->CheckSendTriggeredSliders();
        page->CheckSendTriggeredSliders();
        EXPECT_EQ(sent(from, 1), Sent({{f.id, f.sentValue}})) << f.value;
    }

    from = next();
    // Opening no session sends these six messages in this order.
    page->SessionOpened(false);
    EXPECT_EQ(sent(from, 6), Sent({{20026, 17}, {20026, 17}, {20043, 0}, {20026, 17}, {20024, 0}, {20025, 0}}));

    from = next();
    page->AskForRequiredHWParams();
    page->SetMacrosAfterSessionCreationOrOpen(true);
    // The two requests appear as -1 in the list.
    EXPECT_EQ(sent(from, 4), Sent({{20030, -1}, {20034, -1}, {20009, -1}, {20010, 0}}));

    // After a session opens the same second goes out again.
    from = next();
    page->setRecordTimeValue(3.0);
    page->SessionOpened(true);
    page->setRecordTimeValue(3.0);
    EXPECT_EQ(sent(from, 3), Sent({{20043, 1}, {20026, 17}, {20024, 3}}));

    // The page's last word to the unit: the session is closed.
    from = next();
    // Destroying the page sends 20043 with 0 as its last message.
    page.reset();
    EXPECT_EQ(sent(from, 1), Sent({{20043, 0}}));
}

// ------------------------------------------------------------------- HTTP

const QByteArray kStatus =
    R"({"disk-space":120,"system-time":"2026-12-13 9:5:7","client-cert-expiration":"2030-1-2 3:4:5",)"
    R"("ca-cert-expiration":"N/A","error-code":0,"kalx-alive":"true","recording-state":"idle"})";

// Two HTTP fakes: the unit tells the page the recorder's address, and the recorder answers status
// and recording requests.
class BackupRecorderLink : public UnitLinkPage {
protected:
    // The page knows the recorder's address through the unit.
    void Find(bool connectToNode = false, const SHWNetworkTimings& timings = TestTimings())
    {
        // The unit's address reply points at the recorder fake; the fader macro reset gets an
        // empty JSON object.
        unit.Script("/backup/ip", QByteArray(R"({"ip":")") + recorder.Address().toUtf8() + "\"}");
        unit.Script("/resetfadermacros", QByteArray("{}"));
        if (connectToNode) {
            Connect(timings);
        } else {
            config->serverEnabled = true;
            MakePage(timings);
            page->ApplyConfig(config);
        }
        // The unit's HTTP port is set after the page exists, since each run makes a new page.
        page->SetUnitHttpPort(unit.Port());
        page->SetBackupCheckSettings(BackupCheckSettings{true, true, true, 10, 1});
    }
    // Keeps the recorder log entries but empties the whole signal log.
    QStringList LogTitles()
    {
        QStringList titles;
        for (const QString& s : log->Take())
            if (s.startsWith("SendBRLogCodeAndQstring("))
                titles << s;
        return titles;
    }

    FakeHttpServer unit;
    FakeHttpServer recorder;
};

TEST_F(BackupRecorderLink, FindsPollsAndRecordsWithTheProgramAtTheRealPeriods)
{
    recorder.Script("/devicestatus", kStatus);
    recorder.Script("/getrecordstate", QByteArray(R"({"error-code":0,"recording-state":"rec"})"));
    recorder.Script("/startrecording", QByteArray(R"({"result":"true"})"));
    // Default timings, except that supervision is driven by hand.
    SHWNetworkTimings real;
    real.supervision = kHour;
    Find(true, real);
    page->SetResetMacrosChecked(true);
    const std::size_t from = node->Frames().size();
    // The first call in a run sends the time, asks the unit for the recorder's address and, with
    // the box ticked, resets the fader macros.
    page->SendSystemTimeInfo();

    // The time, UTC first, from one reading of the clock.
    ASSERT_TRUE(node->WaitFor([&]() { return ToUnit(*node, from).size() >= 2; }));
    const auto times = ToUnit(*node, from);
    EXPECT_EQ(times[0].Id(), 20066u);
    EXPECT_EQ(times[1].Id(), 20045u);
    const QDateTime utc = QDateTime::fromString(QString::fromStdString(times[0].payload), "yyyy-MM-dd HH:mm:ss");
    const QDateTime local = QDateTime::fromString(QString::fromStdString(times[1].payload), "yyyy-MM-dd HH:mm:ss");
    ASSERT_TRUE(utc.isValid());
    ASSERT_TRUE(local.isValid());
    // Both times must lie within 5 s of now.
    EXPECT_LE(std::abs(QDateTime::currentDateTimeUtc().secsTo(QDateTime(utc.date(), utc.time(), Qt::UTC))), 5);
    EXPECT_LE(std::abs(QDateTime::currentDateTime().secsTo(local)), 5);

    ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("SendBRLogCodeAndQstring") > 0; }, 3000));
    EXPECT_EQ(unit.Count("/resetfadermacros"), 1);
    EXPECT_EQ(unit.Count("/backup/ip"), 1);
    // Finding the recorder fetches its status once.
    EXPECT_EQ(recorder.Paths(), QStringList({"/devicestatus"}));
    const BackupRecorderState s = page->GetBackupRecorderState();
    EXPECT_TRUE(s.reachable);
    EXPECT_EQ(s.diskSpace, 120);
    EXPECT_EQ(s.errorCode, 0);
    EXPECT_TRUE(s.unitAlive);
    EXPECT_FALSE(s.recording);
    EXPECT_EQ(s.systemTime, QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7)));
    EXPECT_TRUE(s.clientCertKnown);
    EXPECT_EQ(s.clientCertExpiry, QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5)));
    EXPECT_FALSE(s.caCertKnown);
    EXPECT_EQ(page->GetBackupRecorderAddress(), recorder.Address());
    EXPECT_EQ(page->GetUnitAddress(), "127.0.0.1");
    const QStringList got = log->Take();
    EXPECT_TRUE(got.contains("BRStateChanged()"));
    EXPECT_TRUE(got.contains("SendBRLogCodeAndQstring(Backup recorder OK,Disk space: 120 GB.)")) << got.join("|").toStdString();

    // Recording along with the program, then asked how it went.
    page->setRecordStateChanged(2);
    // Program recording state 2 starts the recorder, after which its record state is asked.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return page->GetBackupRecorderState().recording; }, 3000));
    EXPECT_EQ(recorder.Paths(), QStringList({"/devicestatus", "/startrecording", "/getrecordstate"}));

    // Once per run: a second call sends and asks nothing.
    const std::size_t afterFirst = node->Frames().size();
    // A second call in the same run sends no time and asks nothing.
    page->SendSystemTimeInfo();
    QTest::qWait(100);
    EXPECT_EQ(unit.Count("/backup/ip"), 1);
    EXPECT_EQ(unit.Count("/resetfadermacros"), 1);
    for (const Received& r : ToUnit(*node, afterFirst))
        EXPECT_TRUE(r.Id() != 20066u && r.Id() != 20045u) << r.Id();

    // The periodic record state poll, at a shorter period from here on.
    SHWNetworkTimings quicker = real;
    quicker.periodicCheck = 50;
    // New timings take effect on a running page: the poll now repeats every 50 ms.
    page->SetTimings(quicker);
    ASSERT_TRUE(QTest::qWaitFor([&]() { return recorder.Count("/getrecordstate") >= 3; }, 3000));
}

TEST_F(BackupRecorderLink, AFaultyRecorderIsUnreachableAndReportedOncePerOutage)
{
    struct Case {
        const char* name;
        FakeHttpServer::Answer answer;
        bool reachable;
    };
    // kalx-alive as JSON true instead of the string "true".
    const QByteArray jsonTrue = QByteArray(kStatus).replace(R"("kalx-alive":"true")", R"("kalx-alive":true)");
    // Each faulty answer leaves the recorder unreachable. A JSON true in kalx-alive still leaves
    // it reachable, but with the unit not alive.
    const Case cases[] = {
        {"silent", {200, QByteArray(), 0, true}, false},
        {"500 with HTML", {500, "<html><body>Internal error</body></html>", 0, false}, false},
        {"empty body", {200, QByteArray(), 0, false}, false},
        {"late", {200, kStatus, 1500, false}, false},
        {"not JSON", {200, "status: fine", 0, false}, false},
        {"JSON without the keys", {200, R"({"disk-space":120})", 0, false}, false},
        {"JSON true for \"true\"", {200, jsonTrue, 0, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        recorder.Script("/devicestatus", c.answer);
        Find();
        page->AskKALXforBRIP();
        if (c.reachable) {
            ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("SendBRLogCodeAndQstring") > 0; }, 3000));
            EXPECT_TRUE(page->GetBackupRecorderState().reachable);
            EXPECT_FALSE(page->GetBackupRecorderState().unitAlive);
            EXPECT_EQ(log->Count("InformAboutUnaccessibleBR"), 0);
            continue;
        }
        // The status again after the retry period, and no second report for it.
        ASSERT_TRUE(QTest::qWaitFor([&]() { return recorder.Count("/devicestatus") >= 2; }, 5000));
        QTest::qWait(100);
        const auto requests = recorder.Requests();
        // The second status request comes no sooner than backupRetry (700 ms) after the first.
        EXPECT_GE(requests[1].atMs - requests[0].atMs, TestTimings().backupRetry);
        EXPECT_FALSE(page->GetBackupRecorderState().reachable);
        EXPECT_EQ(log->Count("BRStateChanged"), 0);
        // Only the first failure of an outage is reported; the retry adds no second report.
        EXPECT_EQ(log->Count("InformAboutUnaccessibleBR"), 1);
        const QString message = "Backup recorder can not be accessed on IP: " + recorder.Address() + ".";
        EXPECT_EQ(LogTitles(), QStringList({"SendBRLogCodeAndQstring(Backup recorder unaccessible," + message + ")"}));
        // A new page per row, so each row's count starts at zero.
        page.reset();
    }
}

TEST_F(BackupRecorderLink, RecordRequestsThatFailAreNotSilent)
{
    struct Case {
        const char* name;
        FakeHttpServer::Answer answer;
        bool refused;
    };
    // Only the string "true" counts as accepted: "false" and a JSON true are both refusals. A
    // missing answer makes the recorder unreachable.
    const Case cases[] = {
        {"refused", {200, R"({"result":"false"})", 0, false}, true},
        {"JSON true for \"true\"", {200, R"({"result":true})", 0, false}, true},
        {"no answer", {200, QByteArray(), 0, true}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.Clear();
        recorder.Script("/devicestatus", kStatus);
        recorder.Script("/startrecording", c.answer);
        SHWNetworkTimings timings = TestTimings();
        // The periodic poll is pushed out of reach, so every request counted comes from the step
        // under test.
        timings.periodicCheck = kHour;
        Find(false, timings);
        page->AskKALXforBRIP();
        ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("SendBRLogCodeAndQstring") > 0; }, 3000));
        log->Take();
        page->setRecordStateChanged(2);
        if (c.refused) {
            // Asked again while the program records.
            ASSERT_TRUE(QTest::qWaitFor([&]() { return recorder.Count("/startrecording") >= 2; }, 3000));
            const QStringList got = log->Take();
            EXPECT_TRUE(got.contains("SendBRLogCodeAndQstring(Backup recorder refused the request,/startrecording)"))
                << got.join("|").toStdString();
            EXPECT_TRUE(got.contains("BRStateChanged()"));
            EXPECT_EQ(recorder.Count("/getrecordstate"), 0);
            EXPECT_TRUE(page->GetBackupRecorderState().reachable);
        } else {
            // Unreachable after the reply time, then the status is asked for again.
            ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("BRStateChanged") == 1; }, 3000));
            EXPECT_FALSE(page->GetBackupRecorderState().reachable);
            ASSERT_TRUE(QTest::qWaitFor([&]() { return recorder.Count("/devicestatus") >= 2; }, 3000));
        }
        page.reset();
    }
}

TEST_F(BackupRecorderLink, WarnsOnceAboutSpaceAndCertificates)
{
    const QString format = "yyyy-M-d h:m:s";
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        const char* name;
        QString clientCert;
        int space;
        int errorCode;
        int statuses;
        int boxes;
        QStringList titles;
    };
    const QString ok = "Backup recorder OK";
    const QString certs = "Backup recorder certificates will expire soon";
    // A certificate 31 days from expiry warns and one 32 days away does not. N/A or empty means no
    // warning. Disk space equal to the threshold of 10 is fine, while 9 warns. A warning is shown
    // once, so a second status after it logs OK without a second box.
    const Case cases[] = {
        {"N/A", "N/A", 120, 0, 1, 0, {ok}},
        {"empty", "", 120, 0, 1, 0, {ok}},
        {"31 days", now.addDays(31).toString(format), 120, 0, 1, 1, {certs}},
        {"32 days", now.addDays(32).toString(format), 120, 0, 1, 0, {ok}},
        {"expired, twice", now.addDays(-2).toString(format), 120, 0, 2, 1, {certs, ok}},
        {"space equal to threshold", "N/A", 10, 0, 1, 0, {ok}},
        {"space under threshold", "N/A", 9, 0, 2, 1, {"Backup rceroder reports low space", ok}},
        {"low space and certificates", now.addDays(3).toString(format), 9, 0, 1, 2, {certs}},
        {"error first", "N/A", 120, 2, 2, 0, {ok}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.Clear();
        QByteArray status = R"({"disk-space":)" + QByteArray::number(c.space) + R"(,"client-cert-expiration":")" +
                            c.clientCert.toUtf8() + R"(","error-code":)" + QByteArray::number(c.errorCode) +
                            R"(,"recording-state":"idle"})";
        recorder.Script("/devicestatus", status);
        SHWNetworkTimings timings = TestTimings();
        timings.periodicCheck = kHour;
        Find(false, timings);
        page->AskKALXforBRIP();
        for (int i = 0; i < c.statuses; ++i) {
            if (i > 0)
                page->AskBackupForState();
            ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("BRStateChanged") == i + 1; }, 3000));
            // The warnings follow the state a moment later.
            ASSERT_TRUE(WaitPastTimer(30));
        }
        QStringList titles;
        for (const QString& s : LogTitles())
            titles << s.mid(int(strlen("SendBRLogCodeAndQstring("))).section(',', 0, 0);
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(int(boxes.Shown().size()), c.boxes);
        for (const auto& box : boxes.Shown())
            EXPECT_EQ(box.title, "Notavi KALX");
        page.reset();
    }
}

TEST_F(BackupRecorderLink, RefusesARecorderAddressThatIsNoDottedIPv4)
{
    // An address with a user, port and path is refused, so the page keeps no recorder address.
    unit.Script("/backup/ip", QByteArray(R"({"ip":"user@127.0.0.1:8080/x#"})"));
    config->serverEnabled = true;
    MakePage();
    page->ApplyConfig(config);
    page->SetUnitHttpPort(unit.Port());
    page->SetBackupCheckSettings(BackupCheckSettings{true, true, true, 10, 1});
    StderrCapture err;
    page->AskKALXforBRIP();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return unit.Count("/backup/ip") == 1; }, 3000));
    // The answer reaches the page after the unit has sent it.
    ASSERT_TRUE(QTest::qWaitFor([&]() { return err.Holds("Backup recorder address refused"); }, 10000));
    EXPECT_TRUE(page->GetBackupRecorderAddress().isEmpty());

    // An empty answer is asked again a little later.
    unit.Script("/backup/ip", FakeHttpServer::Answer{200, QByteArray(), 0, false});
    page->AskKALXforBRIP();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return unit.Count("/backup/ip") >= 3; }, 3000));
}

// The main window asks for the time and the recorder's address 500 ms after
// every connection; the unit gets them, and the reset of its fader macros,
// once per run however often the link drops and comes back.
TEST_F(BackupRecorderLink, FiveReconnectionsSendTheTimeAndTheRequestsOnce)
{
    recorder.Script("/devicestatus", kStatus);
    Find(true);
    page->SetResetMacrosChecked(true);
    // Mirrors the main window: each reconnection asks for the time information 5 ms later.
    QObject::connect(page.get(), &CVTXHWNetworkPrefsDlg::ConnectionStateChanged, page.get(), [&](bool up) {
        if (up)
            QTimer::singleShot(5, page.get(), &CVTXHWNetworkPrefsDlg::SendSystemTimeInfo);
    });
    page->SendSystemTimeInfo();  // the first connection's call, made before the connection above
    for (int i = 0; i < 5; ++i) {
        Ticks(6);
        ASSERT_FALSE(page->IsConnected()) << "cycle " << i;
        Ticks(1);
        ASSERT_TRUE(QTest::qWaitFor([&]() { return page->IsConnected(); }, 5000)) << "cycle " << i;
        QTest::qWait(30);
    }
    // One connection plus five drops and five returns makes 11 state changes.
    EXPECT_EQ(log->Count("ConnectionStateChanged"), 11);
    // The first call's time, requests and the address it asked for have all come.
    const auto arrived = [&](unsigned id) {
        const auto messages = ToUnit(*node);
        return std::any_of(messages.begin(), messages.end(), [id](const Received& r) { return r.Id() == id; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&]() {
        return arrived(20066u) && arrived(20045u) && unit.Count("/resetfadermacros") > 0 &&
               page->GetBackupRecorderAddress() == recorder.Address();
    }, 10000));
    QTest::qWait(200);
    // Each time message went exactly once, whatever the number of reconnections.
    int utc = 0, local = 0;
    for (const Received& r : ToUnit(*node)) {
        utc += r.Id() == 20066u;
        local += r.Id() == 20045u;
    }
    EXPECT_EQ(utc, 1);
    EXPECT_EQ(local, 1);
    EXPECT_EQ(unit.Count("/resetfadermacros"), 1);
    EXPECT_EQ(unit.Count("/backup/ip"), 1);
    EXPECT_EQ(page->GetBackupRecorderAddress(), recorder.Address());
}

// While the unit's answer is empty one question loop runs, however often it is
// started; it goes on through an outage of the link, so the address asked for
// once per run still arrives, and it ends when the link is switched off.
TEST_F(BackupRecorderLink, OneAddressLoopThatOutlastsAnOutageAndEndsWithTheSwitch)
{
    Find(true);
    unit.Script("/backup/ip", FakeHttpServer::Answer{200, QByteArray(), 0, false});
    page->SendSystemTimeInfo();
    // Four starts still run a single loop.
    for (int i = 0; i < 4; ++i)
        page->AskKALXforBRIP();
    QElapsedTimer running;
    running.start();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return running.elapsed() >= 800 && unit.Count("/backup/ip") >= 3; }, 10000));
    const int asked = unit.Count("/backup/ip");
    // One loop asks once per retry period (80 ms) at most, and it keeps asking.
    EXPECT_GE(asked, 3);
    // One loop asks at most once per 80 ms, so after 800 ms it has asked at most 12 times.
    EXPECT_LE(asked, int(running.elapsed() / 80) + 2) << asked;

    // The link drops: the questions go on, and the answer that comes is taken.
    node.reset();
    Ticks(6);
    ASSERT_FALSE(page->IsConnected());
    const int atDrop = unit.Count("/backup/ip");
    ASSERT_TRUE(QTest::qWaitFor([&]() { return unit.Count("/backup/ip") >= atDrop + 2; }, 3000));
    unit.Script("/backup/ip", QByteArray(R"({"ip":")") + recorder.Address().toUtf8() + "\"}");
    ASSERT_TRUE(QTest::qWaitFor([&]() { return page->GetBackupRecorderAddress() == recorder.Address(); }, 3000));
    const int answered = unit.Count("/backup/ip");
    QTest::qWait(300);
    EXPECT_EQ(unit.Count("/backup/ip"), answered);

    // Switched off while asking: no more questions.
    unit.Script("/backup/ip", FakeHttpServer::Answer{200, QByteArray(), 0, false});
    page->AskKALXforBRIP();
    ASSERT_TRUE(QTest::qWaitFor([&]() { return unit.Count("/backup/ip") >= answered + 2; }, 3000));
    config->serverEnabled = false;
    // Switching the link off ends the loop within 200 ms.
    page->ApplyConfig(config);
    QTest::qWait(200);
    const int atSwitch = unit.Count("/backup/ip");
    QTest::qWait(400);
    EXPECT_EQ(unit.Count("/backup/ip"), atSwitch);
}

// --------------------------------------------------------------- JACK check

TEST_F(UnitLinkPage, JackCheckAsksTheUnitToRestartWithoutValidPorts)
{
    struct Case {
        const char* name;
        QString script;
        bool restart;
        int minTicks;
    };
    QString tenLines;
    for (int i = 0; i < 10; ++i)
        tenLines += QString("system:capture_%1\\n").arg(i + 1);
    // The fake jack_lsp prints ten capture ports, so a restart is asked. An eleventh port means no
    // restart. A script that sleeps is cut off at the 2000 ms limit and also leads to a restart.
    const Case cases[] = {
        {"10 lines", "printf '" + tenLines + "'", true, 0},
        {"11 lines", "printf '" + tenLines + "Notavi KALX:out_1\\n'", false, 0},
        // Cut off at the (shortened) time limit while the window goes on.
        {"sleeping", "exec sleep 35", true, 10},
    };
    TempDir bin;
    // The fake folder goes first in PATH, so the page runs the fake jack_lsp.
    settings.SetEnv("PATH", bin.path() + ":" + qgetenv("PATH").toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile fake(QString::fromStdString(bin.path()) + "/jack_lsp");
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fake.write(("#!/bin/sh\n" + c.script + "\n").toUtf8());
        fake.close();
        fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Connect();
        log->Take();
        const std::size_t from = node->Frames().size();

        // The window keeps going while the list is awaited.
        int ticks = 0;
        QTimer probe;
        // A 10 ms timer counts event loop turns, which shows the window kept running while the
        // list was awaited.
        QObject::connect(&probe, &QTimer::timeout, [&]() { ++ticks; });
        probe.start(10);
        QElapsedTimer clock;
        clock.start();
        page->SendJackShouldBeReadyToKALX();
        EXPECT_LT(clock.elapsed(), 2000);  // not the list's own time: the ticks show the window went on
        QTest::qWait(c.restart ? 0 : 300);
        if (c.restart)
            ASSERT_TRUE(QTest::qWaitFor([&]() { return log->Count("SendLogStrings") == 1; }, 8000));
        probe.stop();
        EXPECT_GE(ticks, c.minTicks);
        const QStringList got = log->Take();
        const auto sent = ToUnit(*node, from);
        if (c.restart) {
            EXPECT_EQ(got, QStringList({"SendLogStrings(KALX - Jack stream - KALX asked to restart,Valid Jack "
                                        "connections not found, KALX asked to process force restart of Jack)"}));
            ASSERT_TRUE(node->WaitFor([&]() { return !ToUnit(*node, from).empty(); }));
            // The restart request goes to the unit as id 20067 with the value 1.
            EXPECT_EQ(ToUnit(*node, from)[0].Id(), 20067u);
            EXPECT_EQ(ToUnit(*node, from)[0].Int(), 1);
        } else {
            EXPECT_EQ(got, QStringList());
            EXPECT_TRUE(sent.empty());
        }
        page.reset();
    }
}

// ---------------------------------------------------------------- web page

TEST_F(UnitLinkPage, OpensTheUnitsPageWithTheBrowserOrFallsBack)
{
    config->serverEnabled = true;
    MakePage();
    page->ApplyConfig(config);
    TempDir folder;
    const QString browser = QString::fromStdString(folder.path()) + "/browser";
    QFile(browser).open(QIODevice::WriteOnly);

    struct Case {
        const char* name;
        QString path;
        int startResult;
        bool fallback;
    };
    // An existing browser file is started with the unit's page URL. A folder, no path, or a start
    // that fails all fall back to the system URL opener with the same URL, plus a box saying the
    // recommended browser was not found.
    const Case cases[] = {
        {"a browser", browser, 0, false},
        {"a folder", QString::fromStdString(folder.path()), 0, true},
        {"none", QString(), 0, true},
        {"a browser that does not start", browser, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLauncherRecorder launcher;
        launcher.SetResult(c.startResult);
        CUrlOpenerRecorder opener;
        boxes.Clear();
        page->SetBrowserPath(c.path);
        page->OpenKALXurl();
        if (!c.fallback) {
            ASSERT_EQ(launcher.Starts().size(), 1u);
            EXPECT_EQ(launcher.Starts()[0].argv,
                      std::vector<std::string>({browser.toStdString(), "http://127.0.0.1/userview"}));
        }
        EXPECT_EQ(opener.Opened().size(), c.fallback ? 1u : 0u);
        if (c.fallback) {
            EXPECT_EQ(opener.Opened()[0].toString(), "http://127.0.0.1/userview");
            ASSERT_EQ(boxes.Shown().size(), 1u);
            EXPECT_EQ(boxes.Shown()[0].title, "Recommended browser not found");
        }
    }
}

}  // namespace

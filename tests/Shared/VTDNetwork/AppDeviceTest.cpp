/*
 * Tests the application device against a FakeDeviceNode server on a local port. The fixture
 * connects the device and waits for the two handshake frames and the first callback. The tests
 * then check the handshake, the answer to the server's identification request, the exact wire text
 * of each sender, and which incoming frames reach the message callback. Stand-alone tests cover
 * Init by device type, where the configuration file is read from, and the CVTDHWLib facade, whose
 * static Device() gives one device to every instance.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DeviceTestHelpers.h"
#include "FakeDeviceNode.h"
#include "NetworkTestHelpers.h"
#include "RecordTestHelpers.h"
#include "StderrCapture.h"
#include "TempDir.h"
#include "VTDAppDevice.h"

using namespace Veltrona;
using namespace Veltrona::test;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

// A node configuration file that gives the component an ID.
std::string IdFile(int id)
{
    return std::string(Veltrix::test::kPlistHead) + "<dict><key>ID</key><integer>" + std::to_string(id) +
           "</integer></dict></plist>\n";
}

std::vector<std::string> Texts(const std::vector<FakeDeviceNode::Frame>& frames)
{
    std::vector<std::string> out;
    for (const FakeDeviceNode::Frame& f : frames)
        out.push_back(f.data);
    return out;
}

// An application device connected to the fake server node, past the handshake.
class AppDeviceLink : public ::testing::Test {
protected:
    void Connect()
    {
        // The callback is set before Start so the call made during the handshake is logged;
        // Connect returns only once two frames and one call have arrived.
        device.SetMessageCallback(calls.Callback());
        device.GetNetwork().SetLimits(QuickLimits());
        device.SetDestination("127.0.0.1", node.Port());
        ASSERT_EQ(device.Start(), 0);
        ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 2; }));
        ASSERT_TRUE(calls.WaitFor(1));
    }
    // Waits until the node holds `count` frames.
    bool FramesArrive(std::size_t count)
    {
        return node.WaitFor([&]() { return node.Frames().size() >= count; });
    }

    FakeDeviceNode node;
    CallLog calls;
    CVTDAppDevice device;
};

}  // namespace

TEST_F(AppDeviceLink, HandshakeIdentifiesAndReportsTheConnection)
{
    Connect();
    const std::vector<std::string> frames = Texts(node.Frames());
    ASSERT_EQ(frames.size(), 2u);
    // The device first sends its card line under the single word 10000, then its own address under
    // 10006; the single callback reports 10001 with the value 1.
    EXPECT_EQ(frames[0], WireText({10000}, 1, 9, CardLine("127.0.0.1")));
    EXPECT_EQ(frames[1], WireText({10006}, 1, 8, "127.0.0.1"));
    const std::vector<CallLog::Call> seen = calls.All();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], CallLog::Call(10001, {1}));

    // The server is the one peer: type 2 under the client's report of it.
    const std::vector<VTDPeerEntry> peers = device.GetPeers();
    ASSERT_EQ(peers.size(), 1u);
    EXPECT_EQ(peers[0].type, 2);
    EXPECT_EQ(peers[0].address, "127.0.0.1");
    EXPECT_EQ(peers[0].port, 1234u);
    EXPECT_EQ(device.GetHostComponent()->FindParameter(10001)->boolValue, 1);
}

TEST_F(AppDeviceLink, AnswersTheServersIdentificationRequest)
{
    Connect();
    struct Case {
        std::string payload;
        std::string answeredAddress;
    };
    const Case cases[] = {
        {CardLine("10.0.0.7"), "10.0.0.7"},
        // A record that does not load gives the default address.
        {"<dict><key>IPAddress</key>", "127.0.0.1"},
    };
    // Counts node frames: the two handshake frames, plus one answer per case.
    std::size_t expected = 2;
    for (const Case& c : cases) {
        // Command and value type of the request are the server's business.
        node.SendText(WireText({10000}, 7, 0, c.payload));
        ++expected;
        ASSERT_TRUE(FramesArrive(expected)) << c.payload;
        // The answer goes under the two words 2 and 10000 with command 3 and value type 9, its
        // card line carries a second argument of 1, and the device's node address follows the
        // answered one.
        EXPECT_EQ(node.Frames().back().data, WireText({2, 10000}, 3, 9, CardLine(c.answeredAddress, 1)));
        EXPECT_EQ(device.GetNetwork().GetNodeAddress(), c.answeredAddress);
    }
}

TEST_F(AppDeviceLink, SendersWriteTheirMessagesByteForByte)
{
    struct Case {
        const char* name;
        std::function<void(CVTDAppDevice&)> send;
        std::string wire;  // empty: nothing goes out
    };
    const std::string half("\x00\x00\x00\x00\x00\x00\xe0\x3f", 8);
    // The expected transport values fit first + 16 × second: (2, 1) gives 18 and (1, 3) gives 49.
    // SendIntValue takes ids 10003 to 20045 only, RequestIntValue turns down 20066 and
    // SendDoubleValue turns down 10002, while UTC time and JACK ready still go out under 20066 and
    // 20067.
    const Case cases[] = {
        {"record, stopped", [](CVTDAppDevice& d) { d.SendTransportState(2, 1); }, WireText({2, 4, 20026}, 2, 6, IntBytes(18))},
        {"playing", [](CVTDAppDevice& d) { d.SendTransportState(1, 3); }, WireText({2, 4, 20026}, 2, 6, IntBytes(49))},
        {"below the id range", [](CVTDAppDevice& d) { d.SendIntValue(10002, 1); }, ""},
        {"above the id range", [](CVTDAppDevice& d) { d.SendIntValue(20046, 1); }, ""},
        {"first id", [](CVTDAppDevice& d) { d.SendIntValue(10003, -2); }, WireText({2, 4, 10003}, 2, 6, IntBytes(-2))},
        {"last id", [](CVTDAppDevice& d) { d.SendIntValue(20045, 1); }, WireText({2, 4, 20045}, 2, 6, IntBytes(1))},
        {"request out of range", [](CVTDAppDevice& d) { d.RequestIntValue(20066); }, ""},
        {"double out of range", [](CVTDAppDevice& d) { d.SendDoubleValue(10002, 0.5); }, ""},
        {"int request", [](CVTDAppDevice& d) { d.RequestIntValue(20030); }, WireText({2, 4, 20030}, 1, 6)},
        {"double request", [](CVTDAppDevice& d) { d.RequestDoubleValue(20009); }, WireText({2, 4, 20009}, 1, 2)},
        {"double value", [](CVTDAppDevice& d) { d.SendDoubleValue(20034, 0.5); }, WireText({2, 4, 20034}, 2, 2, half)},
        {"local time", [](CVTDAppDevice& d) { d.SendLocalTime("2026-03-01 09:05:00"); },
         WireText({2, 4, 20045}, 2, 8, "2026-03-01 09:05:00")},
        {"UTC time", [](CVTDAppDevice& d) { d.SendUtcTime("2026-03-01 08:05:00"); },
         WireText({2, 4, 20066}, 2, 8, "2026-03-01 08:05:00")},
        {"JACK restart", [](CVTDAppDevice& d) { d.SendJackReady(1); }, WireText({2, 4, 20067}, 2, 6, IntBytes(1))},
        {"record time", [](CVTDAppDevice& d) { d.SendRecordTime(3601); }, WireText({2, 4, 20024}, 2, 6, IntBytes(3601))},
        {"playback time", [](CVTDAppDevice& d) { d.SendPlaybackTime(0); }, WireText({2, 4, 20025}, 2, 6, IntBytes(0))},
    };

    // Before the connection nothing goes out at all.
    for (const Case& c : cases)
        c.send(device);
    device.SendAlive();
    Connect();

    // The two handshake frames open the list, and the comparison below starts after them at index
    // 2, so anything queued before Connect would shift the frames and break the count.
    std::vector<std::string> expected = Texts(node.Frames());
    ASSERT_EQ(expected.size(), 2u);
    for (const Case& c : cases) {
        c.send(device);
        if (!c.wire.empty())
            expected.push_back(c.wire);
    }
    // The alive check closes the run: every message before it has been written.
    device.SendAlive();
    // Goes out under the words 2 and 10007 with command 14, type 6 and value 0; the literal pins
    // its exact bytes.
    const std::string alive = WireText({2, 10007}, 14, 6, IntBytes(0));
    EXPECT_EQ(alive, std::string("\x02\x02\x0e\x06" "0002" "2717" "00000000"));
    expected.push_back(alive);
    ASSERT_TRUE(FramesArrive(expected.size()));
    const std::vector<std::string> sent = Texts(node.Frames());
    ASSERT_EQ(sent.size(), expected.size());
    for (std::size_t i = 2; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], expected[i]) << "frame " << i;
}

TEST_F(AppDeviceLink, HandsTheUnitsTwoWordMessagesToTheCallback)
{
    Connect();
    struct Case {
        const char* name;
        std::string frame;
        bool binary;
        bool delivered;
        std::uint32_t id;
    };
    // Frames with exactly two words reach the callback whatever the first word, the command or
    // text versus binary. Three words, link state 10001, one word other than 10000, text that is
    // no message, a first byte of 3, and an empty frame do not.
    const Case cases[] = {
        {"value", WireText({1, 20000}, 2, 6, IntBytes(1)), false, true, 20000},
        {"other first word", WireText({9, 20000}, 2, 6, IntBytes(1)), false, true, 20000},
        {"request command", WireText({1, 20000}, 1, 6, IntBytes(1)), false, true, 20000},
        {"binary frame", WireText({1, 20002}, 2, 6, IntBytes(1)), true, true, 20002},
        {"three words", WireText({2, 1, 20000}, 2, 6, IntBytes(1)), false, false, 0},
        {"link state from the wire", WireText({1, 10001}, 2, 6, std::string(1, '\0')), false, false, 0},
        {"one word other than 10000", WireText({20000}, 2, 6, IntBytes(1)), false, false, 0},
        {"not a message", "garbage", false, false, 0},
        {"other version", std::string("\x03") + WireText({1, 20000}, 2, 6, IntBytes(1)).substr(1), false, false, 0},
        {"empty frame", "", false, false, 0},
    };
    StderrCapture stderrText;
    std::vector<CallLog::Call> expected = calls.All();
    for (const Case& c : cases) {
        if (c.binary)
            node.SendBinary(c.frame);
        else
            node.SendText(c.frame);
        if (c.delivered)
            expected.emplace_back(c.id, Bytes(IntBytes(1)));
    }
    const std::string json = R"({"0":{"peak":-3}})";
    // A JSON text under 20065 with type 8 is handed on as its raw bytes; WaitFor counts up to it
    // as the last expected call.
    node.SendText(WireText({1, 20065}, 2, 8, json));
    expected.emplace_back(20065, Bytes(json));
    ASSERT_TRUE(calls.WaitFor(expected.size()));
    EXPECT_EQ(calls.All(), expected);

    // Frames that do not parse cost one line, not one each.
    const std::string err = stderrText.Take();
    std::size_t lines = 0;
    for (std::size_t at = err.find("does not parse"); at != std::string::npos; at = err.find("does not parse", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << err;
}

TEST(VTDAppDevice, InitWithoutATypeDoesNothing)
{
    CVTDAppDevice device;
    // Type -1 returns 1 and creates no parameter 10000; type 1 returns 0 and creates parameters
    // 10000 and 10002.
    EXPECT_EQ(device.Init(nullptr, -1), 1);
    EXPECT_FALSE(device.GetHostComponent()->FindParameter(10000));
    EXPECT_EQ(device.Init(nullptr, 1), 0);
    EXPECT_TRUE(device.GetHostComponent()->FindParameter(10000));
    EXPECT_TRUE(device.GetHostComponent()->FindParameter(10002));
}

TEST(VTDAppDevice, ReadsItsConfigurationBesideTheProgramOnly)
{
    const std::string besideProgram = CVTDAppDevice::ConfigurationFile();
    ASSERT_FALSE(besideProgram.empty());
    // A file already beside the program would also be read by the first device below and spoil the
    // check on the current folder.
    ASSERT_FALSE(std::filesystem::exists(besideProgram)) << "left over from an earlier run: " << besideProgram;

    // A file in the starter's current folder is not the node's.
    TempDir dir;
    std::ofstream(dir.file("configuration.devcfg")) << IdFile(77);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // Back and Remove undo the folder change and delete the file in their destructors, so an
    // ASSERT that returns early still cleans up.
    struct Back {
        std::filesystem::path to;
        ~Back() { std::filesystem::current_path(to); }
    } back{before};
    {
        CVTDAppDevice device;
        // Start reads the ID from the file; the check does not need port 1 to answer.
        device.SetDestination("127.0.0.1", 1);
        device.Start();
        EXPECT_NE(device.GetHostComponent()->id, 77);
    }
    struct Remove {
        std::string file;
        ~Remove() { std::filesystem::remove(file); }
    } remove{besideProgram};
    std::ofstream(besideProgram) << IdFile(78);
    CVTDAppDevice device;
    device.SetDestination("127.0.0.1", 1);
    device.Start();
    EXPECT_EQ(device.GetHostComponent()->id, 78);
}

TEST(VTDHWLib, KeepsOneApplicationDevice)
{
    // A typed null, so EXPECT_EQ compares two pointers of the same type.
    CVTDAppDevice* none = nullptr;
    {
        // Deleting without a device, and forwarding to none, do nothing.
        std::unique_ptr<CVTDHWLib> lib(CVTDHWLib::Create());
        lib->DeleteDevice();
        lib->DeleteDevice();
        EXPECT_EQ(CVTDHWLib::Device(), none);
        lib->SendAlive();
        lib->SendIntValue(20043, 1);
        // Start returns 1 when there is no device to drive.
        EXPECT_EQ(lib->Start(), 1);
    }
    std::unique_ptr<CVTDHWLib> first(CVTDHWLib::Create());
    CVTDAppDevice* device = CVTDHWLib::Device();
    ASSERT_NE(device, nullptr);
    // A second Create still leaves a device in place, as Device() is static and so the same for
    // both instances.
    std::unique_ptr<CVTDHWLib> second(CVTDHWLib::Create());
    EXPECT_NE(CVTDHWLib::Device(), nullptr);

    // The facade drives the device: against the node it links up and reports.
    FakeDeviceNode node;
    CallLog calls;
    second->SetMessageCallback(calls.Callback());
    second->SetDestination("127.0.0.1", node.Port());
    EXPECT_EQ(second->Start(), 0);
    ASSERT_TRUE(calls.WaitFor(1));
    ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 2; }));
    second->SendTransportState(1, 1);
    ASSERT_TRUE(node.WaitFor([&]() { return node.Frames().size() >= 3; }));
    // SendTransportState(1, 1) gives 17, the same first + 16 × second pattern as in the sender
    // cases.
    EXPECT_EQ(node.Frames()[2].data, WireText({2, 4, 20026}, 2, 6, IntBytes(17)));
    // Deleting through the second instance clears the device that Device() gives both instances.
    second->DeleteDevice();
    EXPECT_EQ(CVTDHWLib::Device(), none);
}

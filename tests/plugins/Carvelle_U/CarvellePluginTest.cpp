// The recorder's processor and controller in-process: the state record in
// and out, configuration messages, the bus rule of process, and the
// controller's copy of the record.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "FrameworkTestHost.h"
#include "RecorderTestSupport.h"
#include "TempDir.h"
#include "VTXCarvelle.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;
using namespace rectest;
using fwtest::Block;
using fwtest::ChunkStream;
using fwtest::ListChanges;
using fwtest::RecordingPoint;

namespace {

// Builds the record text with both keys in this fixed order and compact form; several tests
// compare getState output byte for byte against it, so this is also the form the processor writes
// back.
std::string StateText(const std::string& path, int channels)
{
    return "<dict><key>Current File Path</key><string>" + path +
           "</string><key>Current Channels Number</key><integer>" + std::to_string(channels) + "</integer></dict>";
}

// Each test gets a processor initialised against the shared host instance and connected to a
// RecordingPoint, so any message the processor sends back lands in peer.received; TearDown
// disconnects before terminating.
class CarvelleProcessor : public testing::Test {
protected:
    void SetUp() override
    {
        // adopt takes over the reference that new gives without adding one, so the IPtr's release
        // at the end of the test is the only one.
        processor = IPtr<CVTXCarvelle>::adopt(new CVTXCarvelle);
        ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        processor->connect(&peer);
    }
    void TearDown() override
    {
        processor->disconnect(&peer);
        processor->terminate();
    }

    // Wraps the text in a ChunkStream and returns setState's result unchecked, so tests can expect
    // kResultFalse as well as kResultOk.
    tresult SetState(const std::string& text)
    {
        auto stream = IPtr<ChunkStream>::adopt(new ChunkStream(text));
        return processor->setState(stream.get());
    }
    std::string GetState()
    {
        auto stream = IPtr<ChunkStream>::adopt(new ChunkStream);
        // Checked with EXPECT rather than ASSERT, so a failed getState is reported and the test
        // still compares whatever was written.
        EXPECT_EQ(processor->getState(stream.get()), kResultOk);
        return stream->written;
    }
    tresult Send(int command, const std::string& address, const std::string& data)
    {
        // The message comes from the GUI connection with an empty fourth field; serialising must
        // return 0, and the text goes to notify inside a VST3 data message, whose result is
        // returned.
        CVTXConfigMessage message(kGUIConnection, "Test", address, "", command, data);
        std::string text;
        EXPECT_EQ(message.SerializeToString(text), 0);
        IPtr<IMessage> m = MakeVST3DataMessage(text);
        return processor->notify(m.get());
    }
    // Reads the engine's configuration, the record that setState and the configuration messages
    // change, without taking its lock; tests read it only after the change has returned or the
    // writer has caught up.
    const CVTXAudioRecorderLiteCfg& Record() { return *processor->Engine()->GetConfig(); }

    TempDir dir;
    IPtr<CVTXCarvelle> processor;
    RecordingPoint peer;
};

TEST_F(CarvelleProcessor, StateRightAfterInitializeHasNoKeys)
{
    // No setState has run yet, so the record has no keys and the stored state is an empty dict.
    EXPECT_EQ(GetState(), "<dict />");
}

TEST_F(CarvelleProcessor, StateOpensTheFileItNamesAndComesBackAsGiven)
{
    const std::string path = dir.file("S.w64");
    const std::string text = StateText(path, 4);
    ASSERT_EQ(SetState(text), kResultOk);
    // Created, empty, with the record's channels, before setState returned.
    const ReadBack file = ReadFile(path);
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.info.channels, 4);
    // No setupProcessing has run in this test, so the rate is the one the engine starts with.
    EXPECT_EQ(file.info.samplerate, 48000);
    EXPECT_EQ(file.info.frames, 0);
    // getState returns exactly the text that was given.
    EXPECT_EQ(GetState(), text);

    // The controller gets the same bytes and keeps its own copy.
    auto controller = IPtr<CVTXCarvelleEditController>::adopt(new CVTXCarvelleEditController);
    ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);
    auto in = IPtr<ChunkStream>::adopt(new ChunkStream(text));
    EXPECT_EQ(controller->setState(in.get()), kResultOk);
    EXPECT_EQ(controller->GetRecord()->currentFilePath, path);
    EXPECT_EQ(controller->GetRecord()->currentChannelsNumber, 4);
    auto out = IPtr<ChunkStream>::adopt(new ChunkStream);
    EXPECT_EQ(controller->getState(out.get()), kResultOk);
    EXPECT_EQ(out->written, text);
    controller->terminate();
}

TEST_F(CarvelleProcessor, StatesThatSayNothingUsable)
{
    const std::string path = dir.file("S.w64");
    ASSERT_EQ(SetState(StateText(path, 2)), kResultOk);

    // An empty stream leaves the record as it was.
    EXPECT_EQ(SetState(""), kResultOk);
    EXPECT_EQ(Record().currentFilePath, path);
    EXPECT_EQ(Record().currentChannelsNumber, 2);
    // No stream at all.
    EXPECT_EQ(processor->setState(nullptr), kResultFalse);
    EXPECT_EQ(Record().currentFilePath, path);

    // Text that does not parse is refused: the record stays, no other file is named.
    const std::string other = dir.file("T.w64");
    const std::string before = GetState();
    // The dict and string are never closed, so this is text that does not parse.
    EXPECT_EQ(SetState("<dict><key>Current File Path</key><string>" + other), kResultFalse);
    EXPECT_EQ(Record().currentFilePath, path);
    EXPECT_EQ(Record().currentChannelsNumber, 2);
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(GetState(), before);
}

TEST_F(CarvelleProcessor, ConfigurationMessagesUpdateTheRecordAndAreNeverAnswered)
{
    const std::string path = dir.file("S.w64");
    ASSERT_EQ(SetState(StateText(path, 4)), kResultOk);

    struct Case {
        const char* name;
        int command;
        const char* address;
        std::string data;
        std::string path;
        VTXLong channels;
    };
    const std::string second = dir.file("B.w64");
    // Cases run in order, and each expectation builds on the one before. The update sets the count
    // to 2. The query and the message to address "Other" change nothing, even though the latter
    // carries both keys. A set with no record key also leaves path and 2. Only the last case
    // switches to the second file with 3 channels.
    const Case cases[] = {
        {"channels only", CmdUpdate, "<dict></dict>", "<dict><key>Current Channels Number</key><integer>2</integer></dict>",
         path, 2},
        {"a query", CmdQuery, "<dict></dict>", "", path, 2},
        {"another address", CmdUpdate, "Other", StateText(second, 6), path, 2},
        {"no key of the record", CmdSet, "<dict></dict>", "<dict><key>Name</key><string>x</string></dict>", path, 2},
        {"set, both keys", CmdSet, "<dict></dict>", StateText(second, 3), second, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.command, c.address, c.data), kResultOk);
        // The file change is carried out by the writer, so the test waits for it before reading
        // the record.
        ASSERT_TRUE(processor->Engine()->WaitForWriter());
        EXPECT_EQ(Record().currentFilePath, c.path);
        EXPECT_EQ(Record().currentChannelsNumber, c.channels);
        EXPECT_EQ(processor->Engine()->GetChannelCount(), c.channels);
    }
    EXPECT_TRUE(peer.received.empty());
    // The channel count applies to the next file created.
    EXPECT_EQ(ReadFile(path).info.channels, 4);
    EXPECT_EQ(ReadFile(second).info.channels, 3);
}

TEST_F(CarvelleProcessor, ASetReplacesTheRecordAndAnUpdateMerges)
{
    const std::string path = dir.file("S.w64");
    ASSERT_EQ(SetState(StateText(path, 4)), kResultOk);
    // An update takes the keys it gives.
    EXPECT_EQ(Send(CmdUpdate, "<dict></dict>", "<dict><key>Current Channels Number</key><integer>2</integer></dict>"),
              kResultOk);
    ASSERT_TRUE(processor->Engine()->WaitForWriter());
    EXPECT_EQ(Record().currentFilePath, path);
    EXPECT_EQ(Record().currentChannelsNumber, 2);
    // A set is the whole record: the path the host cleared is gone, here and in
    // the stored state.
    EXPECT_EQ(Send(CmdSet, "<dict></dict>", "<dict><key>Current Channels Number</key><integer>3</integer></dict>"),
              kResultOk);
    ASSERT_TRUE(processor->Engine()->WaitForWriter());
    EXPECT_EQ(Record().currentFilePath, "");
    EXPECT_EQ(Record().currentChannelsNumber, 3);
    EXPECT_EQ(GetState(), "<dict><key>Current Channels Number</key><integer>3</integer></dict>");
}

TEST_F(CarvelleProcessor, RecordsTheOneInputBusAndReportsOnlyWithOne)
{
    const std::string path = dir.file("S.w64");
    ASSERT_EQ(SetState(StateText(path, 2)), kResultOk);
    // Realtime processing with 32-bit samples, at most 512 frames a block, at 48 kHz.
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);

    struct Case {
        const char* name;
        int32 inputs;
        bool recorded;
        bool reports;
    };
    // Audio is recorded only with exactly one input bus. Reports go out whenever there is at least
    // one input bus, even when nothing is recorded.
    const Case cases[] = {
        {"no input bus", 0, false, false},
        {"one input bus", 1, true, true},
        {"two input buses", 2, false, true},
    };
    // Grows by 512 only in the one-bus case, so recorded seconds stay at 0 for the first case and
    // then stay at 512 / 48000, about 0.0107 s.
    std::int64_t frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Block>> blocks;
        std::vector<AudioBusBuffers> ins;
        for (int32 i = 0; i < c.inputs; ++i) {
            blocks.push_back(std::make_unique<Block>(8, 512, 0.25f));
            ins.push_back(blocks.back()->bus);
        }
        Block out(8, 512);
        ListChanges inChanges, outChanges;
        int32 index = 0;
        // Every case asks for record at the start of the block.
        inChanges.Add(kRecorderTransportId)->addPoint(0, 1.0, index);
        // A value waiting to go out shows whether the block ends with reports.
        ASSERT_TRUE(processor->Engine()->GetReports().Push(kRecorderRemainingId, 0.5));
        ProcessData data;
        data.numSamples = 512;
        data.numInputs = c.inputs;
        data.numOutputs = 1;
        // With no buses the inputs pointer is null rather than a pointer to an empty vector.
        data.inputs = ins.empty() ? nullptr : ins.data();
        data.outputs = &out.bus;
        data.inputParameterChanges = &inChanges;
        data.outputParameterChanges = &outChanges;
        ASSERT_EQ(processor->process(data), kResultOk);
        EXPECT_EQ(outChanges.getParameterCount() > 0, c.reports);
        // Drains the pushed value when it did not go out, so it cannot show up as a report in the
        // next case.
        if (!c.reports)
            TakeReports(*processor->Engine());
        if (c.recorded)
            frames += 512;
        EXPECT_EQ(processor->Engine()->GetRecordedSeconds(), frames / 48000.0);
    }
    ASSERT_TRUE(processor->Engine()->WaitForWriter());
    // The file holds exactly the one recorded block: 512 frames.
    EXPECT_EQ(ReadFile(path).info.frames, frames);
}

// The recorder sits in the chain: its input goes on to its output. A channel
// the host marks silent is cleared, not copied, and goes out marked silent;
// where input and output are the same buffer nothing is written.
TEST_F(CarvelleProcessor, PassesItsInputOnAndClearsWhatTheHostMarksSilent)
{
    ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    struct Case {
        const char* name;
        uint64 silentIn;
        bool inPlace;
        uint64 silentOut;
    };
    const Case cases[] = {
        {"nothing marked", 0, false, 0},
        {"upper half marked", 0xF0, false, 0xF0},
        {"in place", 0xF0, true, 0xF0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Block in(8, 512, 0.25f);
        // What a host marks silent is silent; what it leaves in outputs is not.
        for (int32 ch = 0; ch < 8; ++ch)
            if (c.silentIn & (uint64(1) << ch))
                std::fill(in[ch].begin(), in[ch].end(), 0.0f);
        in.bus.silenceFlags = c.silentIn;
        // The output starts at 7.0 and its flags at zero, so a channel that is neither copied nor
        // cleared fails the count below.
        Block out(8, 512, 7.0f);
        out.bus.silenceFlags = 0;
        // In place, the output bus is the input bus itself, sharing its buffers and flags.
        AudioBusBuffers& outBus = c.inPlace ? in.bus : out.bus;
        ProcessData data;
        data.numSamples = 512;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &in.bus;
        data.outputs = &outBus;
        ASSERT_EQ(processor->process(data), kResultOk);
        EXPECT_EQ(outBus.silenceFlags, c.silentOut);
        for (int32 ch = 0; ch < 8; ++ch) {
            const bool silent = c.silentIn & (uint64(1) << ch);
            const float* y = outBus.channelBuffers32[ch];
            // For 0xF0, channels 0 to 3 must hold 0.25 in all 512 samples and channels 4 to 7 must
            // hold 0.0.
            EXPECT_EQ(std::count(y, y + 512, silent ? 0.0f : 0.25f), 512) << "channel " << ch;
        }
    }
}

TEST(CarvelleController, KeepsItsOwnRecord)
{
    auto controller = IPtr<CVTXCarvelleEditController>::adopt(new CVTXCarvelleEditController);
    ASSERT_EQ(controller->initialize(&CVTXVST3Host::Instance()), kResultOk);
    auto set = [&](const std::string& text) {
        auto in = IPtr<ChunkStream>::adopt(new ChunkStream(text));
        return controller->setState(in.get());
    };
    EXPECT_EQ(set(StateText("/x/S.w64", 4)), kResultOk);
    // Only the keys given replace: no defaults first.
    EXPECT_EQ(set("<dict><key>Current Channels Number</key><integer>2</integer></dict>"), kResultOk);
    EXPECT_EQ(controller->GetRecord()->currentFilePath, "/x/S.w64");
    EXPECT_EQ(controller->GetRecord()->currentChannelsNumber, 2);
    // A text that does not load is refused and leaves the record.
    EXPECT_EQ(set("<dict><key>Other</key><integer>2</integer></dict>"), kResultFalse);
    EXPECT_EQ(controller->GetRecord()->currentFilePath, "/x/S.w64");
    EXPECT_EQ(controller->GetRecord()->currentChannelsNumber, 2);
    EXPECT_EQ(controller->setState(nullptr), kResultFalse);
    // The component's state is the same record: the controller's copy follows it.
    auto component = IPtr<ChunkStream>::adopt(new ChunkStream(StateText("/y/T.w64", 4)));
    // setComponentState reads the same text form as the controller's own setState.
    EXPECT_EQ(controller->setComponentState(component.get()), kResultOk);
    EXPECT_EQ(controller->GetRecord()->currentFilePath, "/y/T.w64");
    EXPECT_EQ(controller->GetRecord()->currentChannelsNumber, 4);
    auto garbage = IPtr<ChunkStream>::adopt(new ChunkStream("garbage"));
    // Whatever the refused parse writes to stderr is captured and dropped, so it stays out of the
    // test log.
    testing::internal::CaptureStderr();
    EXPECT_EQ(controller->setComponentState(garbage.get()), kResultFalse);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(controller->GetRecord()->currentFilePath, "/y/T.w64");
    controller->terminate();
}

}  // namespace

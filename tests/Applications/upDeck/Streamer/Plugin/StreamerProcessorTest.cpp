// The streaming processor in-process: the messages of the main program and
// their answers, the state without the API token, the bus rules of process,
// and the new-data indicator as the host sees it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FrameworkTestHost.h"
#include "StreamerPluginTestSupport.h"
#include "VTXEventTypes.h"
#include "VTXStreamer.h"
#include "PluginHosting/VTXVST3HostObjects.h"

using namespace Veltrix;
using namespace vst3;
using namespace streamerplugintest;
using fwtest::Block;
using fwtest::ChunkStream;
using fwtest::ListChanges;
using fwtest::RecordingPoint;

namespace {

// Tests search saved states and answers for this text and for its key, so any hit shows the token
// went out.
const std::string kToken = "tok-5f1e9c0a77d2";

// A session's record as the main program saves it, with a token as older
// programs did.
std::string FullState(const std::string& token = kToken)
{
    // Enabled is false, so loading this never starts a session. Two channels and two project ids
    // give the list fields more than one entry.
    return "<dict><key>ServerAddress</key><string>stt.example.org</string>"
           "<key>ServerPort</key><string>8443</string>"
           "<key>BeeyAPItoken</key><string>" +
           token +
           "</string>"
           "<key>SessionName</key><string>INS_12_2024_A</string>"
           "<key>UserIdentification</key><string>clerk@court</string>"
           "<key>WorkFolder</key><string>/srv/sessions/A/Beey</string>"
           "<key>Enabled</key><false/>"
           "<key>ChannelsNames</key><array><string>Judge</string><string>Witness</string></array>"
           "<key>BeeyProjectsIds</key><array><string>41</string><string>42</string></array></dict>";
}

// Each test gets a new, initialized processor connected to a RecordingPoint peer, which keeps
// every message the processor sends. TakeAnswers reads those messages from the peer.
class StreamerProcessor : public testing::Test {
protected:
    void SetUp() override
    {
        // adopt takes the one reference that new created, so the IPtr alone releases the
        // processor.
        processor = IPtr<CVTXStreamer>::adopt(new CVTXStreamer);
        ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
        // Connecting gives the processor a peer to send its answers to.
        processor->connect(&peer);
    }
    void TearDown() override
    {
        processor->disconnect(&peer);
        // A test that already called terminate sets terminated, so terminate is not called a
        // second time.
        if (!terminated)
            processor->terminate();
    }

    tresult SetState(const std::string& text)
    {
        // The state text goes in as a stream the processor reads, the way a host passes a saved
        // chunk.
        auto stream = IPtr<ChunkStream>::adopt(new ChunkStream(text));
        return processor->setState(stream.get());
    }
    std::string GetState()
    {
        auto stream = IPtr<ChunkStream>::adopt(new ChunkStream);
        // The processor writes its state into the stream, and written holds the bytes it wrote.
        EXPECT_EQ(processor->getState(stream.get()), kResultOk);
        return stream->written;
    }
    tresult Send(int command, const std::string& address, const std::string& data = std::string())
    {
        // Every message has the GUI connection, the sender and an empty key address; only the
        // command, the address and the data vary.
        CVTXConfigMessage message(kGUIConnection, "Session Manager", address, "", command, data);
        std::string text;
        // 0 means the message serialized. The text is then wrapped in a data message and handed to
        // notify.
        EXPECT_EQ(message.SerializeToString(text), 0);
        IPtr<IMessage> m = MakeVST3DataMessage(text);
        return processor->notify(m.get());
    }
    std::vector<Answer> TakeAnswers()
    {
        std::vector<Answer> answers = Answers(peer);
        // Clearing after reading means each call sees only what was sent since the previous call.
        peer.received.clear();
        return answers;
    }
    // Record is the engine's current configuration, which can hold more than any answer shows, the
    // token among it.
    CVTXAudioStreamer& Engine() { return *processor->Engine(); }
    const CVTXAudioStreamerCfg& Record() { return *Engine().GetConfig(); }

    // The sender keeps its peer until the processor goes: the peer goes last.
    RecordingPoint peer;
    IPtr<CVTXStreamer> processor;
    bool terminated = false;
};

// The configuration answer: command 256, no connection, sender or key address.
void ExpectConfigurationAnswer(const Answer& a)
{
    EXPECT_EQ(a.message->GetMessageType(), MessageTypeConfig);
    EXPECT_EQ(a.message->GetAddress(), "<dict></dict>");
    EXPECT_EQ(a.message->GetCommand(), CmdSet);
    EXPECT_EQ(a.message->GetConnectionID(), "");
    EXPECT_EQ(a.message->GetSenderID(), "");
    EXPECT_EQ(a.message->GetKeyAddress(), "");
    // The token key must be absent from the whole serialized message, not only from its data.
    EXPECT_EQ(a.bytes.find("BeeyAPItoken"), std::string::npos) << a.bytes;
}

// ------------------------------------------------------------ messages

TEST_F(StreamerProcessor, UpdateWithOnlyTheSessionNameIsAnsweredWithTheWholeRecord)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    // An update carrying one key merges that key, yet the answer is the full record taken from the
    // engine.
    EXPECT_EQ(Send(CmdUpdate, "<dict></dict>", "<dict><key>SessionName</key><string>INS_12_2024_B</string></dict>"),
              kResultOk);

    const std::vector<Answer> answers = TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    ExpectConfigurationAnswer(answers[0]);
    const auto answered = ReadRecord<CVTXAudioStreamerCfg>(answers[0].Data());
    EXPECT_EQ(answered->sessionName, "INS_12_2024_B");
    EXPECT_EQ(answered->serverAddress, "stt.example.org");
    EXPECT_EQ(answered->serverPort, "8443");
    EXPECT_EQ(answered->userIdentification, "clerk@court");
    EXPECT_EQ(answered->workFolder, "/srv/sessions/A/Beey");
    EXPECT_EQ(answered->enabled, false);
    EXPECT_EQ(answered->channelsNames, (std::vector<std::string>{"Judge", "Witness"}));
    EXPECT_EQ(answered->projectIds, (std::vector<std::string>{"41", "42"}));
    // The answered token is empty although the engine still holds kToken, as the checks below
    // show.
    EXPECT_EQ(answered->apiToken, "");

    // Only the name changed in the engine's record; the token it had stays in memory.
    EXPECT_EQ(Record().sessionName, "INS_12_2024_B");
    EXPECT_EQ(Record().serverAddress, "stt.example.org");
    EXPECT_EQ(Record().apiToken, kToken);
}

TEST_F(StreamerProcessor, MessagesAndWhatTheyChange)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    // Cases run on what the previous ones left: the session name and work folder carry over, so
    // the order of the list matters.
    struct Case {
        const char* name;
        int command;
        const char* address;
        std::string data;
        // The number of messages that come back: 1 only for a query or update on the record's
        // address.
        std::size_t answers;
        std::string sessionName;  // the record's afterwards
        std::string workFolder;
    };
    // The folder the connect messages name. It lies under the temporary home.
    const std::string folder = HomeFolder() + "/sessions/B/Beey";
    // Sets are never answered. A set whose data has no key of the record, or fails to parse part
    // way, changes nothing. Only update and set on the connect address take the first folder of
    // the Messages list; a query there changes nothing, and an empty list keeps the work folder
    // already there. Disconnect changes nothing of the record.
    const Case cases[] = {
        {"query of the record", CmdQuery, "<dict></dict>", "", 1, "INS_12_2024_A", "/srv/sessions/A/Beey"},
        {"update with a key", CmdUpdate, "<dict></dict>", "<dict><key>SessionName</key><string>S2</string></dict>", 1,
         "S2", "/srv/sessions/A/Beey"},
        {"set without a key of the record", CmdSet, "<dict></dict>", "<dict><key>Other</key><string>x</string></dict>",
         0, "S2", "/srv/sessions/A/Beey"},
        // The name would read, the key after it does not: nothing of it is taken.
        {"set that fails half way", CmdSet, "<dict></dict>",
         "<dict><key>SessionName</key><string>S3</string><key>WorkFolder</key></dict>", 0, "S2",
         "/srv/sessions/A/Beey"},
        {"query on the connect address", CmdQuery, "ConnectByMessage",
         "<dict><key>Messages</key><array><string>/elsewhere</string></array></dict>", 0, "S2",
         "/srv/sessions/A/Beey"},
        {"query on an unknown address", CmdQuery, "Whatever", "", 0, "S2", "/srv/sessions/A/Beey"},
        {"update on an unknown address", CmdUpdate, "Whatever",
         "<dict><key>SessionName</key><string>S4</string></dict>", 0, "S2", "/srv/sessions/A/Beey"},
        {"another command", CmdQuery + 1, "<dict></dict>", "", 0, "S2", "/srv/sessions/A/Beey"},
        {"connect names the folder", CmdUpdate, "ConnectByMessage",
         "<dict><key>Messages</key><array><string>" + folder + "</string></array></dict>", 0, "S2", folder},
        {"connect without a folder keeps the record's", CmdSet, "ConnectByMessage",
         "<dict><key>Messages</key><array/></dict>", 0, "S2", folder},
        {"disconnect", CmdUpdate, "DisconnectByMessage", "", 0, "S2", folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Send(c.command, c.address, c.data), kResultOk);
        const std::vector<Answer> answers = TakeAnswers();
        ASSERT_EQ(answers.size(), c.answers);
        if (c.answers == 1) {
            ExpectConfigurationAnswer(answers[0]);
            EXPECT_EQ(ReadRecord<CVTXAudioStreamerCfg>(answers[0].Data())->sessionName, c.sessionName);
        }
        EXPECT_EQ(Record().sessionName, c.sessionName);
        EXPECT_EQ(Record().workFolder, c.workFolder);
        // The record has Enabled false, so no message here starts a session, connect messages
        // included.
        EXPECT_FALSE(Engine().IsSessionActive());
    }
}

// The host sends the whole record with a set: what it cleared (an empty text
// is not written) is cleared here too, the token included.
TEST_F(StreamerProcessor, ASetReplacesTheRecordAndAnUpdateMerges)
{
    ASSERT_EQ(SetState(FullState("secret-token")), kResultOk);
    ASSERT_EQ(Record().apiToken, "secret-token");
    EXPECT_EQ(Send(CmdUpdate, "<dict></dict>", "<dict><key>SessionName</key><string>S2</string></dict>"), kResultOk);
    // An update leaves every key it does not carry, the token among them.
    EXPECT_EQ(Record().apiToken, "secret-token");
    EXPECT_EQ(Record().workFolder, "/srv/sessions/A/Beey");

    EXPECT_EQ(Send(CmdSet, "<dict></dict>",
                   "<dict><key>SessionName</key><string>S3</string><key>Enabled</key><true/></dict>"),
              kResultOk);
    EXPECT_EQ(Record().sessionName, "S3");
    // The set names only the session name and the flag, so everything else goes back to empty, the
    // token and the project ids included.
    EXPECT_EQ(Record().apiToken, "");
    EXPECT_EQ(Record().workFolder, "");
    EXPECT_TRUE(Record().projectIds.empty());
    // The flag from the set's data reaches the engine, not only the record.
    EXPECT_TRUE(Engine().IsEnabled());
    const std::string saved = GetState();
    EXPECT_EQ(saved.find("WorkFolder"), std::string::npos) << saved;
    TakeAnswers();
}

TEST_F(StreamerProcessor, TheEnabledFlagFollowsWhatWasLoaded)
{
    const std::string on = "<dict><key>Enabled</key><true/></dict>";
    const std::string off = "<dict><key>Enabled</key><false/></dict>";
    // A new engine starts disabled.
    EXPECT_FALSE(Engine().IsEnabled());
    ASSERT_EQ(SetState(on), kResultOk);
    EXPECT_TRUE(Engine().IsEnabled());
    // An update that names the flag changes it, just as a set does.
    EXPECT_EQ(Send(CmdUpdate, "<dict></dict>", off), kResultOk);
    EXPECT_FALSE(Engine().IsEnabled());
    EXPECT_EQ(Send(CmdSet, "<dict></dict>", on), kResultOk);
    EXPECT_TRUE(Engine().IsEnabled());
    // A state names everything: without the flag the default (off) applies.
    ASSERT_EQ(SetState("<dict><key>SessionName</key><string>S</string></dict>"), kResultOk);
    EXPECT_FALSE(Engine().IsEnabled());
}

TEST_F(StreamerProcessor, ConnectingNeedsAFolder)
{
    // Enabled, with a service that refuses at once: connecting only starts the
    // session here, the answer comes on the event loop.
    const std::string record =
        "<dict><key>ServerAddress</key><string>127.0.0.1</string><key>ServerPort</key><string>1</string>"
        "<key>Enabled</key><true/></dict>";
    // Under the temporary home, so connecting writes nothing outside the test's folders.
    const std::string folder = HomeFolder() + "/sessions/C/Beey";
    struct Case {
        const char* name;
        // An empty value means the state has no WorkFolder key at all.
        std::string stateFolder;  // the record's before the message
        std::string data;
        bool connects;
        std::string workFolder;  // the record's afterwards
    };
    const Case cases[] = {
        {"a folder", "", "<dict><key>Messages</key><array><string>" + folder + "</string></array></dict>", true, folder},
        {"a folder in place of the record's", "/old",
         "<dict><key>Messages</key><array><string>" + folder + "</string><string>x</string></array></dict>", true,
         folder},
        {"no folder, the record's is used", folder, "<dict><key>Messages</key><array/></dict>", true, folder},
        {"an empty folder, the record's is used", folder,
         "<dict><key>Messages</key><array><string></string></array></dict>", true, folder},
        {"no folder anywhere", "", "<dict><key>Messages</key><array/></dict>", false, ""},
        {"no list at all", "", "<dict><key>iCode1</key><integer>3</integer></dict>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string state = record;
        if (!c.stateFolder.empty())
            state.insert(state.size() - 7, "<key>WorkFolder</key><string>" + c.stateFolder + "</string>");
        // Each case loads a whole new state, so, unlike the message cases, nothing carries over
        // from the case before.
        ASSERT_EQ(SetState(state), kResultOk);
        EXPECT_EQ(Send(CmdUpdate, "ConnectByMessage", c.data), kResultOk);
        // A session starts only when a folder is found: first in the message, else in the record.
        // Only the list's first entry counts, so the extra "x" is ignored and an empty first entry
        // falls back to the record.
        EXPECT_EQ(Engine().IsSessionActive(), c.connects);
        EXPECT_EQ(Record().workFolder, c.workFolder);
        // Connecting answers nothing, whether or not a session started.
        EXPECT_TRUE(TakeAnswers().empty());
        // A disconnect set with no data ends the session, so the next case starts from none.
        EXPECT_EQ(Send(CmdSet, "DisconnectByMessage"), kResultOk);
        EXPECT_FALSE(Engine().IsSessionActive());
    }
}

TEST_F(StreamerProcessor, EventsAreTakenWithoutEffect)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    // An event rather than a config message, though it carries a session name. notify accepts it
    // but neither answers nor changes the record.
    CVTXDataEvent<std::string> event(kGUIConnection, "Session Manager", "<dict></dict>", "ApplicationEvent", "Any",
                                     "<dict><key>SessionName</key><string>X</string></dict>");
    std::string text;
    ASSERT_EQ(event.SerializeToString(text), 0);
    IPtr<IMessage> m = MakeVST3DataMessage(text);
    EXPECT_EQ(processor->notify(m.get()), kResultOk);
    EXPECT_TRUE(peer.received.empty());
    EXPECT_EQ(Record().sessionName, "INS_12_2024_A");
}

TEST_F(StreamerProcessor, NewsIsAnsweredInOrderByCodeGroup)
{
    struct Report {
        VTXLong code;
        // A null address means the report gets no answer at all.
        const char* address;  // null: dropped
    };
    // The address comes from the code. Here 100, 101 and 104 go to ProblemMessage; 106, 107 and
    // 109 go to TransStreamMessage; 110 to 112 go to UploadStreamMessage; and 113 goes to
    // GeneralLogMessage. 99, 105 and 114 are dropped. Answers keep the queue order, which this
    // list interleaves across the groups.
    const Report reports[] = {
        {101, "ProblemMessage"},     {105, nullptr},         {107, "TransStreamMessage"},
        {111, "UploadStreamMessage"}, {113, "GeneralLogMessage"}, {99, nullptr},
        {100, "ProblemMessage"},     {104, "ProblemMessage"}, {106, "TransStreamMessage"},
        {109, "TransStreamMessage"}, {110, "UploadStreamMessage"}, {112, "UploadStreamMessage"},
        {114, nullptr},
    };
    for (const Report& r : reports)
        Engine().QueueHostMessage(r.code, 7, "report " + std::to_string(r.code), {"extra"});

    EXPECT_EQ(Send(CmdQuery, "WhatIsNew"), kResultOk);
    const std::vector<Answer> answers = TakeAnswers();
    std::size_t next = 0;
    for (const Report& r : reports) {
        if (!r.address)
            continue;
        SCOPED_TRACE(r.code);
        // Stops before indexing past the answers if one is missing.
        ASSERT_LT(next, answers.size());
        const Answer& a = answers[next++];
        EXPECT_EQ(a.message->GetAddress(), r.address);
        EXPECT_EQ(a.message->GetCommand(), CmdSet);
        EXPECT_EQ(a.message->GetConnectionID(), kGUIConnection);
        EXPECT_EQ(a.message->GetSenderID(), "");
        EXPECT_EQ(a.message->GetKeyAddress(), "");
        const auto report = ReadRecord<CVTXAudioStreamerCommunicationMsg>(a.Data());
        EXPECT_EQ(report->iCode1, r.code);
        EXPECT_EQ(report->iCode2, 7);
        EXPECT_EQ(report->messages, (std::vector<std::string>{"report " + std::to_string(r.code), "extra"}));
    }
    // No answers beyond the expected ones, so the dropped codes really produced nothing.
    EXPECT_EQ(next, answers.size());

    // Everything was taken: the next question finds nothing.
    EXPECT_EQ(Send(CmdQuery, "WhatIsNew"), kResultOk);
    EXPECT_TRUE(TakeAnswers().empty());
    // News is asked for with 512 only.
    Engine().QueueHostMessage(113, 0, "later");
    EXPECT_EQ(Send(CmdUpdate, "WhatIsNew"), kResultOk);
    EXPECT_TRUE(TakeAnswers().empty());
    EXPECT_EQ(Send(CmdQuery, "WhatIsNew"), kResultOk);
    EXPECT_EQ(TakeAnswers().size(), 1u);
}

TEST_F(StreamerProcessor, ProjectStatusNamesTheServerAndEveryProject)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    EXPECT_EQ(Send(CmdQuery, "StrmBeeyProjStatusUpd"), kResultOk);
    const std::vector<Answer> answers = TakeAnswers();
    ASSERT_EQ(answers.size(), 1u);
    const Answer& a = answers[0];
    EXPECT_EQ(a.message->GetAddress(), "StrmBeeyProjStatusUpd");
    EXPECT_EQ(a.message->GetCommand(), CmdSet);
    EXPECT_EQ(a.message->GetConnectionID(), kGUIConnection);
    EXPECT_EQ(a.message->GetSenderID(), "");
    EXPECT_EQ(a.message->GetKeyAddress(), "");
    const auto status = ReadRecord<CVTXAudioStreamerCommunicationMsg>(a.Data());
    // The server address and port come first, then each project id in the record's order.
    EXPECT_EQ(status->messages, (std::vector<std::string>{"stt.example.org", "8443", "41", "42"}));
    // No project was asked for.
    EXPECT_EQ(status->iCode1, 0);
    EXPECT_EQ(status->iCode2, 0);

    // As the flag and the status are given.
    processor->SendProjectStatus(true, 409);
    const auto sent = ReadRecord<CVTXAudioStreamerCommunicationMsg>(TakeAnswers().at(0).Data());
    EXPECT_EQ(sent->iCode1, 1);
    EXPECT_EQ(sent->iCode2, 409);
}

TEST_F(StreamerProcessor, AnswersAfterTerminate)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    // The session's first message connected the sender; it stays connected.
    EXPECT_EQ(Send(CmdQuery, "WhatIsNew"), kResultOk);
    // After terminate the engine still exists and the peer stays connected, so all three kinds of
    // question are still answered.
    ASSERT_EQ(processor->terminate(), kResultOk);
    terminated = true;
    ASSERT_NE(processor->Engine(), nullptr);
    Engine().QueueHostMessage(107, 10000, "word");

    EXPECT_EQ(Send(CmdQuery, "<dict></dict>"), kResultOk);
    EXPECT_EQ(Send(CmdQuery, "StrmBeeyProjStatusUpd"), kResultOk);
    EXPECT_EQ(Send(CmdQuery, "WhatIsNew"), kResultOk);
    const std::vector<Answer> answers = TakeAnswers();
    // The answers come back in the order the questions were sent.
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].message->GetAddress(), "<dict></dict>");
    EXPECT_EQ(answers[1].message->GetAddress(), "StrmBeeyProjStatusUpd");
    EXPECT_EQ(answers[2].message->GetAddress(), "TransStreamMessage");
}

// --------------------------------------------------------------- state

TEST_F(StreamerProcessor, TheTokenNeverLeavesThePlugin)
{
    // An older state with a token still loads, and is saved without it.
    ASSERT_EQ(SetState(FullState()), kResultOk);
    EXPECT_EQ(Record().sessionName, "INS_12_2024_A");
    EXPECT_EQ(Record().projectIds, (std::vector<std::string>{"41", "42"}));

    const std::string saved = GetState();
    EXPECT_EQ(saved.find(kToken), std::string::npos) << saved;
    EXPECT_EQ(saved.find("BeeyAPItoken"), std::string::npos) << saved;
    // The saved text loads back with every field except the token.
    const auto reloaded = ReadRecord<CVTXAudioStreamerCfg>(saved);
    EXPECT_EQ(reloaded->sessionName, "INS_12_2024_A");
    EXPECT_EQ(reloaded->channelsNames, (std::vector<std::string>{"Judge", "Witness"}));

    // A token that comes by message is not echoed either.
    EXPECT_EQ(Send(CmdSet, "<dict></dict>", "<dict><key>BeeyAPItoken</key><string>tok-second</string></dict>"),
              kResultOk);
    EXPECT_EQ(Send(CmdQuery, "<dict></dict>"), kResultOk);
    for (const Answer& a : TakeAnswers()) {
        EXPECT_EQ(a.bytes.find("tok-"), std::string::npos) << a.bytes;
        EXPECT_EQ(a.bytes.find("BeeyAPItoken"), std::string::npos) << a.bytes;
    }
    EXPECT_EQ(GetState().find("tok-second"), std::string::npos);
    // The token from the message is kept in memory only.
    EXPECT_EQ(Record().apiToken, "tok-second");
}

TEST_F(StreamerProcessor, StatesThatSayNothingUsable)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    // An empty state is accepted and changes nothing.
    EXPECT_EQ(SetState(""), kResultOk);
    EXPECT_EQ(Record().sessionName, "INS_12_2024_A");
    // A null stream is refused and leaves the record as it was.
    EXPECT_EQ(processor->setState(nullptr), kResultFalse);
    EXPECT_EQ(Record().sessionName, "INS_12_2024_A");

    // A state is a whole record: what it does not name goes back to the defaults.
    EXPECT_EQ(SetState("<dict><key>SessionName</key><string>Only</string></dict>"), kResultOk);
    // Only the session name survives; the server, the projects and the flag fall back to the
    // defaults.
    EXPECT_EQ(Record().sessionName, "Only");
    EXPECT_EQ(Record().serverAddress, "");
    EXPECT_TRUE(Record().projectIds.empty());
    EXPECT_EQ(Record().enabled, false);

    // A text that does not parse is refused and leaves the record.
    EXPECT_EQ(SetState("<dict><key>SessionName</key><string>Broken"), kResultFalse);
    EXPECT_EQ(Record().sessionName, "Only");
    EXPECT_EQ(Record().enabled, false);
}

TEST_F(StreamerProcessor, ASecondInitializeStartsAFreshEngine)
{
    ASSERT_EQ(SetState(FullState()), kResultOk);
    ASSERT_EQ(processor->terminate(), kResultOk);
    ASSERT_EQ(processor->initialize(&CVTXVST3Host::Instance()), kResultOk);
    // Re-initializing gives a default record, not the state loaded before terminate.
    EXPECT_EQ(Record().sessionName, "");
    EXPECT_TRUE(Record().projectIds.empty());
    // The buses are set up again: one audio input and one audio output.
    EXPECT_EQ(processor->getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(processor->getBusCount(kAudio, kOutput), 1);
}

// ------------------------------------------------------------- process

class StreamerBlocks : public StreamerProcessor {
protected:
    void SetUp() override
    {
        StreamerProcessor::SetUp();
        // Realtime processing with 32-bit samples, at most 512 frames per block, at 48 kHz; Run
        // always uses full 512-frame blocks.
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    }

    // One block of 512 frames with the given buses of 2 channels each; the
    // output points the block produced, by parameter.
    tresult Run(int32 inputs, int32 outputs, ListChanges* in, ListChanges& out)
    {
        // The blocks own the sample memory the bus structs point at, so they must live until
        // process returns.
        std::vector<std::unique_ptr<Block>> blocks;
        std::vector<AudioBusBuffers> ins, outs;
        for (int32 i = 0; i < inputs; ++i) {
            blocks.push_back(std::make_unique<Block>(2, 512, 0.25f));
            ins.push_back(blocks.back()->bus);
        }
        for (int32 i = 0; i < outputs; ++i) {
            blocks.push_back(std::make_unique<Block>(2, 512));
            outs.push_back(blocks.back()->bus);
        }
        ProcessData data;
        data.numSamples = 512;
        data.numInputs = inputs;
        data.numOutputs = outputs;
        // No buses of a kind means a null array for it, as a host passes them.
        data.inputs = ins.empty() ? nullptr : ins.data();
        data.outputs = outs.empty() ? nullptr : outs.data();
        data.inputParameterChanges = in;
        // Output changes are always given, while input changes may be null.
        data.outputParameterChanges = &out;
        return processor->process(data);
    }
    // The points of one parameter in the output changes.
    static std::vector<double> Points(ListChanges& out, ParamID id)
    {
        std::vector<double> values;
        for (fwtest::ListQueue* q : out.queues)
            if (q->getParameterId() == id)
                for (const auto& p : q->points) {
                    // Every output point must sit at offset 0 of its block.
                    EXPECT_EQ(p.first, 0);
                    values.push_back(p.second);
                }
        return values;
    }
    // Only the indicator's points of one block with one input and one output.
    std::vector<double> IndicatorBlock(int toggles)
    {
        // All toggles happen before the block runs, so they all land in that one block.
        for (int i = 0; i < toggles; ++i)
            Engine().ToggleNewDataIndicator();
        ListChanges out;
        EXPECT_EQ(Run(1, 1, nullptr, out), kResultOk);
        return Points(out, kStreamerParamNewData);
    }
};

TEST_F(StreamerBlocks, ReportsGoOutOnlyWithAnOutputBus)
{
    struct Case {
        const char* name;
        int32 inputs, outputs;
        bool reports;
    };
    const Case cases[] = {
        {"no output bus", 1, 0, false},
        {"one input, one output", 1, 1, true},
        {"one input, two outputs", 1, 2, true},
        {"no input, one output", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The point is queued again for each case; with no output bus it stays queued until a
        // later block.
        ASSERT_TRUE(Engine().QueueOutputParameter(kStreamerParamConnection, 1.0));
        ListChanges out;
        ASSERT_EQ(Run(c.inputs, c.outputs, nullptr, out), kResultOk);
        EXPECT_EQ(Points(out, kStreamerParamConnection), c.reports ? std::vector<double>{1.0} : std::vector<double>{});
        if (!c.reports) {
            // Still waiting: the next block with an output takes it.
            ListChanges next;
            ASSERT_EQ(Run(1, 1, nullptr, next), kResultOk);
            EXPECT_EQ(Points(next, kStreamerParamConnection), std::vector<double>{1.0});
        }
    }
}

TEST_F(StreamerBlocks, AudioReachesTheEngineOnlyWithOneInputAndOneOutput)
{
    // Enabled, so a start request can be acted on.
    ASSERT_EQ(SetState("<dict><key>Enabled</key><true/></dict>"), kResultOk);
    // The engine takes up a requested start with the first block it is given.
    struct Case {
        const char* name;
        int32 inputs, outputs;
        std::vector<std::pair<int32, double>> points;  // (offset, value) of parameter 0
        std::int32_t requested, current;
    };
    // Cases carry over. The first leaves the request stopped, because its last point is 0. The
    // second's last point, 1, requests streaming, and that request stays. The current state turns
    // active only with a block that has exactly one input and one output.
    const Case cases[] = {
        {"only the last point counts", 1, 1, {{0, 1.0}, {100, 0.0}}, kStreamingStopped, kStreamingStopped},
        {"two outputs", 1, 2, {{0, 0.0}, {100, 1.0}}, kStreamingActive, kStreamingStopped},
        {"no output", 1, 0, {}, kStreamingActive, kStreamingStopped},
        {"no input", 0, 1, {}, kStreamingActive, kStreamingStopped},
        {"one input, one output", 1, 1, {}, kStreamingActive, kStreamingActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListChanges in, out;
        int32 index = 0;
        // addPoint writes the point's index into index, which nothing reads here.
        for (const auto& [offset, value] : c.points)
            in.Add(kStreamerParamStreaming)->addPoint(offset, value, index);
        ASSERT_EQ(Run(c.inputs, c.outputs, &in, out), kResultOk);
        EXPECT_EQ(Engine().GetRequestedState(), c.requested);
        EXPECT_EQ(Engine().GetCurrentState(), c.current);
    }
}

TEST_F(StreamerBlocks, TheIndicatorMovesOncePerBlockWhateverTheToggles)
{
    // (toggles in the block, the point the host gets; -1: none)
    const std::pair<int, double> blocks[] = {{0, -1}, {1, 1.0}, {2, 0.0}, {3, 1.0}, {0, -1}, {4, 0.0}, {1, 1.0}};
    int index = 0;
    for (const auto& [toggles, expected] : blocks) {
        SCOPED_TRACE("block " + std::to_string(index++) + ", toggles " + std::to_string(toggles));
        const std::vector<double> points = IndicatorBlock(toggles);
        if (expected < 0)
            EXPECT_TRUE(points.empty());
        else
            EXPECT_EQ(points, std::vector<double>{expected});
    }
}

TEST_F(StreamerBlocks, TheIndicatorMovesAwayFromWhatTheHostSet)
{
    // The host put the indicator at 1 (nothing goes back for it): two toggles
    // must show as 0, although the engine's own value went 0, 1, 0.
    ListChanges in, out;
    int32 index = 0;
    in.Add(kStreamerParamNewData)->addPoint(0, 1.0, index);
    ASSERT_EQ(Run(1, 1, &in, out), kResultOk);
    EXPECT_TRUE(Points(out, kStreamerParamNewData).empty());
    // Two toggles in one block still show as a single move, here from the host's 1 down to 0.
    EXPECT_EQ(IndicatorBlock(2), std::vector<double>{0.0});
    EXPECT_EQ(IndicatorBlock(1), std::vector<double>{1.0});
}

TEST_F(StreamerBlocks, OtherReportsKeepEveryPointInOrder)
{
    ASSERT_TRUE(Engine().QueueOutputParameter(kStreamerParamUploadStream, 1.0));
    Engine().ToggleNewDataIndicator();
    ASSERT_TRUE(Engine().QueueOutputParameter(kStreamerParamUploadStream, 0.0));
    Engine().ToggleNewDataIndicator();
    ASSERT_TRUE(Engine().QueueOutputParameter(kStreamerParamTextStream, 1.0));
    ListChanges out;
    ASSERT_EQ(Run(1, 1, nullptr, out), kResultOk);
    // Queued reports keep every point in order, while the indicator's two toggles in the block
    // show as one point.
    EXPECT_EQ(Points(out, kStreamerParamUploadStream), (std::vector<double>{1.0, 0.0}));
    EXPECT_EQ(Points(out, kStreamerParamTextStream), std::vector<double>{1.0});
    EXPECT_EQ(Points(out, kStreamerParamNewData), std::vector<double>{1.0});
}

}  // namespace

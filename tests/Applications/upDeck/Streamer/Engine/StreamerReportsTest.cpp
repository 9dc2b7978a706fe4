// Host messages, output parameter values and diagnostics lines of the
// streaming engine.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "StreamerTestSupport.h"
#include "VTXDictionary.h"
#include "VTXStreamerReports.h"

using namespace Veltrix;
using namespace streamertest;

namespace {

// This pops until Pop returns false, in queue order, and leaves the queue empty, so each call sees
// only values queued since the last one.
std::vector<std::pair<std::int32_t, double>> DrainOutputs(CVTXStreamerReports& reports)
{
    std::vector<std::pair<std::int32_t, double>> out;
    std::int32_t id = 0;
    double value = 0;
    while (reports.GetOutputParameterQueue().Pop(id, value))
        out.emplace_back(id, value);
    return out;
}

TEST(StreamerReports, HostMessagesAreTakenOldestFirstWithTheirTexts)
{
    CVTXStreamerReports reports;
    CVTXStreamerMessageQueue taken;
    // Taking from an empty queue returns false and adds nothing.
    EXPECT_FALSE(reports.TakeHostMessages(taken));
    EXPECT_TRUE(taken.empty());

    // The main text comes first in messages, followed by the extra strings in their given order
    // (checked below).
    reports.QueueHostMessage(kStreamerMsgUploadStarted, 0, "", {"Soudce", "Svědek"});
    // Semicolons inside the text do not split it; the text stays one string.
    reports.QueueHostMessage(kStreamerMsgProjectFailed, 500, "; a;b;");
    // Taken messages go behind what the caller already holds.
    CVTXStreamerMessagePtr earlier(new CVTXAudioStreamerCommunicationMsg());
    taken.push_back(earlier);
    ASSERT_TRUE(reports.TakeHostMessages(taken));
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0], earlier);
    // The first argument maps to iCode1, here 110 for UploadStarted and 100 for ProjectFailed. The
    // number passed is stored as iCode2.
    EXPECT_EQ(taken[1]->iCode1, 110);
    EXPECT_EQ(taken[1]->iCode2, 0);
    EXPECT_EQ(taken[1]->messages, (std::vector<std::string>{"", "Soudce", "Svědek"}));
    EXPECT_EQ(taken[2]->iCode1, 100);
    EXPECT_EQ(taken[2]->iCode2, 500);
    EXPECT_EQ(taken[2]->messages, (std::vector<std::string>{"; a;b;"}));

    // The queue is empty afterwards and the caller's queue stays as it was.
    EXPECT_FALSE(reports.TakeHostMessages(taken));
    EXPECT_EQ(taken.size(), 3u);

    // As the plug-in sends it to the main program.
    std::string text;
    // SaveToString returns 0 on success; the text holds the fields as key and integer pairs.
    ASSERT_EQ(taken[1]->getDictionary()->SaveToString(text), 0);
    EXPECT_NE(text.find("<key>iCode1</key><integer>110</integer>"), std::string::npos) << text;
}

// The token is masked in the main text and in the extra strings, and the key is matched regardless
// of letter case.
TEST(StreamerReports, HostMessagesNeverCarryTheToken)
{
    CVTXStreamerReports reports;
    reports.QueueHostMessage(kStreamerMsgGeneralLog, 0,
                             "upload socket open called to: wss://stt.example/apps/opusmixer/ws/v2/Upload"
                             "?Authorization=S3cr3tT0k3n&id=41&channelNames=A at port 8443");
    reports.QueueHostMessage(kStreamerMsgUploadLost, 0, "41", {"UploadWS: 0 x?authorization=S3cr3tT0k3n"});
    CVTXStreamerMessageQueue taken;
    ASSERT_TRUE(reports.TakeHostMessages(taken));
    EXPECT_EQ(taken[0]->messages[0],
              "upload socket open called to: wss://stt.example/apps/opusmixer/ws/v2/Upload"
              "?Authorization=********&id=41&channelNames=A at port 8443");
    // messages[0] is the "41" text; the extra string with the token is messages[1].
    EXPECT_EQ(taken[1]->messages[1], "UploadWS: 0 x?authorization=********");
}

TEST(StreamerReports, MaskUrlToken)
{
    struct Case {
        const char* text;
        const char* masked;
    };
    // The value runs up to '&', a space, '#' or a quote, and becomes eight asterisks even without
    // a '?'. An empty value and a bare key are left unchanged.
    const Case cases[] = {
        {"no query here", "no query here"},
        {"https://h/XAPI/v2/Projects?Authorization=abc", "https://h/XAPI/v2/Projects?Authorization=********"},
        {"/ws/v2/LiveUpdate?Authorization=abc&projectid=7&subsystemFilter=TranscriptionStreaming;Upload;",
         "/ws/v2/LiveUpdate?Authorization=********&projectid=7&subsystemFilter=TranscriptionStreaming;Upload;"},
        {"a?Authorization=x1 and b?AUTHORIZATION=x2#frag",
         "a?Authorization=******** and b?AUTHORIZATION=********#frag"},
        {"\"https://h/p?Authorization=abc\"", "\"https://h/p?Authorization=********\""},
        {"<a href=\"?Authorization=abc\">", "<a href=\"?Authorization=********\">"},
        {"Authorization=abc", "Authorization=********"},
        {"?Authorization=&id=1", "?Authorization=&id=1"},
        {"Authorization", "Authorization"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskUrlToken(c.text), c.masked) << c.text;
}

TEST(StreamerReports, NewDataIndicatorTogglesOncePerCall)
{
    CVTXStreamerReports reports;
    // The indicator starts at 0, so two toggles give 1 and then 0, each queued under id 4.
    reports.ToggleNewDataIndicator();
    reports.ToggleNewDataIndicator();
    EXPECT_EQ(reports.GetNewDataIndicator(), 0.0);
    EXPECT_EQ(DrainOutputs(reports), (std::vector<std::pair<std::int32_t, double>>{{4, 1.0}, {4, 0.0}}));

    // Starting from a value the host set.
    reports.SetNewDataIndicator(1.0);
    reports.ToggleNewDataIndicator();
    EXPECT_EQ(DrainOutputs(reports), (std::vector<std::pair<std::int32_t, double>>{{4, 0.0}}));

    // Threads racing: no toggle is lost and each queues the value it made.
    reports.SetNewDataIndicator(0.0);
    // There are 2000 toggles in all; an even count from 0 ends at 0, and exactly half of the
    // queued values are 1.
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i)
                reports.ToggleNewDataIndicator();
        });
    for (std::thread& t : threads)
        t.join();
    const auto values = DrainOutputs(reports);
    ASSERT_EQ(values.size(), std::size_t(kThreads * kEach));
    int ones = 0;
    for (const auto& v : values)
        ones += v.second == 1.0;
    EXPECT_EQ(ones, kThreads * kEach / 2);
    EXPECT_EQ(reports.GetNewDataIndicator(), 0.0);
}

TEST(StreamerReports, OutputParametersInOrder)
{
    CVTXStreamerReports reports;
    // Each call returns true once queued; the three parameters use ids 1, 2 and 0 and come out in
    // call order.
    EXPECT_TRUE(reports.QueueOutputParameter(kStreamerParamConnection, 1.0));
    EXPECT_TRUE(reports.QueueOutputParameter(kStreamerParamUploadStream, 0.0));
    EXPECT_TRUE(reports.QueueOutputParameter(kStreamerParamStreaming, 0.5));
    EXPECT_EQ(DrainOutputs(reports), (std::vector<std::pair<std::int32_t, double>>{{1, 1.0}, {2, 0.0}, {0, 0.5}}));
}

// Each test starts with no Documents folder; the error_code means a missing folder is not an
// error.
class DiagnosticsLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::error_code ec;
        std::filesystem::remove_all(DocumentsFolder(), ec);
    }
};

TEST_F(DiagnosticsLines, FirstLineCreatesFolderAndFileThenLinesAppend)
{
    ASSERT_FALSE(std::filesystem::exists(DocumentsFolder()));
    // The path is known before anything has been written.
    EXPECT_EQ(GetStreamerLinesPath(), DiagnosticsFile());
    // The first write creates the folder and the file, and returns the path that was used.
    const std::string path = WriteStreamerLine("STRMR - reconnectWS_upload");
    EXPECT_EQ(path, DiagnosticsFile());
    // AppendStreamerLine adds a line to the given path, landing after the lines written before it.
    AppendStreamerLine(path, "STRMR - reconnectWS_upload end");
    WriteStreamerLine("STRMR - send all data from buffers");
    AppendStreamerLine(path, "STRMR - send all data from buffers end with bytes: 16384");
    // The token in a written line is masked, as the last expected line shows.
    WriteStreamerLine("wss Stop called for /ws/v2/LiveUpdate?Authorization=abc123&projectid=7"
                      "&subsystemFilter=TranscriptionStreaming;Upload;");
    EXPECT_EQ(ReadFile(DiagnosticsFile()),
              "STRMR - reconnectWS_upload\n"
              "STRMR - reconnectWS_upload end\n"
              "STRMR - send all data from buffers\n"
              "STRMR - send all data from buffers end with bytes: 16384\n"
              "wss Stop called for /ws/v2/LiveUpdate?Authorization=********&projectid=7"
              "&subsystemFilter=TranscriptionStreaming;Upload;\n");
}

TEST_F(DiagnosticsLines, LineThatCannotBeWrittenIsLost)
{
    // Something that is not a folder where the Documents folder belongs.
    { std::ofstream(DocumentsFolder()) << "x"; }
    // The path is still returned when the line cannot be written.
    EXPECT_EQ(WriteStreamerLine("STRMR Start"), DiagnosticsFile());
    // The file standing in the folder's place is left untouched.
    EXPECT_EQ(ReadFile(DocumentsFolder()), "x");
    std::filesystem::remove(DocumentsFolder());
}

TEST_F(DiagnosticsLines, ConcurrentWritersNeverMixWithinALine)
{
    // 8 threads write 400 lines each, 3200 distinct lines of about 330 characters.
    constexpr int kThreads = 8, kEach = 400;
    std::set<std::string> written;
    // Each (t, i) pair gives a distinct line, so any torn or merged write would fail to match the
    // set.
    auto lineOf = [](int t, int i) {
        // Long enough that a split write would show.
        return "STRMR - writer " + std::to_string(t) + " line " + std::to_string(i) + " " +
               std::string(300, static_cast<char>('a' + t));
    };
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            written.insert(lineOf(t, i));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                WriteStreamerLine(lineOf(t, i));
        });
    for (std::thread& t : threads)
        t.join();
    const std::vector<std::string> lines = SplitLines(ReadFile(DiagnosticsFile()));
    // An equal count together with every line matching one written line shows no line was split,
    // merged or lost.
    ASSERT_EQ(lines.size(), written.size());
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        EXPECT_EQ(written.count(line), 1u) << line.substr(0, 60);
        seen.insert(line);
    }
    // The set of seen lines matching the written set rules out duplicates hiding a missing line.
    EXPECT_EQ(seen.size(), written.size());
}

}  // namespace

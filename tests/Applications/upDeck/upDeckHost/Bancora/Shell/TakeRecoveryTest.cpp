// The program's own JACK server taken away during a take: stopped (SIGSTOP)
// for eight seconds and continued, or killed. Every box is a real one that
// the clerk answers with OK. Once the take's file grows again the program
// never stops its driver while the file grows: it does not tear down a stream
// that is back. The longest stretch without growth is printed. Several
// losses per take, on two cores beside two busy loops, run by hand:
//   BancoraShellTests --gtest_also_run_disabled_tests --gtest_filter='Losses/TakeRecoveryByHand.*'

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FirstStartFixture.h"

using namespace Veltrix;
using namespace Veltrix::RoadRun;

namespace {

// A driver stop with growth of the file from this long before it until a
// while after it (the writer's last flush) stopped a stream that was running:
// the file grows at least every second while it runs, and a stream that
// stalled by itself is restarted only after the stream check's seconds.
constexpr qint64 kRanBeforeStopMs = 2500;
constexpr qint64 kFlushAfterStopMs = 1500;

// One loss of the server and what followed, in BootMs.
struct sLoss {
    std::string act;             // "stop" or "kill"
    pid_t server = 0;            // the server taken away
    qint64 at = -1;              // taken away
    qint64 continued = -1;       // a stopped one continued
    qint64 newServer = -1;       // another own server runs
    qint64 grows = -1;           // the take's file grows again
    qint64 ok = -1;              // the stream button green again
    qint64 judgedUntil = -1;     // the growth watched until here
    qint64 longestGap = 0;       // the longest stretch without growth since it grew again
    qint64 longestGapAt = -1;    // where that stretch began
    // The driver's stops once the server was back, ms after the loss, and
    // whether the file grew around each: the program stopping a running stream.
    std::vector<std::pair<qint64, bool>> driverStops;
    std::vector<qint64> restarts;  // court log entries "Jack stream restart" seen
};

class TakeRecovery : public FirstStart {
protected:
    static constexpr qint64 kStoppedMs = 8000;
    static constexpr qint64 kWatchMs = 25000;

    void SetUp() override
    {
        FirstStart::SetUp();
        if (IsSkipped())
            return;
        // A log of its own per case beside the pictures.
        runName = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(runName.begin(), runName.end(), '/', '-');
        // Every box waits for the clerk.
        settings.SetEnv("KALX_NONINTERACTIVE", "0");
    }

    // The program's own servers, alive (a stopped one counts).
    std::vector<pid_t> OwnServers() const
    {
        std::vector<pid_t> out;
        for (const auto& p : kalxtest::OwnProcesses())
            if (p.state != 'Z' && p.name == "jackd" && p.commandLine.find("-n " + server) != std::string::npos)
                out.push_back(p.pid);
        return out;
    }

    // A take during which the server is taken away once per act; each act
    // comes once the file has grown again for the watch time after the last.
    void RunLosses(const std::vector<std::string>& acts, bool busy)
    {
        server = OwnServer("take");
        ASSERT_TRUE(StoreFirstStartPreferences());
        std::unique_ptr<CBusyLoops> loops;
        if (busy) {
            const QString cores = TwoCores();
            roadPrefix = QStringList{"taskset", "-c", cores};
            loops = std::make_unique<CBusyLoops>(cores);
        }
        roadEnded = [&] { loops.reset(); };
        // The take's length as the window counts it: audio only, so the time
        // without a stream comes on top.
        const qint64 takeMs = 3000 + qint64(acts.size()) * (kWatchMs + 2000) + 2000;
        runLimitMs = 180000 + qint64(acts.size()) * 60000;

        std::string w64;
        std::uintmax_t size = 0;
        qint64 firstGrowth = -1, lastGrowth = -1, stopPressed = -1;
        std::vector<qint64> growths;                       // when the file was seen to grow
        std::vector<std::pair<std::size_t, qint64>> stops;  // the loss under way, when the driver stopped
        std::set<std::string> logSeen;
        const auto current = [&]() -> sLoss* { return losses.empty() ? nullptr : &losses.back(); };
        const auto takeAway = [&] {
            const std::vector<pid_t> own = OwnServers();
            if (own.empty()) {
                ADD_FAILURE() << "no server of the program's own to take away";
                return;
            }
            sLoss loss;
            loss.act = acts[losses.size()];
            loss.server = own.back();
            kill(loss.server, loss.act == "stop" ? SIGSTOP : SIGKILL);
            loss.at = BootMs();
            losses.push_back(loss);
        };
        Run(
            server, {QString::number(takeMs), "take-loss"},
            [&](const std::string& fact, pid_t) {
                const auto at = [&fact](const char* prefix) { return std::atoll(fact.c_str() + std::strlen(prefix)); };
                if (fact.rfind("stream ok at ", 0) == 0 && current() && current()->ok < 0 &&
                    at("stream ok at ") > current()->at)
                    current()->ok = at("stream ok at ");
                else if (fact.rfind("take stop pressed at ", 0) == 0)
                    stopPressed = at("take stop pressed at ");
                else if (fact.rfind("driver stopped at ", 0) == 0 && current() && stopPressed < 0)
                    stops.emplace_back(losses.size() - 1, at("driver stopped at "));
            },
            [&] {
                const qint64 now = BootMs();
                for (pid_t pid : OwnServers())
                    serversSeen.insert(pid);
                if (w64.empty() && !name.empty())
                    for (const std::string& file : FilesUnder(settings.Home(), ".w64"))
                        if (fs::path(file).stem() == name)
                            w64 = file;
                // Each entry a file "<stamp> - <name>.xml"; a name comes again with another stamp.
                std::error_code listing;
                for (const auto& entry : fs::directory_iterator(LogFolder(), listing)) {
                    const std::string file = entry.path().filename().string();
                    if (file.find("Jack stream restart") != std::string::npos && logSeen.insert(file).second &&
                        current())
                        current()->restarts.push_back(now);
                }
                std::error_code error;
                const std::uintmax_t now_size = w64.empty() ? 0 : fs::file_size(w64, error);
                const bool grew = !error && now_size > size;
                if (grew)
                    size = now_size;
                sLoss* loss = current();
                if (grew && firstGrowth < 0)
                    firstGrowth = now;
                if (loss && loss->act == "stop" && loss->continued < 0 && now - loss->at >= kStoppedMs) {
                    kill(loss->server, SIGCONT);
                    loss->continued = now;
                }
                if (loss && loss->newServer < 0) {
                    const std::vector<pid_t> own = OwnServers();
                    if (!own.empty() && own.back() != loss->server)
                        loss->newServer = now;
                }
                // Growth counts once the server is back: a stopped one continued, a killed one replaced.
                const qint64 back = loss ? (loss->act == "stop" ? loss->continued : loss->newServer) : -1;
                if (grew && loss && loss->grows < 0 && back >= 0)
                    loss->grows = now;
                if (loss && loss->grows >= 0 && stopPressed < 0) {
                    const qint64 gap = now - std::max(lastGrowth, loss->grows);
                    if (gap > loss->longestGap) {
                        loss->longestGap = gap;
                        loss->longestGapAt = std::max(lastGrowth, loss->grows);
                    }
                    loss->judgedUntil = now;
                }
                if (grew) {
                    lastGrowth = now;
                    growths.push_back(now);
                }
                // The next act: a few seconds into the take, then once the watch after the last is over.
                if (stopPressed < 0 && losses.size() < acts.size() && firstGrowth >= 0 &&
                    (loss ? loss->grows >= 0 && now - loss->grows >= kWatchMs : now - firstGrowth >= 3000))
                    takeAway();
            });
        loops.reset();
        // A stopped server must never outlive the test.
        for (pid_t left : OwnServers()) {
            kill(left, SIGKILL);
            kill(left, SIGCONT);
        }
        for (const auto& [index, at] : stops) {
            // Until the server is back the driver goes with it.
            const sLoss& loss = losses[index];
            const qint64 back = loss.act == "stop" ? loss.continued : loss.newServer;
            if (back < 0 || at <= back)
                continue;
            const bool grewAround = std::any_of(growths.begin(), growths.end(), [at = at](qint64 t) {
                return t > at - kRanBeforeStopMs && t <= at + kFlushAfterStopMs;
            });
            losses[index].driverStops.emplace_back(at - losses[index].at, grewAround);
        }
        PrintLosses(busy);
        EXPECT_TRUE(normalExit && exitCode == 0) << trace;
        ASSERT_EQ(losses.size(), acts.size()) << trace;
        for (std::size_t i = 0; i < losses.size(); ++i) {
            const sLoss& loss = losses[i];
            SCOPED_TRACE("loss " + std::to_string(i + 1) + " (" + loss.act + ")");
            ASSERT_GE(loss.grows, 0) << "the take's file never grew again\n" << trace;
            // What the program controls: it never stops the driver while the
            // file grows. A stream that stalls by itself on a starved machine
            // (its client left behind by the server) is a new loss, which the
            // program restarts once it has stalled.
            for (const auto& [after, running] : loss.driverStops)
                EXPECT_FALSE(running) << "the driver was stopped " << after
                                      << " ms after the loss while the take's file grew\n" << trace;
            EXPECT_GE(loss.judgedUntil - loss.grows, kWatchMs - 1000) << "the take ended before the watch\n" << trace;
        }
        // The take's evidence, once the hashing the close started is over.
        QElapsedTimer hashing;
        hashing.start();
        while (!w64.empty() && !ProcessesWith(w64).empty() && hashing.elapsed() < 90000)
            usleep(50000);
        const sRecords records = Records();
        EXPECT_GT(records.records, 0) << records.detail;
        EXPECT_EQ(records.equal, records.records) << records.detail;
    }

    void PrintLosses(bool busy) const
    {
        std::printf("%s; ms after each loss: new server, file grows, stream OK; longest stretch without growth "
                    "after it grew; \"Jack stream restart\" entries\n",
                    busy ? "two cores beside two busy loops" : "quiet cores");
        for (std::size_t i = 0; i < losses.size(); ++i) {
            const sLoss& l = losses[i];
            const auto after = [&l](qint64 t) { return t < 0 ? std::string("-") : std::to_string(t - l.at); };
            std::string restarts, stops;
            for (qint64 r : l.restarts)
                restarts += " " + after(r);
            for (const auto& [at, running] : l.driverStops)
                stops += " " + std::to_string(at) + (running ? " (file growing)" : "");
            std::printf("  %zu %s server %d: new server %s, grows %s, OK %s; longest gap %lld ms, watched %lld ms; "
                        "restart entries at%s; driver stopped at%s\n",
                        i + 1, l.act.c_str(), int(l.server), l.act == "stop" ? "-" : after(l.newServer).c_str(),
                        after(l.grows).c_str(), after(l.ok).c_str(), (long long)l.longestGap,
                        (long long)(l.grows < 0 ? 0 : l.judgedUntil - l.grows),
                        restarts.empty() ? " -" : restarts.c_str(), stops.empty() ? " -" : stops.c_str());
        }
    }

    std::string server;
    std::vector<sLoss> losses;
    std::set<pid_t> serversSeen;
};

TEST_F(TakeRecovery, AServerStoppedAndContinuedIsKeptAndTheTakeKeepsGrowing)
{
    RunLosses({"stop"}, false);
    EXPECT_EQ(serversSeen.size(), 1u) << "the stopped server was replaced\n" << trace;
}

TEST_F(TakeRecovery, AKilledServerIsReplacedAndTheTakeKeepsGrowing)
{
    RunLosses({"kill"}, false);
    EXPECT_EQ(serversSeen.size(), 2u) << trace;
}

struct sLossCase {
    const char* name;
    std::vector<std::string> acts;
    bool busy;
};

void PrintTo(const sLossCase& c, std::ostream* out) { *out << c.name; }

class TakeRecoveryByHand : public TakeRecovery, public testing::WithParamInterface<sLossCase> {};

TEST_P(TakeRecoveryByHand, DISABLED_TakeKeepsGrowing)
{
    RunLosses(GetParam().acts, GetParam().busy);
    if (GetParam().acts.front() == "stop")
        EXPECT_EQ(serversSeen.size(), 1u) << "a stopped server was replaced\n" << trace;
}

const std::vector<std::string> kThreeStops{"stop", "stop", "stop"};
const std::vector<std::string> kSixKills(6, "kill");

INSTANTIATE_TEST_SUITE_P(Losses, TakeRecoveryByHand,
                         testing::Values(sLossCase{"Stops", kThreeStops, false},
                                         sLossCase{"StopsBusy", kThreeStops, true},
                                         sLossCase{"Kills", kSixKills, false},
                                         sLossCase{"KillsBusy", kSixKills, true}),
                         [](const testing::TestParamInfo<sLossCase>& info) { return std::string(info.param.name); });

}  // namespace

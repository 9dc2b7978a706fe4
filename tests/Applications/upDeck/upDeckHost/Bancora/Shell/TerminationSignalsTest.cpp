// Termination signals: the first closes the program on its event loop; every
// later one, and any once the window has begun the end, is taken and ignored
// with a line on standard error, also after the entry has let them go.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <signal.h>

#include <vector>

#include "StderrCapture.h"
#include "VTXTerminationSignals.h"

using namespace Veltrix;

namespace {

// The test program's own handling comes back when a case ends.
class CDefaultHandlersAfter {
public:
    ~CDefaultHandlersAfter()
    {
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            signal(sig, SIG_DFL);
    }
};

}  // namespace

TEST(TerminationSignals, TheFirstClosesAndEveryLaterOneIsIgnoredAloud)
{
    CDefaultHandlersAfter restore;
    std::vector<int> seen;
    StderrCapture err;
    {
        CVTXTerminationSignals termination([&seen](int sig) { seen.push_back(sig); });
        EXPECT_FALSE(TerminationSignalsIgnored());
        raise(SIGINT);
        ASSERT_TRUE(QTest::qWaitFor([&seen] { return !seen.empty(); }, 5000));
        EXPECT_TRUE(termination.Handled());
        EXPECT_TRUE(TerminationSignalsIgnored());
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            raise(sig);
        QCoreApplication::processEvents();
    }
    // Gone with the entry's end, the handlers still keep the process to its exit.
    raise(SIGTERM);
    EXPECT_EQ(seen, std::vector<int>{SIGINT});
    EXPECT_EQ(err.Take(), "Signal 15 ignored: the program is ending.\n"
                          "Signal 2 ignored: the program is ending.\n"
                          "Signal 1 ignored: the program is ending.\n"
                          "Signal 15 ignored: the program is ending.\n");
}

TEST(TerminationSignals, OnceTheWindowHasBegunTheEndNoSignalStartsItAgain)
{
    CDefaultHandlersAfter restore;
    std::vector<int> seen;
    StderrCapture err;
    CVTXTerminationSignals termination([&seen](int sig) { seen.push_back(sig); });
    BeginIgnoringTerminationSignals();
    raise(SIGTERM);
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(termination.Handled());
    EXPECT_EQ(err.Take(), "Signal 15 ignored: the program is ending.\n");
}

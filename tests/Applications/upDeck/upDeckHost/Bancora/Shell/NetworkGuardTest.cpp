// The main program, started as the program tests start it, tries no
// connection to any address outside loopback: every connect() of the program
// and of whatever it starts is traced for half a minute.

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "GuiFixtures.h"
#include "ShellTestSupport.h"

using namespace Veltrix::GuiTest;

namespace {

bool Loopback(const std::string& address)
{
    if (address == "::1" || address.rfind("127.", 0) == 0 || address.rfind("::ffff:127.", 0) == 0)
        return true;
    // Binding-style "any" addresses reach this machine only.
    return address == "0.0.0.0" || address == "::";
}

// The addresses of the traced connect() calls outside loopback, one line each.
std::set<std::string> ForeignAddresses(const std::string& trace)
{
    static const std::regex inet(R"re(inet_addr\("([^"]+)"\))re");
    static const std::regex inet6(R"re(inet_pton\(AF_INET6, "([^"]+)")re");
    std::set<std::string> found;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("connect(") == std::string::npos)
            continue;
        std::smatch m;
        if ((std::regex_search(line, m, inet) || std::regex_search(line, m, inet6)) && !Loopback(m[1].str()))
            found.insert(m[1].str() + "    " + line);
    }
    return found;
}

TEST(NetworkGuard, TheProgramConnectsToLoopbackOnly)
{
    EXPECT_TRUE(ForeignAddresses(R"(12 connect(5, {sa_family=AF_INET, sin_port=htons(5379), sin_addr=inet_addr("192.168.1.100")}, 16) = -1)")
                    .size() == 1);
    EXPECT_TRUE(ForeignAddresses(R"(12 connect(5, {sa_family=AF_INET, sin_port=htons(5379), sin_addr=inet_addr("127.0.0.1")}, 16) = 0)")
                    .empty());

    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    const QString strace = QStandardPaths::findExecutable("strace");
    if (xvfbRun.isEmpty() || strace.isEmpty())
        GTEST_SKIP() << "xvfb-run or strace is missing";
    // A fresh profile, as a new court's first start has it, with the machine
    // store the test sandbox gives every program it starts.
    CSettingsSandbox settings;
    Veltrix::ShellTest::PrepareProgramUnderX(settings);
    // The program starts no JACK server of its own here: its start command does nothing.
    std::ofstream(settings.SystemSettingsFolder() + "/Veltrona/Registry.ini", std::ios::app)
        << "JackStartCommand=true\n";

    const std::string trace = settings.Root() + "/connect.trace";
    // Ended as an operator ends it, SIGKILL only if it does not go: a kill
    // inside one of JACK's database calls would leave JACK locked for the tests after.
    QProcess run;
    run.start(xvfbRun, {"-a", "-s", "-screen 0 1280x1024x24", strace, "-f", "-qq", "-e", "trace=connect", "-o",
                        QString::fromStdString(trace), "timeout", "-s", "TERM", "-k", "30", "30", KALX_MAIN_PROGRAM});
    ASSERT_TRUE(run.waitForStarted(10000));
    ASSERT_TRUE(run.waitForFinished(120000)) << "the traced run ends after 30 s, 60 s at most";

    std::ifstream in(trace);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_NE(text.str().find("connect("), std::string::npos)
        << "the trace holds the program's connections\n" << run.readAllStandardError().right(3000).toStdString();
    for (const std::string& address : ForeignAddresses(text.str()))
        ADD_FAILURE() << "connection outside loopback: " << address;
}

}  // namespace

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <memory>

#include "StreamerTestSupport.h"
#include "TempDir.h"

namespace streamertest {

namespace {

TempDir& Home()
{
    static TempDir home;
    return home;
}

// Points the user's folders at the temporary home before any test runs.
class StreamerHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("HOME", Home().path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home().path() + "/.config").c_str(), 1);
        // The streaming engine's requests and timers run in this thread's event loop.
        static int argc = 1;
        static char name[] = "VTXStreamerEngineTests";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            m_application = std::make_unique<QCoreApplication>(argc, argv);
    }

    // Before the program's exit handlers, while Qt is whole.
    void TearDown() override { m_application.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_application;
};

[[maybe_unused]] ::testing::Environment* const kHome = ::testing::AddGlobalTestEnvironment(new StreamerHome);

}  // namespace

const std::string& HomeFolder() { return Home().path(); }
std::string DocumentsFolder() { return Home().path() + "/Documents"; }
std::string DiagnosticsFile() { return DocumentsFolder() + "/Notavi_messages.txt"; }

const kalxtest::TestCertificates& Certificates()
{
    static const kalxtest::TestCertificates certificates = [] {
        const std::string folder = Home().path() + "/certificates";
        std::filesystem::create_directories(folder);
        return kalxtest::MakeTestCertificates(folder);
    }();
    return certificates;
}

}  // namespace streamertest

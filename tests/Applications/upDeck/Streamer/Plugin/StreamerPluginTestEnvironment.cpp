/*
 * Gives the plug-in tests a temporary home. The TempDir is made on first use, and a googletest
 * global environment, registered during static initialization, sets it up before any test runs.
 * That environment points HOME and XDG_CONFIG_HOME into the temporary home, creates the settings
 * folder, and starts the one QCoreApplication. It also routes Qt's INI system and user settings
 * into that folder, and destroys the application after all tests.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "StreamerPluginTestSupport.h"
#include "TempDir.h"

namespace streamerplugintest {

namespace {

TempDir& Home()
{
    static TempDir home;
    return home;
}

// Before any test: the user's folders and the machine settings point into
// the temporary home, so nothing of the real machine is read or written.
class StreamerPluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        setenv("HOME", Home().path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Home().path() + "/.config").c_str(), 1);
        std::filesystem::create_directories(SettingsFolder() + "/Veltrona");
        // argc and argv are static because QCoreApplication keeps referring to them for its whole
        // life, and locals would dangle once SetUp returns.
        static int argc = 1;
        static char name[] = "StreamerPluginTests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QCoreApplication>(argc, argv);
        const QString settings = QString::fromStdString(SettingsFolder());
        // Both scopes share one folder, so machine and user settings read the same files.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QCoreApplication> m_app;
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new StreamerPluginEnvironment);

}  // namespace

const std::string& HomeFolder()
{
    return Home().path();
}

const std::string& SettingsFolder()
{
    static const std::string folder = Home().path() + "/settings";
    return folder;
}

}  // namespace streamerplugintest

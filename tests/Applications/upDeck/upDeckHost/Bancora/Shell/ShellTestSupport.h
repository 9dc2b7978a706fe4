#pragma once

// A main window against the fake engine with its court log written to a
// temporary folder, for the tests of the window's indications, views and keys.

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QProcess>
#include <QGuiApplication>
#include <QStringList>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include "GuiFixtures.h"
#include "TempDir.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXAudioDeviceCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXDiagnostics.h"
#include "VTXLogMachine.h"
#include "VTXModule.h"
#include "VTXNetworkCfg.h"
#include "VTXPluginParameter.h"
#include "VTXProgramCfg.h"

namespace Veltrix {
namespace ShellTest {

// An engine-side module whose parameter 0 reads as a fixed value.
class CStateModule : public CVTXModule {
public:
    CStateModule(boost::shared_ptr<IVTXController> controller, const std::string& address, double value)
        : CVTXModule(std::move(controller), address, kEngineConnection), m_value(value)
    {
    }
    ~CStateModule() override { Shutdown(); }
    int Initialize(CVTXSerializablePtr) override { return 0; }
    int ApplyConfig(CVTXSerializablePtr) override { return 0; }
    int GetParameter(int index, double* value) override
    {
        if (index != 0)
            return 1;
        *value = m_value;
        return 0;
    }

private:
    double m_value;
};

// A running recorder or player.
class CRunningModule : public CStateModule {
public:
    CRunningModule(boost::shared_ptr<IVTXController> controller, const std::string& address)
        : CStateModule(std::move(controller), address, ValueToNormalized(2.0, 3, 0.0, 2.0))
    {
    }
};

class CWindowFixture {
public:
    CWindowFixture()
    {
        app->setDefaults();
        engine.config = app;
        window.GetLogMachine()->SetLogFolderAndLevel(logs.path(), 2);
    }

    // The module setup: widgets, session manager, preferences dialog.
    void Setup() { EXPECT_EQ(window.SetupModules(app), 0); }

    // The master state as the engine stores it: defaults, then the changes.
    void SetState(const std::function<void(CVTXBancoraStateCfg&)>& edit)
    {
        CVTXBancoraStateCfg state;
        state.setDefaults();
        edit(state);
        StoreBancoraState(state, app->Preferences().ApplicationState());
        window.ApplyIndicationSettings(state);
    }

    // Court log entries written so far, as "name|level 1 text|level 2 text", oldest first.
    QStringList Logs()
    {
        window.GetLogMachine()->onTimer();
        QStringList entries;
        const QStringList files = QDir(QString::fromStdString(logs.path())).entryList(QDir::Files, QDir::Name);
        for (const QString& file : files) {
            QFile f(QDir(QString::fromStdString(logs.path())).filePath(file));
            f.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(f.readAll());
            entries.append(Value(text, "Log Name") + QLatin1Char('|') +
                           Value(text, "Level 1") + QLatin1Char('|') + Value(text, "Level 2"));
        }
        return entries;
    }
    QStringList LogNames()
    {
        QStringList names;
        for (const QString& entry : Logs())
            names.append(entry.section(QLatin1Char('|'), 0, 0));
        return names;
    }

    // The diagnostics file's lines written since the fixture was made.
    QStringList DiagnosticLines() const
    {
        QFile f(QString::fromStdString(GetDiagnosticsFilePath()));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    GuiTest::CSettingsSandbox settings;
    GuiTest::CGuiSide gui;
    GuiTest::CFakeEngine engine{gui};
    GuiTest::CBoxResponder boxes;
    boost::shared_ptr<CVTXApplicationCfg> app = boost::make_shared<CVTXApplicationCfg>();
    TempDir logs;
    CVTXBancoraMainWnd window{nullptr, Qt::WindowFlags(), gui.Controller(), kWholeConfigAddress, kGUIConnection,
                              QStringLiteral("/opt/kalx/NotaviKALX")};

private:
    static QString Value(const QString& plist, const char* key)
    {
        const QString open = QStringLiteral("<key>%1</key>").arg(QLatin1String(key));
        const int at = plist.indexOf(open);
        if (at < 0)
            return QString();
        const int start = plist.indexOf(QLatin1Char('>'), at + open.size()) + 1;
        const int end = plist.indexOf(QLatin1Char('<'), start);
        return plist.mid(start, end - start);
    }
};

// A sandbox the real program runs in under Xvfb: leak reports of the buffers
// Qt's platform plug-ins and the system's D-Bus library keep to the end left
// out, the X platform, and a runtime folder that is the user's alone (the
// single-instance lock lies there only then, away from other test runs).
inline void PrepareProgramUnderX(GuiTest::CSettingsSandbox& settings)
{
    const std::string suppressions = settings.Root() + "/lsan.supp";
    std::ofstream(suppressions) << "leak:libqoffscreen.so\nleak:libqxcb.so\nleak:libdbus-1.so\n";
    settings.SetEnv("LSAN_OPTIONS", "suppressions=" + suppressions);
    settings.SetEnv("QT_QPA_PLATFORM", "xcb");
    std::filesystem::permissions(settings.Root() + "/run", std::filesystem::perms::owner_all);
}

// Runs the test `name` of this test program again under Xvfb with the X
// platform, where the clerk's desktop draws and keys as the offscreen
// platform does not (fonts, a line edit's own Ctrl+letters), on a screen of
// `screen` pixels without a window manager. Returns false when the test is to
// run here instead: it runs under X already.
inline bool RerunUnderX(const char* name, const char* screen = "1600x1000")
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return false;
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty()) {
        ADD_FAILURE() << "xvfb-run is missing";
        return true;
    }
    GuiTest::CSettingsSandbox settings;
    PrepareProgramUnderX(settings);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(QLatin1String(screen)),
                        QCoreApplication::applicationFilePath(),
                        QStringLiteral("--gtest_filter=") + QLatin1String(name)});
    EXPECT_TRUE(run.waitForFinished(180000)) << name;
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    return true;
}

// The program takes the test's JACK server `server` as one it found running
// and can start none of its own.
inline void UseTestJackServer(GuiTest::CSettingsSandbox& settings, const std::string& server)
{
    settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nJackServerName=" + server +
                                  "\nJackStartCommand=true\n");
}

// The clerk's preferences in the sandbox's profile: sessions in `sessions`, the
// court log in `logs`, marks at each recording's start and end, no control
// unit, no export at close, nothing keeping the machine awake; `edit` changes
// the state further.
inline ::testing::AssertionResult StoreClerkPreferences(GuiTest::CSettingsSandbox& settings,
                                                        const std::string& sessions, const std::string& logs,
                                                        const std::function<void(CVTXBancoraStateCfg&)>& edit = {})
{
    CVTXPreferencesCfg preferences;
    preferences.setDefaults();
    preferences.ASIOHost().currentDriverName = "JackRouter";
    preferences.GeneralPreferences().audioDirectory = sessions;
    preferences.HWNetwork().serverEnabled = false;
    CVTXBancoraStateCfg state;
    state.setDefaults();
    state.roomName = "103";
    state.logsFolderPath = logs;
    state.logAutoDeleteMonths = 0;
    state.autoInsertMarks = true;
    state.autoExportOnClose = false;
    state.keepPCAwake = false;
    if (edit)
        edit(state);
    if (StoreBancoraState(state, preferences.ApplicationState()) != 0)
        return ::testing::AssertionFailure() << "the state did not store";
    const std::string profile = settings.Home() + "/.local/share/Veltrona/Notavi KALX";
    std::filesystem::create_directories(profile);
    if (preferences.getDictionary()->SaveToFile(profile + "/Preferences.plist") != 0)
        return ::testing::AssertionFailure() << "Preferences.plist was not written in " << profile;
    return ::testing::AssertionSuccess();
}

// Marker names of the session's main file on disk, read as opening the
// session reads them: the player's track in the program record.
inline std::vector<std::string> MarkersInMainFile(const std::string& mainFile)
{
    std::vector<std::string> names;
    CVTXProgramCfg stored;
    if (stored.getDictionary()->LoadFromFile(mainFile) != 0)
        return names;
    const auto content = stored.ChainContents().GetContent(1);
    const auto effect = content ? content->GetEffect(0) : boost::shared_ptr<CVTXEffectModuleCfg>();
    CVTXAudioPlayerLiteCfg player;
    if (effect && player.getDictionary()->LoadFromString(std::string(effect->state.begin(), effect->state.end())) == 0)
        for (const auto& entry : player.AudioTrack().Markers().markers)
            if (auto marker = boost::dynamic_pointer_cast<CVTXAudioMarkerCfg>(entry.second))
                names.push_back(marker->name);
    return names;
}

}  // namespace ShellTest
}  // namespace Veltrix

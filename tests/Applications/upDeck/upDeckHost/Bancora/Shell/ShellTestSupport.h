#pragma once

// A main window against the fake engine with its court log written to a
// temporary folder, for the tests of the window's indications, views and keys.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTest>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "GuiFixtures.h"
#include "TempDir.h"
#include "PlayingRecording/VTXAudioPlayerCfg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXDiagnostics.h"
#include "VTXLogMachine.h"
#include "VTXModule.h"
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

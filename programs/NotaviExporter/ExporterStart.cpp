/*
 * Starts the exporter program. It reads the command line into export or burn-only mode and refuses
 * a bad start with a message and exit code 1. In export mode it installs the offline driver at the
 * task's rate before any application exists. It then runs passes: each builds a new QApplication
 * and window and, in export mode, a new engine connection, and a pass whose result is
 * kExporterRestartCode starts the next. The translators are made once and installed again in each
 * pass.
 */
#include "ExporterStart.h"

#include <QApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "AsioDriver.h"
#include "Engine/VTXApplicationConnection.h"
#include "Engine/VTXEngineSettings.h"
#include "NotaviExporter.h"
#include "VTXBancoraJobCfg.h"
#include "VTXDictionary.h"
#include "VTXMessageBox.h"

using namespace Veltrix;

// Outside any namespace: the resources' functions are global.
static void InitResources()
{
    // Runs before any window, since the style sheet and the translations are read from these
    // resources.
    Q_INIT_RESOURCE(NotaviExporter);
    Q_INIT_RESOURCE(NotaviExporterLib_translations);
}

namespace {

const char kBurnOnly[] = "burnOnly";

// A refusal before the program's application exists: standard error, and a
// box with an application of its own when someone can answer it.
int Refuse(int argc, char** argv, QMessageBox::Icon icon, const char* title, const char* text)
{
    // Both branches return 1; this one builds no application and writes nothing to standard error.
    if (IsNonInteractive()) {
        ShowModalBox(nullptr, icon, QString::fromUtf8(title), QString::fromUtf8(text));
        return 1;
    }
    std::fprintf(stderr, "%s\n%s\n", title, text);
    std::fflush(stderr);
    QApplication app(argc, argv);
    ShowModalBox(nullptr, icon, QString::fromUtf8(title), QString::fromUtf8(text));
    return 1;
}

void SetIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltrona.com"));
    QCoreApplication::setApplicationName(QStringLiteral("Notavi Exporter"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4.0.0"));
}

void SetStyleSheet(QApplication& app)
{
    QFile style(QStringLiteral(":/NotaviExporter/NotaviExporter.qss"));
    if (style.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = style.readAll();
        app.setStyleSheet(QString::fromUtf8(bytes.constData()));  // up to the first zero byte
    }
}

}  // namespace

void InstallOfflineAudioDriver(double sampleRate)
{
    CVTXNullAsioDriver::Settings settings;
    // Every reload of the driver (opening the session restarts it) reads its
    // own rate back into the engine's settings: it must be the render's.
    settings.sampleRate = sampleRate;
    // The driver offers one other rate: 44100 gives {48000}, and any other rate, such as 48000,
    // gives {44100}.
    settings.otherRates = {sampleRate == 44100.0 ? 48000.0 : 44100.0};
    // The same size as the window's kEngineBufferFrames.
    settings.bufferSize = 8192;
    settings.manualClock = true;
    CVTXAsioDriverRegistry::SetEntries(
        {{kDummyDriverName, [settings]() { return std::make_unique<CVTXNullAsioDriver>(settings); }}});
}

int RunNotaviExporter(int argc, char** argv, const sExporterRunHooks& hooks)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);

    auto burnJob = boost::make_shared<CVTXBancoraBrunProcessFileCfg>();
    burnJob->setDefaults();
    bool burnOnly = false;
    // Burn-only needs exactly two arguments, the first "burnOnly". Any other non-empty list is
    // export mode, with the first argument as the task file and the rest ignored.
    if (arguments.size() == 2 && arguments[0] == kBurnOnly) {
        if (burnJob->getDictionary()->LoadFromOutsideString(arguments[1]) != 0)
            return Refuse(argc, argv, QMessageBox::Warning, "Chyba při vypalování souborů",
                          "Nepodařilo se zpracovat podklady k vypálení souborů. Vypálení neproběhlo...");
        burnOnly = true;
    } else if (arguments.empty()) {
        return Refuse(argc, argv, QMessageBox::Warning, "Nedostatečný počet parametrů",
                      "Aplikace byla spuštěna se špatným počtem parametrů. Exportní proces neproběhl...");
    }

    auto exportTask = boost::make_shared<CVTXBancoraExportFileCfg>();
    if (!burnOnly && exportTask->getDictionary()->LoadFromFile(arguments[0]) != 0)
        return Refuse(argc, argv, QMessageBox::Critical, "Nelze otevřít úlohu exportu",
                      "Nepodařilo se otevřít úlohu pro export! Proces selhal.");

    InitResources();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QTranslator qtTranslator;
    qtTranslator.load(QLocale(QLocale::Czech), QStringLiteral("qt"), QStringLiteral("_"),
                      QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    QTranslator ownTranslator;
    ownTranslator.load(QStringLiteral(":/NotaviExporter/notaviexporter_cs.qm"));

    // Burn-only mode neither installs the driver nor sets the offline engine, and its task stays
    // unloaded.
    if (!burnOnly) {
        InstallOfflineAudioDriver(NotaviExporter::ExportSampleRate(*exportTask));
        SetOfflineProgramEngine(true);
    }

    for (int pass = 0;; ++pass) {
        // The window is declared after the application, so at the end of each pass it is destroyed
        // first.
        QApplication app(argc, argv);
        InstallMessageBoxes();
        SetStyleSheet(app);
        SetIdentity();
        QCoreApplication::installTranslator(&qtTranslator);
        QCoreApplication::installTranslator(&ownTranslator);

        NotaviExporter window;
        if (burnOnly) {
            window.InitBurnOnly(burnJob);
            window.show();
            if (hooks.onPassReady)
                hooks.onPassReady(window, pass);
            const int result = app.exec();
            // A zero event-loop result is replaced by the window's own exit code; a non-zero one
            // is returned as it is.
            return result == 0 ? window.ExitCode() : result;
        }

        std::this_thread::sleep_for(std::chrono::milliseconds(hooks.engineDelayMs));
        const std::string programPath = QCoreApplication::applicationFilePath().toUtf8().toStdString();
        auto engine = std::make_unique<CVTXApplicationConnection>();
        engine->AddConnection(&window);
        // The window's Connect creates the controller that its AddConnection needs; called the
        // other way round, the engine would not be added.
        window.Connect(programPath, CVTXSerializablePtr());
        window.AddConnection(engine.get());
        engine->Connect(programPath, CVTXSerializablePtr());
        // Queued messages are processed only once this timer runs, so it starts before InitExport
        // sends anything.
        window.StartIdleTimer();
        window.SetExportTask(exportTask);
        window.show();
        if (hooks.onPassReady)
            hooks.onPassReady(window, pass);
        window.InitExport(exportTask);
        int result = app.exec();
        if (result == 0)
            result = window.ExitCode();
        // The engine goes before this pass's window and application.
        engine.reset();
        QCoreApplication::removeTranslator(&ownTranslator);
        QCoreApplication::removeTranslator(&qtTranslator);
        if (result != kExporterRestartCode)
            return result;
    }
}

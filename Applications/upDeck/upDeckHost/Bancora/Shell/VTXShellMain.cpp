/*
 * Runs everything main does. Installer-mode arguments store preferences and exit, and other
 * arguments become files to open; without a display the program exits with 1. It then builds the
 * single-instance application and hooks termination signals. A second instance hands its first
 * file to the running one and exits; otherwise fonts, translations, the style sheet and the splash
 * are loaded, and the application and the engine connection are linked in a fixed order before the
 * event loop. Scoping ensures the engine is destroyed before the translators and the application.
 */
#include "VTXShellMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>
#include <QStringList>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <string>

#include "Engine/VTXApplicationConnection.h"
#include "Engine/VTXEngineSettings.h"
#include "VTXApplicationCfg.h"
#include "VTXBancoraMainWnd.h"
#include "VTXBancoraSessionManager.h"
#include "VTXCrashHandler.h"
#include "VTXDiagnostics.h"
#include "VTXDictionary.h"
#include "VTXMessageBox.h"
#include "VTXQtApplicationBancora.h"
#include "VTXTerminationSignals.h"

// Qt's Q_INIT_RESOURCE cannot be used inside a namespace, hence this function outside Veltrix.
void InitShellResources()
{
    Q_INIT_RESOURCE(Shell);
    Q_INIT_RESOURCE(BancoraShell_translations);
}

namespace Veltrix {

namespace {

// UTF-8 caption of the unsupported-file box.
const char kUnsupportedCaption[] = "Nepodporovaný formát souboru";

// Installer mode: stores the given preferences, written anew, as the user's "Preferences.plist".
int RunInstallerMode(const std::string& baseFolder, const std::string& preferencesFile,
                     const std::string& profileTemplate)
{
    // An explicit template wins; if it expands to nothing, the stored template or the default is
    // used.
    const std::string stored = ReadUserProfilesFolderSetting();
    const std::string storedTemplate = stored.empty() ? DefaultUserProfilesFolder() : stored;
    std::string profileFolder;
    if (!profileTemplate.empty())
        profileFolder = ExpandUserProfilesFolder(profileTemplate);
    if (profileFolder.empty())
        profileFolder = ExpandUserProfilesFolder(storedTemplate);

    QString source = QString::fromStdString(preferencesFile);
    // A relative preferences path is taken against baseFolder.
    if (QFileInfo(source).isRelative())
        source = QDir(QString::fromStdString(baseFolder)).absoluteFilePath(source);

    CVTXPreferencesCfg preferences;
    preferences.resetToUnset();
    // The codes -1 (unreadable), -2 (not stored) and 0 become the program's exit code.
    if (preferences.getDictionary()->LoadFromFile(source.toStdString()) != 0) {
        std::fputs("Can not read desired preferences file!\n", stdout);
        return -1;
    }
    // The result is ignored; a folder that cannot be made shows up as the save failing with -2.
    QDir().mkpath(QString::fromStdString(profileFolder));
    if (preferences.getDictionary()->SaveToFile(profileFolder + "/Preferences.plist") != 0) {
        std::fputs("Can not store preferences file to desired location!\n", stdout);
        return -2;
    }
    // The setting serves every user of the machine: an empty one gets the
    // template, never this user's expanded folder.
    if (stored.empty())
        StoreUserProfilesFolderSetting(profileTemplate.empty() ? storedTemplate : profileTemplate);
    return 0;
}

bool IsOpenable(const QString& path)
{
    // The file's kind is not used here.
    int kind = 0;
    return ClassifyOpenableFile(path.toStdString(), &kind);
}

void ShowUnsupportedFile(const char* text)
{
    ShowModalBox(nullptr, QMessageBox::Warning, QString::fromUtf8(kUnsupportedCaption), QString::fromUtf8(text),
                 QMessageBox::Ok);
}

// The arguments as files to open; -1 when the program goes on, else its exit code.
int ReadFileArguments(int argc, char** argv, QStringList& files)
{
    // A single argument that cannot be opened shows a box and ends the program with 0.
    if (argc == 2) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        if (IsOpenable(path)) {
            files << path;
            return -1;
        }
        ShowUnsupportedFile("Aplikaci Notavi KALX se nepodařilo tento soubor otevřít...");
        return 0;
    }
    // With several arguments, unopenable ones are skipped; only when none is openable is -3
    // returned. Three arguments with one openable file still go on with that file.
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (IsOpenable(path))
            files << path;
    }
    if (argc > 2 && files.isEmpty()) {
        ShowUnsupportedFile("Aplikaci Notavi KALX se nepodařilo nalézt soubor k otevření...");
        std::fputs("Unknown parameter or error.\n", stdout);
        return -3;
    }
    return -1;
}

bool HasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // Any platform other than xcb (offscreen, for example) is taken to need no display variable;
    // xcb or no setting needs DISPLAY or WAYLAND_DISPLAY.
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    return !qgetenv("DISPLAY").isEmpty() || !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

void LoadStyleSheet(QApplication& app)
{
    QFile file(QStringLiteral(":/Bancora/Styles/bancora.qss"));
    // A missing resource leaves Qt's default style.
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray bytes = file.readAll();
    // Anything from the first NUL byte on is dropped.
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    app.setStyleSheet(QString::fromLatin1(bytes));
}

}  // namespace

bool LoadQtTranslation(QTranslator& translator, const QLocale& locale)
{
    const QString system = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    // Tried in order until one loads; for Czech the file names sought are qt_cs and qtbase_cs.
    return translator.load(locale, QStringLiteral("qt"), QStringLiteral("_"), system) ||
           translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), system) ||
           translator.load(locale, QStringLiteral("qt"), QStringLiteral("_"),
                           QCoreApplication::applicationDirPath() + QStringLiteral("/cs"));
}

namespace {

// Closes the splash screen when a main window first shows. The show event
// comes before the window reaches the screen, and the start goes on into the
// engine's build, which keeps the GUI thread for seconds: the splash must be
// gone by then, not at the next turn of the event loop.
class CSplashCloser : public QObject {
public:
    // As a child of the splash, the closer is deleted with it, and Qt removes a deleted object's
    // event filter.
    explicit CSplashCloser(QSplashScreen& splash) : QObject(&splash), m_splash(&splash)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QMainWindow*>(watched)) {
            QCoreApplication::instance()->removeEventFilter(this);
            // Hiding a window sends its unmap to the X server at once.
            if (m_splash)
                m_splash->close();
        }
        // Never stops the event, so the window shows as usual.
        return false;
    }

private:
    QPointer<QSplashScreen> m_splash;
};

}  // namespace

void FinishSplashOnMainWindow(QSplashScreen& splash)
{
    // A main window already on screen closes the splash at once, with no filter.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(window) && window->isVisible()) {
            splash.close();
            return;
        }
    new CSplashCloser(splash);
}

int RunNotaviKALX(int argc, char** argv)
{
    // Installed before anything else; without argv[0] a fixed name is used.
    InstallCrashHandler(argc > 0 ? argv[0] : "NotaviKALX");

    QStringList files;
    // Installer mode needs at least three more arguments; with fewer, the program starts normally
    // with no files.
    if (argc > 1 && std::string(argv[1]) == "useThisSettings") {
        if (argc >= 4)
            return RunInstallerMode(argv[2], argv[3], argc >= 5 ? argv[4] : std::string());
    } else if (argc > 1) {
        const int code = ReadFileArguments(argc, argv, files);
        if (code != -1)
            return code;
    }

    // Checked before the application object exists, since building it needs a display.
    if (!HasDisplay()) {
        std::fputs("Notavi KALX needs a graphical display (DISPLAY is not set).\n", stderr);
        return 1;
    }

    // Qt requires this attribute before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    CVTXQtApplicationBancora app(argc, argv);
    // Once the window has taken the end over, the event loop runs until it has closed.
    bool windowEnds = false;
    bool windowEnded = false;
    // The lambda captures app and the two flags by reference. terminationSignals is declared after
    // them, so it is destroyed before them. With no main window the loop is told to quit directly;
    // otherwise the window ends itself and quits afterwards.
    CVTXTerminationSignals terminationSignals([&app, &windowEnds, &windowEnded](int sig) {
        appendDiagnosticLine("signal " + std::to_string(sig) + ", closing");
        const auto window = app.GetMainWindow();
        if (!window) {
            QCoreApplication::quit();
            return;
        }
        windowEnds = true;
        window->EndOnSignal([&windowEnded] {
            windowEnded = true;
            QCoreApplication::quit();
        });
    });
    InstallMessageBoxes();
    // A second instance with files forwards only the first one and exits with 0; the send's result
    // is not checked.
    if (app.isRunning() && !files.isEmpty()) {
        app.sendMessage(QStringLiteral("externalDnD") + files.first());
        return 0;
    }

    InitShellResources();
    QFontDatabase::addApplicationFont(QStringLiteral(":/Bancora/Fonts/AGaramondPro-Regular.otf"));
    auto qtTranslator = std::make_unique<QTranslator>();
    auto programTranslator = std::make_unique<QTranslator>();
    auto engineTranslator = std::make_unique<QTranslator>();
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("veltrona.example"));
    const QString translations = QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
    engineTranslator->load(QStringLiteral(":/Bancora/Translations/AudioEngine/audioengine_cs.qm"));
    programTranslator->load(QStringLiteral("NotaviKALX_cs"), translations);
    LoadQtTranslation(*qtTranslator, QLocale(QLocale::Czech));
    LoadStyleSheet(app);
    const QPixmap splashPicture(QStringLiteral(":/Bancora/Bitmaps/Bancora/splash.png"));
    QCoreApplication::setApplicationName(QString::fromLatin1(kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kApplicationVersion));
    QCoreApplication::installTranslator(qtTranslator.get());
    QCoreApplication::installTranslator(programTranslator.get());
    // Qt searches the most recently installed translator first, so engine texts take precedence
    // over the program's and the program's over Qt's.
    QCoreApplication::installTranslator(engineTranslator.get());

    std::unique_ptr<QSplashScreen> splash;
    // A picture that fails to load means no splash at all.
    if (!splashPicture.isNull()) {
        splash = std::make_unique<QSplashScreen>(splashPicture, Qt::WindowStaysOnTopHint);
        splash->show();
    }

    int result = 0;
    {
        // Declared after app, so the engine is destroyed first.
        CVTXApplicationConnection engine;
        // A second instance without files shows a critical box and exits with 0.
        if (app.isRunning()) {
            const QString name = QCoreApplication::applicationName();
            ShowModalBox(nullptr, QMessageBox::Critical, name,
                         QCoreApplication::translate("main", "Another instance of the ") + name +
                             QCoreApplication::translate("main", " application is already running!"));
            result = 0;
        } else {
            // The engine knows the application before Connect. The splash closer is armed before
            // Connect shows the main window, and the application learns the engine before the
            // engine connects.
            engine.AddConnection(&app);
            if (splash)
                FinishSplashOnMainWindow(*splash);
            const std::string applicationPath = QCoreApplication::applicationFilePath().toStdString();
            if (app.Connect(applicationPath, engine.GetApplicationConfig()) == 0) {
                app.GetMainWindow()->ChangeLanguage(QLocale::Czech);
                app.AddConnection(&engine);
                engine.Connect(applicationPath, CVTXSerializablePtr());
                app.LoadApplicationCfg();
                app.SetCommandLineFiles(files);
                // A signal handled during the start ended the program unless the window took it over.
                if (!terminationSignals.Handled() || (windowEnds && !windowEnded))
                    result = app.exec();
            }
        }
        // The splash goes while the engine and the application still exist.
        splash.reset();
        // The engine goes first, while the GUI side still exists to receive its last messages.
    }
    // Removed in reverse order of installation, while the application object still exists.
    engineTranslator.reset();
    programTranslator.reset();
    qtTranslator.reset();
    return result;
}

}  // namespace Veltrix

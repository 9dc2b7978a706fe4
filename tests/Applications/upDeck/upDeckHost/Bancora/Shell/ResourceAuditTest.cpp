// Every picture, style sheet, font and translation that the main program's
// forms, style sheets and sources name by a resource path is in the program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include <memory>

#include "AudioIO/VTXJackServerControl.h"
#include "VTXShellMain.h"

namespace {

// Resource paths named in the files below `folder` whose names end in one of `suffixes`.
QMap<QString, QString> NamedResources(const QString& folder, const QStringList& suffixes)
{
    // The lookbehind stops a match from starting inside a word such as "qrc:/". A path then starts
    // with ":/" and a letter, digit or underscore, may hold spaces, and ends in a listed
    // extension, so ":/Bancora/Bitmaps/a b.png" matches whole.
    static const QRegularExpression path(
        QStringLiteral(R"((?<![A-Za-z0-9]):/[A-Za-z0-9_][A-Za-z0-9_./ -]*\.(svg|png|ico|jpg|qss|otf|ttf|qm))"));
    // A path named in several files keeps only the last file inserted, so each missing path is
    // reported once.
    QMap<QString, QString> named;  // path -> a file naming it
    QDirIterator files(folder, suffixes, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is skipped and adds no names.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // mid(folder.size() + 1) drops the folder and its slash, so the message shows the naming
        // file relative to the program's folder.
        for (auto m = path.globalMatch(text); m.hasNext();)
            named.insert(m.next().captured(0), files.filePath().mid(folder.size() + 1));
    }
    return named;
}

}  // namespace

TEST(ProgramResources, EveryNamedResourceIsThere)
{
    // Called in every test before any ":/" path is read, since a test may run alone under a
    // filter.
    InitShellResources();
    const QString program = QStringLiteral(KALX_SOURCE_DIR "/Applications/upDeck/upDeckHost/Bancora");
    const auto named = NamedResources(program, {"*.ui", "*.qss", "*.cpp", "*.h"});
    // A floor on the count catches a pattern or folder that finds nothing, which would otherwise
    // pass with an empty list.
    ASSERT_GT(named.size(), 40) << "the forms name their pictures";
    QStringList missing;
    for (auto it = named.begin(); it != named.end(); ++it)
        if (!QFile::exists(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    // One line per missing path, each followed by the file that names it.
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST(ProgramResources, SplashFontAndEngineTranslationLoad)
{
    InitShellResources();
    EXPECT_FALSE(QPixmap(QStringLiteral(":/Bancora/Bitmaps/Bancora/splash.png")).isNull());
    const int font = QFontDatabase::addApplicationFont(QStringLiteral(":/Bancora/Fonts/AGaramondPro-Regular.otf"));
    // addApplicationFont returns -1 when the font cannot be loaded, an id from 0 otherwise.
    EXPECT_GE(font, 0);
    QTranslator engine;
    ASSERT_TRUE(engine.load(QStringLiteral(":/Bancora/Translations/AudioEngine/audioengine_cs.qm")));
    EXPECT_EQ(engine.translate("Veltrix::CVTXProgram", "Can't open program: %1!"),
              QStringLiteral("Nelze otevřít program: %1!"));
}

// The JACK server's failures reach the clerk through the engine's catalogues.
TEST(ProgramResources, TheJackServerFailuresAreTranslated)
{
    InitShellResources();
    // The server reports a start but never runs; alive decides whether its process still lives,
    // which picks between the two failure texts below.
    struct NeverAnswers : Veltrix::IVTXJackProcessLayer {
        explicit NeverAnswers(bool alive) : alive(alive) {}
        bool ForeignServerRunning() override { return false; }
        bool StartServer() override { return true; }
        bool ServerRunning() override { return false; }
        bool ServerProcessAlive() override { return alive; }
        bool RaisePriority() override { return false; }
        void StopServer() override {}
        bool alive;
    };
    struct NoWait : Veltrix::IVTXClock {
        // Waits return at once, so the control's polling ends without real delay.
        void Sleep(int) override {}
    };
    const struct {
        const char* catalogue;
        const char* notStarted;
        const char* noAnswer;
    } languages[] = {
        {"", "The JACK server did not start.", "The JACK server did not answer within 20 s."},
        {"audioengine_cs.qm", "Server JACK se nespustil.", "Server JACK neodpověděl do 20 s."},
        {"audioengine_pl.qm", "Serwer JACK nie uruchomił się.", "Serwer JACK nie odpowiedział w ciągu 20 s."},
    };
    for (const auto& language : languages) {
        SCOPED_TRACE(language.catalogue);
        QTranslator translator;
        // Only a named catalogue is loaded and installed; otherwise the expected texts are the
        // untranslated ones.
        if (*language.catalogue) {
            ASSERT_TRUE(translator.load(QStringLiteral(":/Bancora/Translations/AudioEngine/") + language.catalogue));
            QCoreApplication::installTranslator(&translator);
        }
        for (bool alive : {false, true}) {
            Veltrix::CVTXJackServerControl control(std::make_unique<NeverAnswers>(alive), std::make_shared<NoWait>());
            EXPECT_FALSE(control.StartJackServer());
            EXPECT_EQ(control.FailureText(), alive ? language.noAnswer : language.notStarted);
        }
        // Removed before the translator leaves scope, so the next language's lookups never reach a
        // destroyed object; removing one never installed does nothing.
        QCoreApplication::removeTranslator(&translator);
    }
}

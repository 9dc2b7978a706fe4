// Every picture, style sheet, font and translation that the main program's
// forms, style sheets and sources name by a resource path is in the program.

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QPixmap>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

#include "VTXShellMain.h"

namespace {

// Resource paths named in the files below `folder` whose names end in one of `suffixes`.
QMap<QString, QString> NamedResources(const QString& folder, const QStringList& suffixes)
{
    static const QRegularExpression path(
        QStringLiteral(R"((?<![A-Za-z0-9]):/[A-Za-z0-9_][A-Za-z0-9_./ -]*\.(svg|png|ico|jpg|qss|otf|ttf|qm))"));
    QMap<QString, QString> named;  // path -> a file naming it
    QDirIterator files(folder, suffixes, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto m = path.globalMatch(text); m.hasNext();)
            named.insert(m.next().captured(0), files.filePath().mid(folder.size() + 1));
    }
    return named;
}

}  // namespace

TEST(ProgramResources, EveryNamedResourceIsThere)
{
    InitShellResources();
    const QString program = QStringLiteral(KALX_SOURCE_DIR "/Applications/upDeck/upDeckHost/Bancora");
    const auto named = NamedResources(program, {"*.ui", "*.qss", "*.cpp", "*.h"});
    ASSERT_GT(named.size(), 40) << "the forms name their pictures";
    QStringList missing;
    for (auto it = named.begin(); it != named.end(); ++it)
        if (!QFile::exists(it.key()))
            missing << it.key() + QStringLiteral(" (") + it.value() + QLatin1Char(')');
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST(ProgramResources, SplashFontAndEngineTranslationLoad)
{
    InitShellResources();
    EXPECT_FALSE(QPixmap(QStringLiteral(":/Bancora/Bitmaps/Bancora/splash.png")).isNull());
    const int font = QFontDatabase::addApplicationFont(QStringLiteral(":/Bancora/Fonts/AGaramondPro-Regular.otf"));
    EXPECT_GE(font, 0);
    QTranslator engine;
    ASSERT_TRUE(engine.load(QStringLiteral(":/Bancora/Translations/AudioEngine/audioengine_cs.qm")));
    EXPECT_EQ(engine.translate("Veltrix::CVTXProgram", "Can't open program: %1!"),
              QStringLiteral("Nelze otevřít program: %1!"));
}

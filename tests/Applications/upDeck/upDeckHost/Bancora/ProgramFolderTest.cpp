/*
 * Checks the build's program folder and the shipped Qt translations. The first test looks for the
 * probe program and for each own plug-in bundle's .so under some subfolder of its Contents. It
 * also checks that no folder entry starts with "KalxFw_", and translates two known texts with each
 * compiled NotaviKALX catalog. The second test streams each listed .ts source through an XML
 * reader, gathers every message's context, source and forms, and checks them when the message
 * ends. The third test runs lupdate over the main program's source folders into scratch copies of
 * its catalogs, then compares the entries it found with the shipped ones through Entries.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <filesystem>
#include <string>

#include "TempDir.h"

namespace fs = std::filesystem;

// The build puts the programs, the own plug-in bundles and the translations
// into one folder.
TEST(ProgramFolder, HoldsProgramsBundlesAndTranslations)
{
    // The folder comes from the KALX_PROGRAM_DIR build definition, so the test reads whatever the
    // current build produced.
    const fs::path bin = KALX_PROGRAM_DIR;
    for (const char* program : {"upDeckPlugInProbe"})
        EXPECT_TRUE(fs::is_regular_file(bin / program)) << program;
    for (const char* bundle : {"Carvelle_U", "Solvane_U", "Streamer"}) {
        // A bundle counts when Name.vst3/Contents/<any folder>/Name.so is a regular file, so the
        // architecture folder's name is not fixed here.
        const fs::path contents = bin / (std::string(bundle) + ".vst3") / "Contents";
        bool found = false;
        std::error_code ec;
        // With an error_code, a missing Contents folder ends the loop empty instead of throwing,
        // so found stays false and the failure names the path.
        for (const auto& arch : fs::directory_iterator(contents, ec))
            found = found || fs::is_regular_file(arch.path() / (std::string(bundle) + ".so"));
        EXPECT_TRUE(found) << contents;
    }
    // Test plug-ins stay out of it.
    for (const auto& entry : fs::directory_iterator(bin))
        EXPECT_EQ(entry.path().filename().string().rfind("KalxFw_", 0), std::string::npos) << entry.path();

    // Each language gives the expected text for two sources in two different contexts, so more
    // than one context of the catalog is checked.
    struct Case {
        const char* language;
        const char* waitText;
        const char* cancel;
    } cases[] = {
        {"cs", "Počkejte prosím, až aplikace dokončí mazání starých logů", "Zrušit"},
        {"en", "Please wait till the app finishes deleting old logs", "Cancel"},
        {"pl", "Poczekaj, aż aplikacja zakończy usuwanie starych logów", "Anuluj"},
    };
    for (const auto& c : cases) {
        QTranslator translator;
        // load() looks in the translations subfolder for the compiled catalog of that language.
        // The assert stops this language at once, because every translate() call on an unloaded
        // translator would only give empty strings.
        ASSERT_TRUE(translator.load(QString("NotaviKALX_%1").arg(c.language),
                                    QString::fromStdString((bin / "translations").string())))
            << c.language;
        // translate() gives an empty string for a source the catalog lacks, so a missing entry
        // fails here as a mismatch.
        EXPECT_EQ(translator.translate("CVTXLogMachine", "Please wait till the app finishes deleting old logs"),
                  QString::fromUtf8(c.waitText));
        EXPECT_EQ(translator.translate("inputStringDlg", "Cancel"), QString::fromUtf8(c.cancel));
    }
}

namespace {

// The distinct "%1".."%9" and "%n" of a text, sorted.
std::string Placeholders(const QString& text)
{
    // Static, so the pattern is built once. Only one digit is taken, so "%10" counts as "%1"; for
    // "%2 of %1, %1" the result is "%1 %2".
    static const QRegularExpression placeholder("%(\\d|n)");
    QStringList found;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured();
    found.removeDuplicates();
    found.sort();
    return found.join(' ').toStdString();
}

// Single "&" marks a keyboard accelerator; "&&" is a literal ampersand.
int Accelerators(QString text) { return text.remove("&&").count('&'); }

}  // namespace

// A shipped language shows every text translated: an unfinished or empty
// entry falls back to English, and a lost "%1" or accelerator loses what
// the program puts into the text.
TEST(ProgramFolder, ShippedTranslationsAreFinishedAndKeepPlaceholders)
{
    // Czech and Polish both have three plural forms.
    struct Case {
        // Path relative to KALX_SOURCE_DIR, so the test reads the .ts sources and not the compiled
        // catalogs.
        const char* file;
        // Expected value of the language attribute on the TS root element.
        const char* language;
    } cases[] = {
        {"Applications/upDeck/upDeckHost/Bancora/translations/NotaviKALX_cs.ts", "cs_CZ"},
        {"Applications/upDeck/upDeckHost/Bancora/translations/NotaviKALX_pl.ts", "pl_PL"},
        {"programs/NotaviExporter/translations/notaviexporter_cs.ts", "cs_CZ"},
        {"programs/NotaviLogReader/translations/notavilogreader_cs.ts", "cs_CZ"},
        {"Applications/upDeck/upDeckHost/Engine/translations/audioengine_cs.ts", "cs_CZ"},
        {"Applications/upDeck/upDeckHost/Engine/translations/audioengine_pl.ts", "pl_PL"},
    };
    for (const auto& c : cases) {
        QFile file(QString(KALX_SOURCE_DIR) + "/" + c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file;
        QXmlStreamReader xml(&file);
        QString context, source;
        // Captures by reference, so each failure reports the context and source current at that
        // moment.
        auto where = [&] { return QString("%1 [%2] \"%3\"").arg(c.file, context, source).toStdString(); };
        QStringList forms;
        // Per-message state, reset at each message start so nothing leaks from the previous
        // message.
        bool unfinished = false, plural = false;
        int messages = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("TS")) {
                    EXPECT_EQ(xml.attributes().value("language").toString(), c.language) << c.file;
                } else if (xml.name() == QLatin1String("name")) {
                    // readElementText consumes the element up to its end tag, so the loop never
                    // sees the end of <name> separately.
                    context = xml.readElementText();
                } else if (xml.name() == QLatin1String("message")) {
                    forms.clear();
                    unfinished = false;
                    // A message with numerus="yes" is plural; its texts come from the numerusform
                    // children instead of the translation's own text.
                    plural = xml.attributes().value("numerus") == QLatin1String("yes");
                } else if (xml.name() == QLatin1String("source")) {
                    source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    const auto type = xml.attributes().value("type");
                    // Unfinished, vanished and obsolete entries all count as not shown, since the
                    // program falls back to English for them.
                    unfinished = type == QLatin1String("unfinished") || type == QLatin1String("vanished") ||
                                 type == QLatin1String("obsolete");
                    // A plural translation is not read as text, because its numerusform children
                    // would stop readElementText; the loop reaches them one by one instead.
                    if (!plural)
                        forms << xml.readElementText();
                } else if (xml.name() == QLatin1String("numerusform")) {
                    forms << xml.readElementText();
                }
            } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
                ++messages;
                EXPECT_FALSE(unfinished) << where();
                // A plural message needs exactly three forms and any other message exactly one, so
                // a missing or extra form fails.
                EXPECT_EQ(forms.size(), plural ? 3 : 1) << where();
                for (const QString& form : forms) {
                    EXPECT_FALSE(form.trimmed().isEmpty()) << where();
                    // The placeholders are compared as sorted sets: a translation may reorder "%1"
                    // and "%2", but it may not drop or add one.
                    EXPECT_EQ(Placeholders(form), Placeholders(source)) << where() << " -> "
                                                                        << form.toStdString();
                    // The count of single ampersands must match; "&Save && Quit" counts one,
                    // because "&&" is removed before counting.
                    EXPECT_EQ(Accelerators(form), Accelerators(source)) << where();
                }
            }
        }
        // atEnd() also turns true on a parse error, so without this check a broken file would pass
        // after its last good message.
        EXPECT_FALSE(xml.hasError()) << c.file << ": " << xml.errorString().toStdString();
        // Makes sure an empty or misnamed file does not pass with nothing checked.
        EXPECT_GT(messages, 0) << c.file;
    }
}

namespace {

// "context|source" of every message a translation file holds.
QSet<QString> Entries(const QString& path)
{
    QSet<QString> entries;
    QFile file(path);
    // An unreadable file gives an empty set. The difference taken by the caller then lists every
    // entry of the other file.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        // The context is the last <name> seen; in .ts files it comes before the messages of its
        // context.
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            entries.insert(context + QLatin1Char('|') + xml.readElementText());
    }
    return entries;
}

}  // namespace

// Every text of the main program's forms and sources that the translation
// tool finds has an entry in each of the three languages.
TEST(ProgramFolder, TranslationToolFindsNoTextWithoutAnEntry)
{
    // Without lupdate on the PATH the test is skipped, not failed.
    const QString lupdate = QStandardPaths::findExecutable(QStringLiteral("lupdate"));
    if (lupdate.isEmpty())
        GTEST_SKIP() << "lupdate is missing";
    const QString program = QStringLiteral(KALX_SOURCE_DIR "/Applications/upDeck/upDeckHost/Bancora");
    TempDir scratch;
    // Arguments before -ts are the sources to scan and those after it are the files to update.
    // "-locations none" leaves out source positions, so only context and text differ.
    QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none")};
    for (const char* folder : {"Common", "Controls", "Export", "Network", "Preferences", "Sessions", "Shell"})
        arguments << program + QLatin1Char('/') + QLatin1String(folder);
    arguments << QStringLiteral("-ts");
    QStringList copies;
    for (const char* language : {"cs", "en", "pl"}) {
        const QString name = QStringLiteral("NotaviKALX_%1.ts").arg(QLatin1String(language));
        const QString copy = QString::fromStdString(scratch.file(name.toStdString()));
        // lupdate writes into the file it is given, so it works on scratch copies and the shipped
        // files stay untouched.
        ASSERT_TRUE(QFile::copy(program + QStringLiteral("/translations/") + name, copy)) << name.toStdString();
        copies << copy;
    }
    QProcess tool;
    tool.start(lupdate, arguments + copies);
    // Gives the tool 60000 ms; the assert also ends the test if it never finished.
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const QString& copy : copies) {
        const QString shipped = program + QStringLiteral("/translations/") + QFileInfo(copy).fileName();
        // Only entries the tool found that the shipped file lacks count. Entries kept only in the
        // shipped file, such as removed texts, are not reported.
        QStringList missing = (Entries(copy) - Entries(shipped)).values();
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << QFileInfo(copy).fileName().toStdString() << " lacks:\n"
                                       << missing.join(QLatin1Char('\n')).toStdString();
    }
}

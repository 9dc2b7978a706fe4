#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

// The build puts the programs, the own plug-in bundles and the translations
// into one folder.
TEST(ProgramFolder, HoldsProgramsBundlesAndTranslations)
{
    const fs::path bin = KALX_PROGRAM_DIR;
    for (const char* program : {"upDeckPlugInProbe"})
        EXPECT_TRUE(fs::is_regular_file(bin / program)) << program;
    for (const char* bundle : {"Carvelle_U", "Solvane_U", "Streamer"}) {
        const fs::path contents = bin / (std::string(bundle) + ".vst3") / "Contents";
        bool found = false;
        std::error_code ec;
        for (const auto& arch : fs::directory_iterator(contents, ec))
            found = found || fs::is_regular_file(arch.path() / (std::string(bundle) + ".so"));
        EXPECT_TRUE(found) << contents;
    }
    // Test plug-ins stay out of it.
    for (const auto& entry : fs::directory_iterator(bin))
        EXPECT_EQ(entry.path().filename().string().rfind("KalxFw_", 0), std::string::npos) << entry.path();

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
        ASSERT_TRUE(translator.load(QString("NotaviKALX_%1").arg(c.language),
                                    QString::fromStdString((bin / "translations").string())))
            << c.language;
        EXPECT_EQ(translator.translate("CVTXLogMachine", "Please wait till the app finishes deleting old logs"),
                  QString::fromUtf8(c.waitText));
        EXPECT_EQ(translator.translate("inputStringDlg", "Cancel"), QString::fromUtf8(c.cancel));
    }
}

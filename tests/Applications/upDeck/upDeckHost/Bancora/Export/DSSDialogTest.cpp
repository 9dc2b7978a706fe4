// The dictation import dialog: what it shows, its input checks, and whole
// conversions with a fake converter script read the way the main window does.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QValidator>

#include <filesystem>
#include <fstream>

#include "DSSConfigs.h"
#include "DSSDialog.h"
#include "GuiFixtures.h"
#include "VTXLastPosition.h"
#include "ui_DSSDialog.h"

using namespace Veltrix;
using namespace Veltrix::GuiTest;

namespace {

// A record lives in one place (it has no copy): the tests hand it on at once.
const CVTXDSSFileDescConfig& Description(boost::logic::tribool encrypted, std::vector<double> marks = {})
{
    // Stored in thousandths: as the expected label text shows, 61500 is displayed as "61.5 s" and
    // 11025 as "11.025 kHz".
    static CVTXDSSFileDescConfig d;
    d.fileName = "Jednani 12.dss";
    d.isEncrypted = encrypted;
    d.duration = 61500;
    d.sampleRate = 11025;
    d.bitsPerSample = 16;
    // The marks are moved in, so a call without marks gives "No Marks in the file" and three marks
    // give "File contains 3 marks".
    d.marksTimeSeconds = std::move(marks);
    return d;
}

// Runs the converter as the main window does: "Progress:" lines to
// setProgress, an "ERROR!" line to setResult(-1, line), the exit code to
// setResult(code, ""); the last line may lack its line end.
class CConverterRun : public QObject {
public:
    CConverterRun(DSSDialog& dialog, const std::string& script) : m_dialog(dialog), m_script(script)
    {
        // Records the list and counts the start, then runs the script with "convert" before the
        // dialog's list, so $1 is "convert", $2 the source and $3 the target; the password goes to
        // standard input only when the list asks for it, and the write channel is always closed,
        // so the script's `read line` returns instead of waiting.
        QObject::connect(&dialog, &DSSDialog::StartConversion, this, [this](QStringList& list) {
            arguments = list;
            ++starts;
            m_process.start(QString::fromStdString(m_script), QStringList{"convert"} + list);
            if (list.contains(kPasswordFromStdin))
                m_process.write((m_dialog.GetPassword() + "\n").toUtf8());
            m_process.closeWriteChannel();
        });
        // Output is read as it arrives, so progress reaches the dialog while the converter runs.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, [this]() { Read(false); });
        // The rest of the output, including a last line without a line end, is read before
        // setResult(code, ""), so an "ERROR!" line reaches the dialog before the exit code does.
        QObject::connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                         [this](int code, QProcess::ExitStatus) {
                             Read(true);
                             QString none;
                             m_dialog.setResult(code, none);
                             ++finished;
                         });
    }
    // Runs the event loop in 10 ms steps until `finished` reaches `count` or 20 s pass; `finished`
    // adds up over runs, so a second run waits for 2.
    bool WaitFinished(int count)
    {
        QElapsedTimer clock;
        clock.start();
        while (finished < count && clock.elapsed() < 20000)
            QTest::qWait(10);
        return finished >= count;
    }

    QStringList arguments;
    int starts = 0;
    int finished = 0;

private:
    // While running, only whole lines are taken; at the end, readAll takes a last line that has no
    // line end. The number after the first colon becomes the progress ("Progress: 50" gives 50),
    // and lines with neither marker are dropped.
    void Read(bool atEnd)
    {
        while (m_process.canReadLine() || (atEnd && m_process.bytesAvailable() > 0)) {
            QString line = QString::fromUtf8(m_process.canReadLine() ? m_process.readLine() : m_process.readAll());
            line = line.trimmed();
            if (line.contains("Progress:"))
                m_dialog.setProgress(line.mid(line.indexOf(':') + 1).trimmed().toInt());
            else if (line.contains("ERROR!"))
                m_dialog.setResult(-1, line);
        }
    }

    // Held by reference, so the dialog must outlive the runner; the tests declare the dialog
    // first, so it is destroyed last.
    DSSDialog& m_dialog;
    std::string m_script;
    QProcess m_process;
};

// The lists a dialog asked to convert (the signal's reference parameter is
// beyond QSignalSpy).
struct sStarts {
    explicit sStarts(DSSDialog& dialog)
    {
        // Each emission appends a copy of the list, in emission order.
        QObject::connect(&dialog, &DSSDialog::StartConversion, [this](QStringList& list) { lists.push_back(list); });
    }
    int count() const { return int(lists.size()); }
    std::vector<QStringList> lists;
};

class ImportDialog : public ::testing::Test {
protected:
    // A converter script; `body` runs after it noted its arguments and standard input.
    std::string Script(const std::string& body)
    {
        // Each call gets a new number, so an earlier script is not overwritten. The script writes
        // its arguments to "args" and its first input line to "stdin" under the sandbox root, and
        // only then runs `body`.
        const std::string path = m_settings.Root() + "/converter" + std::to_string(++m_scripts) + ".sh";
        std::ofstream(path) << "#!/bin/sh\necho \"$@\" > " << m_settings.Root() << "/args\nread line\necho \"$line\" > "
                            << m_settings.Root() << "/stdin\n"
                            << body << "\n";
        // owner_all includes execute, so QProcess can start the file directly and the shebang line
        // chooses /bin/sh.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }
    std::string Folder() const { return m_settings.Root() + "/imports"; }
    // Gives an unencrypted description by default, a target inside the sandbox and a source path;
    // with these, OnStartConversion passes its input checks.
    void Prepare(DSSDialog& dialog, bool encrypted = false)
    {
        dialog.SetFileDescription(Description(encrypted));
        dialog.SetTargetFolder(QString::fromStdString(Folder()));
        dialog.SetSourceFilePath("/dictations/Jednani 12.dss");
    }

    CSettingsSandbox m_settings;
    CBoxResponder m_boxes;
    int m_scripts = 0;
};

}  // namespace

TEST_F(ImportDialog, ShowsTheFileAndAsksForAPasswordOnlyWhenEncrypted)
{
    DSSDialog dialog;
    dialog.SetFileDescription(Description(false));
    // The name field shows the file name without ".dss".
    EXPECT_EQ(dialog.Form()->lineEdit->text(), "Jednani 12");
    EXPECT_EQ(dialog.Form()->label_props->text(), "61.5 s, 11.025 kHz, 16 bits, No Marks in the file");
    EXPECT_TRUE(dialog.Form()->lineEdit_passwd->isHidden());
    EXPECT_TRUE(dialog.Form()->label_passwdNote->isHidden());
    EXPECT_TRUE(dialog.Form()->checkBox_storeDesc->isChecked());
    // The dialog opens at its minimum width.
    EXPECT_EQ(dialog.width(), dialog.minimumWidth());
    // A file that does not say whether it is encrypted asks for no password either.
    DSSDialog unknown;
    unknown.SetFileDescription(Description(boost::logic::indeterminate));
    EXPECT_TRUE(unknown.Form()->lineEdit_passwd->isHidden());
    EXPECT_TRUE(unknown.Form()->label_password->isHidden());

    DSSDialog encrypted;
    encrypted.SetFileDescription(Description(true, {1.0, 2.0, 3.0}));
    EXPECT_FALSE(encrypted.Form()->lineEdit_passwd->isHidden());
    EXPECT_EQ(encrypted.Form()->label_props->text(), "61.5 s, 11.025 kHz, 16 bits, File contains 3 marks");

    // The name validator rejects characters that cannot appear in a file name, as well as a dot on
    // its own or inside the name; a space is accepted.
    const QValidator* validator = dialog.Form()->lineEdit->validator();
    ASSERT_NE(validator, nullptr);
    for (QString text : {"a.b", "a/b", "a\\b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a|b", "."}) {
        int pos = 0;
        EXPECT_EQ(validator->validate(text, pos), QValidator::Invalid) << text.toStdString();
    }
    QString good = "Jednani 12";
    int pos = 0;
    EXPECT_EQ(validator->validate(good, pos), QValidator::Acceptable);
}

TEST_F(ImportDialog, CzechTexts)
{
    QTranslator czech;
    // The translation is loaded from the program's translations folder and installed for the whole
    // application, so it is removed at the end of the test.
    ASSERT_TRUE(czech.load("NotaviKALX_cs", QString(KALX_PROGRAM_DIR) + "/translations"));
    QCoreApplication::installTranslator(&czech);
    {
        DSSDialog dialog;
        dialog.SetFileDescription(Description(true, {1.0}));
        EXPECT_EQ(dialog.windowTitle(), "Import DSS (DS2) souboru");
        EXPECT_EQ(dialog.Form()->pushButton_OK->text(), "Spustit konverzi");
        EXPECT_EQ(dialog.Form()->label_props->text(), "61.5 s, 11.025 kHz, 16 bits, Soubor obsahuje 1 značek");
        const Ui::DSSDialog& f = *dialog.Form();
        const std::vector<std::pair<QString, QString>> form = {
            {f.label->text(), "Jméno:"},
            {f.label_2->text(), "Cílová složka:"},
            {f.label_password->text(), "Heslo:"},
            {f.label_passwdNote->text(), "* Soubor je chráněn heslem. Zadejte správné heslo k jeho rozšifrování."},
            {f.label_3->text(), "Vlastnosti souboru:"},
            {f.checkBox_storeDesc->text(), "Vytvořit popisný soubor se značkami atp."},
            {f.pushButton_Cancel->text(), "Zavřít"},
        };
        for (const auto& text : form)
            EXPECT_EQ(text.first, text.second);
        // An encrypted description with an empty password shows a single box with the translated
        // window title and starts nothing.
        dialog.OnStartConversion();
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].text, "Soubor je chráněn heslem. Zadejte heslo...");
        EXPECT_EQ(m_boxes.Shown()[0].title, "Import DSS (DS2) souboru");
    }
    {
        // The result boxes and the court log names.
        m_boxes.Clear();
        DSSDialog dialog;
        Prepare(dialog);
        // Retry on the failure box keeps the dialog usable for the second start in this block;
        // setResult is called directly, because no converter is connected.
        m_boxes.Answer(QMessageBox::Retry);
        dialog.OnStartConversion();
        QString failure = "ERROR! Wrong Password", none;
        dialog.setResult(-1, failure);
        EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS souboru selhal");
        dialog.OnStartConversion();
        dialog.setResult(0, none);
        EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS souboru proběhl úspěšně");
        // The first start shows no box because its input is valid, so the two boxes are the
        // failure box and the success box.
        ASSERT_EQ(m_boxes.Shown().size(), 2u);
        EXPECT_EQ(m_boxes.Shown()[0].text, "Import DSS souboru selhal s touto chybou:\nERROR! Wrong Password");
        EXPECT_EQ(m_boxes.Shown()[1].text, "Import souboru proběhl úspěšně.");
    }
    QCoreApplication::removeTranslator(&czech);
}

TEST_F(ImportDialog, RefusesBadInputBeforeStarting)
{
    // "afile" is a regular file, so a folder below it cannot be created; this drives the "Can not
    // create target folder!" case.
    std::ofstream(m_settings.Root() + "/afile") << "x";
    struct Case {
        bool encrypted;
        QString password, name, folder;
        QMessageBox::Icon icon;
        QString text;
    };
    const QString absent = QString::fromStdString(m_settings.Root() + "/afile/sub");
    // Cases in order: encrypted without a password gives a warning; an empty name, an empty folder
    // and a relative folder are each rejected as invalid; a folder below a file fails to be
    // created.
    const std::vector<Case> cases = {
        {true, "", "n", "/tmp", QMessageBox::Warning, "The file is encrypted. You should set the password..."},
        {false, "", "", "/tmp", QMessageBox::Critical, "Invalid name!"},
        {false, "", "n", "", QMessageBox::Critical, "Invalid folder path!"},
        {false, "", "n", "imports/x", QMessageBox::Critical, "Invalid folder path!"},
        {false, "", "n", absent, QMessageBox::Critical, "Can not create target folder!"},
    };
    for (const Case& c : cases) {
        m_boxes.Clear();
        DSSDialog dialog;
        sStarts started(dialog);
        dialog.SetFileDescription(Description(c.encrypted));
        dialog.Form()->lineEdit_passwd->setText(c.password);
        dialog.Form()->lineEdit->setText(c.name);
        dialog.SetTargetFolder(c.folder);
        dialog.OnStartConversion();
        // In every case nothing starts, exactly one box titled "Dialog" is shown, and the dialog
        // stays enabled so the input can be corrected.
        EXPECT_EQ(started.count(), 0) << c.text.toStdString();
        ASSERT_EQ(m_boxes.Shown().size(), 1u) << c.text.toStdString();
        EXPECT_EQ(m_boxes.Shown()[0].icon, c.icon);
        EXPECT_EQ(m_boxes.Shown()[0].text, c.text);
        EXPECT_EQ(m_boxes.Shown()[0].title, "Dialog");
        EXPECT_TRUE(dialog.isEnabled());
    }
}

// The list for the converter: never the password itself; missing folders made.
TEST_F(ImportDialog, StartsWithTheListAndKeepsThePasswordOffIt)
{
    struct Case {
        boost::logic::tribool encrypted;
        bool description;
        QStringList tail;
    };
    const QString folder = QString::fromStdString(Folder() + "/2024/maj");
    const QString target = folder + "/Jednani 12.wav";
    // The flags come after the source and target, in this order: "passwordFromStdin" only when
    // encryption is true (indeterminate counts as not encrypted), then "noDescFile" when the
    // description box is unchecked.
    for (const Case& c : std::vector<Case>{{false, true, {}},
                                           {false, false, {"noDescFile"}},
                                           {boost::logic::indeterminate, true, {}},
                                           {true, true, {"passwordFromStdin"}},
                                           {true, false, {"passwordFromStdin", "noDescFile"}}}) {
        DSSDialog dialog;
        sStarts started(dialog);
        dialog.SetFileDescription(Description(c.encrypted));
        dialog.SetSourceFilePath("/dictations/Jednani 12.dss");
        dialog.SetTargetFolder(folder);
        dialog.Form()->lineEdit_passwd->setText("Tajne");
        dialog.Form()->checkBox_storeDesc->setChecked(c.description);
        dialog.OnStartConversion();
        ASSERT_EQ(started.count(), 1);
        // The target is the folder plus the name plus ".wav"; the password "Tajne" is typed in
        // every case but is never part of the list.
        EXPECT_EQ(started.lists[0], QStringList({"/dictations/Jednani 12.dss", target}) + c.tail);
        // The nested folder did not exist before the start, so the dialog creates it before
        // emitting the signal.
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // While the conversion runs, the dialog and its OK button are disabled.
        EXPECT_FALSE(dialog.isEnabled());
        EXPECT_FALSE(dialog.Form()->pushButton_OK->isEnabled());
        EXPECT_EQ(dialog.GetPassword(), "Tajne");
        // The result path is the ".ntSingleFile" description next to the WAV when a description is
        // requested, and the WAV itself otherwise.
        EXPECT_EQ(dialog.GetResultPath(), c.description ? folder + "/Jednani 12.ntSingleFile" : target);
    }
    EXPECT_TRUE(m_boxes.Shown().empty());
}

TEST_F(ImportDialog, AlreadyImportedOffersTheExistingFile)
{
    std::filesystem::create_directories(Folder());
    const std::string base = Folder() + "/Jednani 12";
    std::ofstream(base + ".wav") << "RIFF";
    // Only the WAV file: no question, the conversion runs, and the position
    // kept from opening the earlier WAV file goes.
    {
        // Creating the stored position file here lets the test see that the dialog deletes it.
        const std::string wavPosition = LastPositionFileOf(base + ".wav");
        std::filesystem::create_directories(std::filesystem::path(wavPosition).parent_path());
        std::ofstream(wavPosition) << "[General]\n";
        DSSDialog dialog;
        Prepare(dialog);
        sStarts started(dialog);
        dialog.OnStartConversion();
        EXPECT_EQ(started.count(), 1);
        EXPECT_TRUE(m_boxes.Shown().empty());
        EXPECT_FALSE(std::filesystem::exists(wavPosition));
    }
    // Once a description file exists next to the WAV, the dialog asks before converting.
    std::ofstream(base + ".ntSingleFile") << "<plist/>";
    const std::string lastPosition = LastPositionFileOf(base + ".ntSingleFile");
    std::filesystem::create_directories(std::filesystem::path(lastPosition).parent_path());
    // "Open Existing": accepted with the description, the conversion never starts.
    {
        // Yes means "open existing": the dialog accepts with the description path even though the
        // description box is unchecked.
        m_boxes.Answer(QMessageBox::Yes);
        DSSDialog dialog;
        Prepare(dialog);
        dialog.Form()->checkBox_storeDesc->setChecked(false);
        sStarts started(dialog);
        dialog.OnStartConversion();
        EXPECT_EQ(started.count(), 0);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetResultPath().toStdString(), base + ".ntSingleFile");
        EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS/DS2 - existing file opened");
        EXPECT_EQ(dialog.GetLogRequest().level1Text, "/dictations/Jednani 12.dss");
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // "Reconvert": the old last position goes, the conversion starts.
    {
        std::ofstream(lastPosition) << "[General]\n";
        // No means "convert again".
        m_boxes.Answer(QMessageBox::No);
        DSSDialog dialog;
        Prepare(dialog);
        sStarts started(dialog);
        dialog.OnStartConversion();
        EXPECT_EQ(started.count(), 1);
        EXPECT_FALSE(std::filesystem::exists(lastPosition));
    }
}

TEST_F(ImportDialog, SuccessfulConversionShowsProgressAndOpensTheDescription)
{
    struct Case {
        bool writesDescription;
        std::string opened;
    };
    // When the converter writes a description, the dialog opens the ".ntSingleFile"; otherwise it
    // opens the WAV.
    for (const Case& c : std::vector<Case>{{true, ".ntSingleFile"}, {false, ".wav"}}) {
        m_boxes.Clear();
        const std::string base = Folder() + "/Jednani 12";
        // Removes the description left by the first case, so the second case finds only the WAV
        // and no question is asked.
        std::filesystem::remove(base + ".ntSingleFile");
        DSSDialog dialog;
        Prepare(dialog, true);
        dialog.Form()->lineEdit_passwd->setText("Tajne heslo");
        // Prints three lines, the middle one with progress 50, creates the target given as $3 and,
        // when asked, a description named after it with ".wav" replaced by ".ntSingleFile".
        CConverterRun run(dialog, Script("printf 'Begin\\nProgress: 50\\nEnd\\n'\ntouch \"$3\"\n" +
                                         std::string(c.writesDescription ? "touch \"${3%.wav}.ntSingleFile\"\n" : "") +
                                         "exit 0"));
        dialog.OnStartConversion();
        ASSERT_TRUE(run.WaitFinished(1));
        EXPECT_EQ(dialog.Form()->progressBar->value(), 50);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.GetResultPath().toStdString(), base + c.opened);
        EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS/DS2 file succeeded");
        ASSERT_EQ(m_boxes.Shown().size(), 1u);
        EXPECT_EQ(m_boxes.Shown()[0].text, "Import process succeeded.");
        std::ifstream args(m_settings.Root() + "/args"), input(m_settings.Root() + "/stdin");
        const std::string argumentText((std::istreambuf_iterator<char>(args)), std::istreambuf_iterator<char>());
        const std::string inputText((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
        // The password must be missing from the arguments and must arrive on standard input,
        // followed by a line end.
        EXPECT_EQ(argumentText.find("Tajne"), std::string::npos) << argumentText;
        EXPECT_EQ(inputText, "Tajne heslo\n");
    }
}

// A failure line without its line end, then the late exit code; Retry lets
// the clerk start again and the second run's result is shown.
TEST_F(ImportDialog, FailureOffersRetryAndIgnoresTheLateExitCode)
{
    DSSDialog dialog;
    Prepare(dialog);
    // The first run leaves a marker next to the script ($0) and prints a failure line without a
    // line end, then exits 1; the second run finds the marker, creates the target and exits 0.
    CConverterRun run(dialog, Script("if [ -f \"$0.ok\" ]; then touch \"$3\"; exit 0; fi\n"
                                     "touch \"$0.ok\"\nprintf 'Begin\\nFileError\\nERROR! Wrong Password'\nexit 1"));
    m_boxes.Answer(QMessageBox::Retry);
    dialog.OnStartConversion();
    ASSERT_TRUE(run.WaitFinished(1));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    // The box shows the "ERROR!" line and not exit code 1, because that line was handed to
    // setResult before the exit code.
    EXPECT_EQ(m_boxes.Shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Importing DSS/DS2 file failed with error:\nERROR! Wrong Password");
    EXPECT_EQ(m_boxes.Shown()[0].buttons, QMessageBox::Retry | QMessageBox::Cancel);
    EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS/DS2 file failed");
    EXPECT_EQ(dialog.GetLogRequest().level2Text, "ERROR! Wrong Password");
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_TRUE(dialog.Form()->pushButton_OK->isEnabled());

    // Retry left the dialog enabled, so a second start runs the same script, which now succeeds.
    dialog.OnStartConversion();
    ASSERT_TRUE(run.WaitFinished(2));
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].text, "Import process succeeded.");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// A converter that ends without a failure line (a crash) is a failure too:
// Retry makes the dialog usable again, Cancel closes it.
TEST_F(ImportDialog, ConverterEndingWithoutAResultIsAFailure)
{
    DSSDialog dialog;
    Prepare(dialog);
    // Exit code 139 with no "ERROR!" line: the failure text is "Code: " plus the exit code.
    CConverterRun run(dialog, Script("printf 'Begin\\n'\nexit 139"));
    m_boxes.Answer(QMessageBox::Retry);
    dialog.OnStartConversion();
    ASSERT_TRUE(run.WaitFinished(1));
    ASSERT_EQ(m_boxes.Shown().size(), 1u);
    EXPECT_EQ(m_boxes.Shown()[0].text, "Importing DSS/DS2 file failed with error:\nCode: 139");
    EXPECT_TRUE(dialog.isEnabled());
    EXPECT_TRUE(dialog.Form()->pushButton_OK->isEnabled());

    // With Cancel as the answer, the second run fails the same way and the dialog ends rejected.
    m_boxes.Answer(QMessageBox::Cancel);
    dialog.OnStartConversion();
    ASSERT_TRUE(run.WaitFinished(2));
    ASSERT_EQ(m_boxes.Shown().size(), 2u);
    EXPECT_EQ(m_boxes.Shown()[1].text, "Importing DSS/DS2 file failed with error:\nCode: 139");
    EXPECT_EQ(run.starts, 2);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ImportDialog, AutoStartBeginsAfterTheDialogOpensAndClosesWithoutABox)
{
    DSSDialog dialog;
    Prepare(dialog);
    dialog.SetAutoStart(true);
    CConverterRun run(dialog, Script("touch \"$3\"\nexit 0"));
    QElapsedTimer clock;
    qint64 startedAt = -1;
    QObject::connect(&dialog, &DSSDialog::StartConversion, [&](QStringList&) { startedAt = clock.elapsed(); });
    // The 20 s reject keeps exec from waiting forever; exec returning Accepted means the dialog
    // closed itself after success.
    QTimer::singleShot(20000, &dialog, &QDialog::reject);
    clock.start();
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    // The conversion begins no sooner than 200 ms after exec starts, so it does not begin before
    // the dialog opens.
    EXPECT_GE(startedAt, 200);
    EXPECT_EQ(run.starts, 1);
    EXPECT_TRUE(m_boxes.Shown().empty());
    EXPECT_EQ(dialog.GetLogRequest().logName, "Import DSS/DS2 file succeeded");
}

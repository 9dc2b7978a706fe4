// Views and the micro-view window, the preferences lock and its password
// check, and the settings accounts dialog.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QScreen>
#include <QSettings>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "ShellTestSupport.h"
#include "VTXAccountCfg.h"
#include "VTXBancoraAppLoginDlg.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXGeneralPrefsDlg.h"
#include "VTXPasswordCheck.h"
#include "VTXQtApplicationBancora.h"
#include "WaveformWidget.h"
#include "ui_appLoginDlg.h"
#include "ui_bancoraMainWnd.h"
#include "ui_bancoraMainWndMini.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

std::string Sha256Hex(const char* text)
{
    // Returns the lowercase hex SHA-256 digest of `text`. The cases below use it as the older
    // unsalted stored form, and also upper-case it to show that the case of the hex digits does
    // not matter.
    return QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// Answers the next password question with `text` (an empty optional: cancel).
void AnswerPassword(GuiTest::CBoxResponder& boxes, const char* text)
{
    // Queues one reply for the next dialog the responder sees. The lambda keeps only the pointer,
    // so callers pass string literals that outlive the dialog. A null `text` rejects the dialog,
    // which the password check treats as Cancel.
    boxes.AnswerDialog([text](QDialog& d) {
        if (!text)
            return int(QDialog::Rejected);
        auto* input = qobject_cast<QInputDialog*>(&d);
        EXPECT_NE(input, nullptr);
        // The question must hide what is typed; a plain echo mode fails here.
        EXPECT_EQ(input->textEchoMode(), QLineEdit::Password);
        input->setTextValue(QString::fromUtf8(text));
        return int(QDialog::Accepted);
    });
}

}  // namespace

// ------------------------------------------------------------ password check

TEST(PasswordCheck, StoredFormsAndWhatTheyOpen)
{
    const std::string record = MakePasswordRecord(QStringLiteral("Sekret ž"), 1000);
    // rfind with start 0 equals 0 only when the record begins with the prefix, so this is a
    // starts-with check on the scheme and the iteration count of 1000.
    EXPECT_EQ(record.rfind("pbkdf2-sha256$1000$", 0), 0u) << record;
    // Two records of the same password and count differ, so each call draws its own salt.
    EXPECT_NE(record, MakePasswordRecord(QStringLiteral("Sekret ž"), 1000)) << "a fresh salt each time";
    // The typed text must not appear in the record in readable form.
    EXPECT_EQ(record.find("Sekret"), std::string::npos);

    std::string tampered = record;
    // Flips only the last hex digit between '0' and '1'. The record keeps its shape, but its
    // digest no longer matches the right password.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    struct Case {
        std::string stored;
        const char* typed;
        bool opens;
    };
    // Each row pairs a stored form, a typed text and whether it opens. Matching is case-sensitive,
    // so "sekret" fails. An empty stored value opens nothing, not even an empty answer. The last
    // four rows are salted-looking records with a zero count, a very large count, a non-hex salt
    // and an unknown scheme, and each is expected to refuse.
    const Case cases[] = {
        {record, "Sekret ž", true},
        {record, "sekret ž", false},
        {record, "", false},
        {tampered, "Sekret ž", false},
        {Sha256Hex("abc"), "abc", true},  // the older digest still opens
        {QByteArray::fromStdString(Sha256Hex("abc")).toUpper().toStdString(), "abc", true},
        {Sha256Hex("abc"), "abd", false},
        {"", "", false},
        {"pbkdf2-sha256$0$00$" + std::string(64, '0'), "", false},
        {"pbkdf2-sha256$999999999$00$" + std::string(64, '0'), "x", false},
        {"pbkdf2-sha256$10$zz$" + std::string(64, '0'), "x", false},
        {"md5$10$00$" + std::string(64, '0'), "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PasswordMatches(QString::fromUtf8(c.typed), c.stored), c.opens) << c.stored << " / " << c.typed;
}

TEST(PasswordCheck, ThePreferencesStoreNewPasswordsSalted)
{
    // New passwords from the preferences dialog come out in the salted form and must open with the
    // same text.
    const std::string stored = CVTXGeneralPrefsDlg::HashPassword(QStringLiteral("pw"));
    EXPECT_EQ(stored.rfind("pbkdf2-sha256$", 0), 0u) << stored;
    EXPECT_TRUE(PasswordMatches(QStringLiteral("pw"), stored));
}

TEST(PasswordCheck, WrongGuessesWaitLongerEachTime)
{
    // With no failure there is no wait. Each of the first four failures waits strictly longer than
    // the one before. Even after 100 failures the wait stays at or under 3000 ms.
    EXPECT_EQ(PasswordFailureDelayMs(0), 0);
    int last = 0;
    for (int n = 1; n <= 4; ++n) {
        EXPECT_GT(PasswordFailureDelayMs(n), last);
        last = PasswordFailureDelayMs(n);
    }
    EXPECT_LE(PasswordFailureDelayMs(100), 3000);
}

// ------------------------------------------------------------ preferences lock

TEST(PreferencesLock, AsksUntilRightCancelledOrNotLocked)
{
    CWindowFixture f;
    // No lock: no question.
    EXPECT_TRUE(f.window.CheckPassword());
    f.SetState([](CVTXBancoraStateCfg& s) { s.usePasswordProtection = true; });
    EXPECT_TRUE(f.window.CheckPassword()) << "locked without a password";
    EXPECT_TRUE(f.boxes.Shown().empty());

    const std::string record = MakePasswordRecord(QStringLiteral("pw"), 1000);
    f.SetState([&](CVTXBancoraStateCfg& s) {
        s.usePasswordProtection = true;
        s.password = record;
    });
    // An empty answer asks again without a log entry; a wrong one is logged and told; Cancel gives up.
    AnswerPassword(f.boxes, "");
    AnswerPassword(f.boxes, "wrong");
    // The answers are used in order: the empty answer to the first question, "wrong" to the
    // second, and Cancel to the invalid-password box. That makes three entries in Shown, with the
    // message box at index 2, and a single log line because the empty answer is not logged.
    f.boxes.Answer(QMessageBox::Cancel);
    EXPECT_FALSE(f.window.CheckPassword());
    ASSERT_EQ(f.boxes.Shown().size(), 3u);
    EXPECT_EQ(f.boxes.Shown()[0].title, QStringLiteral("Preferences Are Locked"));
    EXPECT_EQ(f.boxes.Shown()[2].title, QStringLiteral("Invalid Password"));
    EXPECT_EQ(f.boxes.Shown()[2].text, QStringLiteral("Entered password is not valid!"));
    EXPECT_EQ(f.Logs(), QStringList{QStringLiteral("Preferences Fail to Open|Invalid Password|")});

    // Clearing the record of shown boxes keeps the next indices from starting after the earlier
    // run.
    f.boxes.Clear();
    AnswerPassword(f.boxes, "wrong");
    // Retry after a wrong answer asks again, and "pw" then opens.
    f.boxes.Answer(QMessageBox::Retry);
    AnswerPassword(f.boxes, "pw");
    EXPECT_TRUE(f.window.CheckPassword());

    AnswerPassword(f.boxes, nullptr);
    EXPECT_FALSE(f.window.CheckPassword());
}

// A wrong password's delay keeps the next question disabled while the GUI
// thread runs on: its timers (the engine reports' drain among them) still fire.
TEST(PreferencesLock, WrongPasswordDelayKeepsTheGuiThreadRunning)
{
    CWindowFixture f;
    f.SetState([](CVTXBancoraStateCfg& s) {
        s.usePasswordProtection = true;
        s.password = MakePasswordRecord(QStringLiteral("pw"), 1000);
    });
    int ticks = 0;
    QTimer drain;
    // Every 10 ms this timer counts a tick and drains the GUI queue. Ticks that keep coming during
    // the delay prove that the event loop is still running.
    QObject::connect(&drain, &QTimer::timeout, [&] {
        ++ticks;
        f.gui.Drain();
    });
    drain.start(10);

    // Three wrong guesses in a row (answered at once): the third one's delay is
    // long enough to be seen on a loaded machine.
    const int delay = PasswordFailureDelayMs(3);
    // At least a second of delay is required so the wait can be measured against the timer's
    // ticks.
    ASSERT_GE(delay, 1000);
    QElapsedTimer sinceWrong;
    for (int guess = 0; guess < 3; ++guess) {
        // Each round answers one question with "wrong", restarting the stopwatch, and then presses
        // Retry on the invalid-password box. That makes three failures in a row.
        f.boxes.AnswerDialog([&](QDialog& d) {
            qobject_cast<QInputDialog*>(&d)->setTextValue(QStringLiteral("wrong"));
            sinceWrong.start();
            return int(QDialog::Accepted);
        });
        f.boxes.Answer(QMessageBox::Retry);
    }
    qint64 untilAskedAgain = -1;
    f.boxes.AnswerDialog([&](QDialog& d) {
        untilAskedAgain = sinceWrong.elapsed();
        EXPECT_FALSE(d.isEnabled());
        const int before = ticks;
        // The dialog must come up disabled and turn enabled within 5 s. Meanwhile the drain timer
        // must fire more than twice, and the elapsed time must reach the delay less 50 ms of timer
        // slack.
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.isEnabled(); }, 5000));
        EXPECT_GT(ticks, before + 2);
        EXPECT_GE(sinceWrong.elapsed(), delay - 50);
        qobject_cast<QInputDialog*>(&d)->setTextValue(QStringLiteral("pw"));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(f.window.CheckPassword());
    // The question came back at once: the delay was spent with the dialog disabled.
    EXPECT_GE(untilAskedAgain, 0);
    // A value under the delay means the question reappeared before the wait was over, so the wait
    // was spent inside the dialog.
    EXPECT_LT(untilAskedAgain, delay);
}

TEST(PreferencesLock, NeverWhileRecordingOrPlaying)
{
    struct Case {
        std::string address;
        const char* text;
    };
    const Case cases[] = {
        {MakeEffectModuleAddress(0, 1), "Recording in progress, cannot open Preferences."},
        {MakeEffectModuleAddress(1, 0), "Playback in progress, cannot open Preferences."},
    };
    for (const Case& c : cases) {
        CWindowFixture f;
        // A running module is held at the case's address for the life of `running`. The table
        // pairs (0, 1) with the recording text and (1, 0) with the playback text.
        CRunningModule running(f.engine.Controller(), c.address);
        f.window.ShowPreferencesDialog();
        ASSERT_EQ(f.boxes.Shown().size(), 1u);
        EXPECT_EQ(f.boxes.Shown()[0].text, QString::fromUtf8(c.text));
        // A refused open shows exactly one box and writes nothing to the log.
        EXPECT_TRUE(f.Logs().isEmpty());
    }
}

TEST(PreferencesLock, OnlyAnAdministratorsMasterRecordOpensAnyLock)
{
    CWindowFixture f;
    f.SetState([](CVTXBancoraStateCfg& s) {
        s.usePasswordProtection = true;
        s.password = Sha256Hex("clerk");
    });
    AnswerPassword(f.boxes, "admin");
    // The stored form is the old digest of "clerk". Without a machine-wide master record, "admin"
    // does not open it.
    EXPECT_FALSE(f.window.CheckPassword()) << "no built-in master";

    // Writes a salted record of "admin" under the machine store's master key. The same answer then
    // opens a lock whose own password is different.
    f.settings.WriteMachineRegistry("[Software\\Veltrona\\Notavi KALX]\nPreferencesMasterPassword=" +
                                    MakePasswordRecord(QStringLiteral("admin"), 1000) + "\n");
    AnswerPassword(f.boxes, "admin");
    EXPECT_TRUE(f.window.CheckPassword());
}

// ------------------------------------------------------------ accounts dialog

TEST(AccountsDialog, ListsSortedRefusesDuplicatesAndBadNames)
{
    CWindowFixture f;
    auto accounts = boost::make_shared<CVTXApplicationAccountsCfg>();
    // The accounts are added unsorted, as "x" then "ABC". The combo box must list "ABC" first.
    for (const char* name : {"x", "ABC"}) {
        auto a = boost::make_shared<CVTXApplicationAccountCfg>();
        a->accountName = name;
        accounts->accounts.push_back(a);
    }
    auto current = boost::make_shared<CVTXApplicationAccountCfg>();
    current->accountName = "x";
    accounts->currentAccount = current;

    CVTXBancoraAppLoginDlg dlg(nullptr, Qt::WindowFlags(), f.gui.Controller(), accounts);
    QComboBox* combo = dlg.Form()->comboBoxAccountName;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("ABC"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("x"));

    // "abc" clashes with "ABC"; the second try is cancelled.
    f.boxes.AnswerDialog([](QDialog& d) {
        // The name prompt is answered through its line edit. "abc" differs from "ABC" only in case
        // and still counts as a duplicate, so the warning is entry 1 and the count stays at 2.
        d.findChild<QLineEdit*>(QStringLiteral("lineEditInputText"))->setText(QStringLiteral("abc"));
        return int(QDialog::Accepted);
    });
    dlg.onCreateAccount();
    ASSERT_GE(f.boxes.Shown().size(), 2u);
    EXPECT_EQ(f.boxes.Shown()[1].text, QStringLiteral("Account already exists, please enter another name."));
    EXPECT_EQ(combo->count(), 2);

    f.boxes.AnswerDialog([](QDialog& d) {
        // A name with a space is accepted. It becomes the current entry, and the engine receives
        // an ApplicationAccountCreated message.
        d.findChild<QLineEdit*>(QStringLiteral("lineEditInputText"))->setText(QStringLiteral("Sal 2"));
        return int(QDialog::Accepted);
    });
    dlg.onCreateAccount();
    EXPECT_EQ(combo->currentText(), QStringLiteral("Sal 2"));
    ASSERT_FALSE(f.engine.Messages().empty());
    EXPECT_EQ(f.engine.Messages().back().eventID, "ApplicationAccountCreated");

    // The combo box is made editable so that a name can be typed in directly. Accepting with "a:b"
    // raises one warning, and result() stays 0 because the dialog is not accepted.
    combo->setEditable(true);
    combo->setEditText(QStringLiteral("a:b"));
    f.boxes.Clear();
    dlg.accept();
    ASSERT_EQ(f.boxes.Shown().size(), 1u);
    EXPECT_EQ(f.boxes.Shown()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dlg.result(), 0);
}

// ------------------------------------------------------------------ views

TEST(MainWindowViews, MiniViewNarrowsWithoutTheChannelRowAndPinsAsSet)
{
    CWindowFixture f;
    // Setup plus an opened session creates the input strips. The row is the strip's parent, and it
    // must not be the window itself.
    f.Setup();
    f.window.SetSessionOpened(true);
    QWidget* strip = f.window.findChild<QWidget*>(QStringLiteral("inputStrip0"));
    ASSERT_NE(strip, nullptr);
    QWidget* row = strip->parentWidget();
    ASSERT_NE(row, &f.window);
    EXPECT_FALSE(row->isHidden());

    // SwitchBetweenViews reads this setting. With it set, the small view narrows to 410 pixels
    // wide, hides the channel row and stays on top.
    QSettings().setValue(QStringLiteral("MiniViewAlwaysOnTop"), true);
    f.window.SwitchBetweenViews(true);
    EXPECT_EQ(f.window.width(), 410);
    EXPECT_TRUE(row->isHidden());
    EXPECT_TRUE(f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(f.window.Form()->buttonMinimize->toolTip(), QStringLiteral("Switch to normal window"));
    EXPECT_TRUE(f.window.Form()->actionMini_View->isChecked());

    // Switching back undoes each change, including the stay-on-top flag and the button's tool tip.
    f.window.SwitchBetweenViews(false);
    EXPECT_FALSE(row->isHidden());
    EXPECT_FALSE(f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(f.window.Form()->buttonMinimize->toolTip(), QStringLiteral("Switch to small window"));
    // Hiding the window keeps it from staying shown into later tests.
    f.window.hide();
}

TEST(MicroView, FormCloseBlinkAndPosition)
{
    GuiTest::CSettingsSandbox settings;
    // The sandbox isolates QSettings. A stored position far off any screen is not used, and the
    // window is centred on the primary screen instead.
    QSettings().setValue(QStringLiteral("MiniWndPos"), QPoint(50000, 50000));
    CVTXBancoraMainWndMini mini(nullptr, Qt::WindowFlags());
    EXPECT_EQ(mini.windowTitle(), QStringLiteral("Small View"));
    EXPECT_LE(mini.width(), 230);
    EXPECT_LE(mini.height(), 105);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(mini.pos(), screen.center() - mini.rect().center()) << "a stale position centres";

    QSignalSpy views(&mini, &CVTXBancoraMainWndMini::ShowMiniView);
    mini.show();
    // Closing does not hide the window. It emits ShowMiniView(false) once and leaves the swap to
    // whoever is connected.
    mini.close();
    ASSERT_EQ(views.count(), 1);
    EXPECT_FALSE(views[0][0].toBool());
    EXPECT_TRUE(mini.isVisible());

    // A shown link lamp that is down blinks the border; it settles when the link is up.
    mini.ConnectionButton()->show();
    mini.SetConnectionState(false);
    EXPECT_TRUE(mini.IsBlinking());
    // The first tick after the link drops paints the border red. Bringing the link up stops the
    // blinking and restores grey.
    mini.BlinkTimerSlot();
    EXPECT_EQ(mini.Form()->centralwidgetMicroView->styleSheet(),
              QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid red;}"));
    mini.SetConnectionState(true);
    EXPECT_FALSE(mini.IsBlinking());
    EXPECT_EQ(mini.Form()->centralwidgetMicroView->styleSheet(),
              QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid #222222;}"));

    // Only index 0 shows, the loudest of all channels.
    mini.SetMeterValue(3, 0.5f);
    // A call for index 3 leaves the tool tip empty. It is set only on the index-0 call, and the
    // expected text is the one the steady-level test gets for 0.5, not for the 0.0 passed here.
    EXPECT_TRUE(mini.Meter()->toolTip().isEmpty());
    mini.SetMeterValue(0, 0.0f);
    EXPECT_EQ(mini.Meter()->toolTip(), QStringLiteral("-3.0 dB"));

    mini.SetPlayMode(true);
    // Play mode shows the remaining-time label within the same size bounds. SetPlayTime writes to
    // labelTimeRec.
    EXPECT_TRUE(mini.Form()->labelRemaining->isVisible());
    EXPECT_LE(mini.width(), 230);
    EXPECT_LE(mini.height(), 105) << "the remaining time fits";
    mini.SetPlayTime(QStringLiteral("0:01:02"));
    EXPECT_EQ(mini.Form()->labelTimeRec->text(), QStringLiteral("0:01:02"));
    mini.hide();
}

// The border blinks on while the window is hidden behind the main window,
// but is styled only when the window shows, in the phase it has reached.
TEST(MicroView, HiddenWindowShowsTheBlinkPhaseItHasReached)
{
    const QString red = QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid red;}");
    const QString grey = QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid #222222;}");
    struct Case {
        const char* what;
        int ticksShown;
        int ticksHidden;
        bool linkUpWhileHidden;
        QString border;
    };
    // The phases alternate starting with red: one tick is red, two are grey, three are red again.
    // Ticks made while the window was shown count too. Bringing the link back while hidden ends in
    // grey.
    const Case cases[] = {{"never blinked", 0, 0, false, QString()},
                          {"one tick while hidden", 0, 1, false, red},
                          {"two ticks while hidden", 0, 2, false, grey},
                          {"three ticks while hidden", 0, 3, false, red},
                          {"red when hidden, one tick", 1, 1, false, grey},
                          {"red when hidden, no tick", 1, 0, false, red},
                          {"red when hidden, link back", 1, 0, true, grey},
                          {"red after a tick, link back", 0, 1, true, grey}};
    for (const Case& c : cases) {
        GuiTest::CSettingsSandbox settings;
        CVTXBancoraMainWndMini mini(nullptr, Qt::WindowFlags());
        QWidget* central = mini.Form()->centralwidgetMicroView;
        mini.ConnectionButton()->show();
        mini.SetConnectionState(false);
        if (c.ticksShown > 0) {
            mini.show();
            for (int i = 0; i < c.ticksShown; ++i)
                mini.BlinkTimerSlot();
            mini.hide();
        }
        // The sheet is captured before the hidden ticks, because nothing may restyle the window
        // until it shows again.
        const std::string before = central->styleSheet().toStdString();
        for (int i = 0; i < c.ticksHidden; ++i)
            mini.BlinkTimerSlot();
        if (c.linkUpWhileHidden)
            mini.SetConnectionState(true);
        EXPECT_EQ(central->styleSheet().toStdString(), before) << c.what << ": a hidden window is not restyled";

        mini.show();
        EXPECT_EQ(central->styleSheet().toStdString(), c.border.toStdString()) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&mini)) << c.what;
        // The grab waits for the window to be exposed. The pixel at x = 2, halfway down, lies
        // inside the 5-pixel border, so it is red exactly when the expected sheet is the red one.
        const QColor edge = central->grab().toImage().pixelColor(2, central->height() / 2);
        EXPECT_EQ(edge == QColor(Qt::red), c.border == red) << c.what;

        // Once shown it follows every tick again.
        if (mini.IsBlinking()) {
            const QString now = central->styleSheet();
            mini.BlinkTimerSlot();
            EXPECT_NE(central->styleSheet(), now) << c.what;
        }
        mini.hide();
    }
}

// The meter is fed on every eighth level; a steady level changes neither its
// bar nor its tool tip, so it asks for no paint.
TEST(MicroView, SteadyLevelRepaintsNothing)
{
    GuiTest::CSettingsSandbox settings;
    CVTXBancoraMainWndMini mini(nullptr, Qt::WindowFlags());
    mini.show();
    // Paints can only be counted once the window is actually exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mini));
    struct TipChanges : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Counts tool-tip changes. Returning false lets every event go on to the meter.
            count += event->type() == QEvent::ToolTipChange;
            return false;
        }
    } tips;
    mini.Meter()->installEventFilter(&tips);
    struct Case {
        const char* what;
        float level;
        int paints;
        int tipChanges;
        const char* tip;
    };
    // Repeating a level must cause neither a paint nor a tool-tip change. A new level causes one
    // of each.
    const Case cases[] = {{"first level", 0.5f, 1, 1, "-3.0 dB"},
                          {"same level", 0.5f, 0, 0, "-3.0 dB"},
                          {"lower level", 0.05f, 1, 1, "-23.0 dB"},
                          {"same again", 0.05f, 0, 0, "-23.0 dB"}};
    for (const Case& c : cases) {
        // A fresh paint counter and a reset tip count for each case. Eight calls are one feed, and
        // processEvents delivers any pending paint before the counts are read.
        GuiTest::CPaintCounter paints(mini.Meter());
        tips.count = 0;
        for (int i = 0; i < 8; ++i)
            mini.SetMeterValue(0, c.level);
        QCoreApplication::processEvents();
        EXPECT_EQ(paints.count, c.paints) << c.what;
        EXPECT_EQ(tips.count, c.tipChanges) << c.what;
        EXPECT_EQ(mini.Meter()->toolTip().toStdString(), c.tip) << c.what;
    }
    mini.hide();
}

TEST(MicroView, OpensInsteadOfTheMainWindowAndClosingItBringsTheMainWindowBack)
{
    CWindowFixture f;
    CVTXBancoraMainWndMini mini(nullptr, Qt::WindowFlags());
    auto toggle = [&](bool micro) { ShowMainOrMicroView(f.window, mini, micro); };
    // The main window's and the micro view's ShowMiniView signals both run the same swap, with
    // `mini` as the receiver context.
    QObject::connect(&f.window, &CVTXBancoraMainWnd::ShowMiniView, &mini, toggle);
    QObject::connect(&mini, &CVTXBancoraMainWndMini::ShowMiniView, &mini, toggle);
    f.window.show();

    struct Step {
        const char* what;
        std::function<void()> act;
        bool microShown;
    };
    // The steps depend on each other's end state. Each one must leave exactly one of the two
    // windows visible.
    const Step steps[] = {
        {"menu Micro View", [&] { f.window.SwitchToMicroView(); }, true},
        {"close button", [&] { mini.close(); }, false},
        {"button Micro View", [&] { f.window.Form()->buttonMicromize->click(); }, true},
        {"button Normal View", [&] { mini.Form()->buttonMaximize->click(); }, false},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(mini.isVisible(), step.microShown) << step.what;
        EXPECT_EQ(f.window.isVisible(), !step.microShown) << step.what;
    }
    f.window.hide();
}

// What the entry prepares for the window: Qt's own texts in the clerk's
// language and a splash screen that goes when the window comes.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QSplashScreen>
#include <QTimer>
#include <QTranslator>

#include "ShellTestSupport.h"
#include "VTXShellMain.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

// The texts of the buttons of the first message box that comes up; it is answered No.
class CBoxReader : public QObject {
public:
    CBoxReader()
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            m_poll.stop();
            for (QAbstractButton* button : box->buttons())
                texts << button->text().remove(QLatin1Char('&'));
            texts.sort();
            if (QAbstractButton* no = box->button(QMessageBox::No))
                no->click();
            else
                box->reject();
        });
        m_poll.start(10);
    }
    QStringList texts;

private:
    QTimer m_poll;
};

}  // namespace

TEST(Entry, QuestionBoxesOfTheWindowSpeakTheClerksLanguage)
{
    const QString folder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(folder + QStringLiteral("/qtbase_cs.qm")))
        GTEST_FAIL() << "Qt's own translations are not installed in " << folder.toStdString()
                     << " (scripts/install-deps.sh installs them)";
    struct Case {
        QLocale::Language language;
        QStringList buttons;
    } cases[] = {{QLocale::Czech, {"Ano", "Ne"}}, {QLocale::Polish, {"Nie", "Tak"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QLocale::languageToString(c.language).toStdString());
        QTranslator qt;
        ASSERT_TRUE(LoadQtTranslation(qt, QLocale(c.language)));
        QCoreApplication::installTranslator(&qt);
        {
            CWindowFixture f;
            f.Setup();
            // The box itself, as the clerk sees it.
            f.settings.SetEnv("KALX_NONINTERACTIVE", "0");
            SetBoxResponder({});
            f.window.SetSessionOpened(true);
            f.window.show();
            CBoxReader reader;
            EXPECT_FALSE(f.window.close()) << "No keeps the window";
            EXPECT_EQ(reader.texts, c.buttons);
            f.window.SetSessionOpened(false);
        }
        QCoreApplication::removeTranslator(&qt);
    }
}

// The engine's build follows the window's showing on the GUI thread: the
// splash goes before the main window reaches the screen, not later.
TEST(Entry, TheSplashScreenGoesAsTheMainWindowComes)
{
    class CWindow : public QMainWindow {
    public:
        explicit CWindow(QSplashScreen& splash) : m_splash(splash) {}
        bool splashUpWhenShown = true;

    protected:
        void showEvent(QShowEvent* event) override
        {
            splashUpWhenShown = m_splash.isVisible();
            QMainWindow::showEvent(event);
        }

    private:
        QSplashScreen& m_splash;
    };

    QPixmap picture(64, 32);
    picture.fill(Qt::darkBlue);
    QSplashScreen splash(picture);
    splash.show();
    FinishSplashOnMainWindow(splash);
    QDialog box;
    box.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(splash.isVisible()) << "a dialog is not the main window";
    CWindow window(splash);
    window.show();
    EXPECT_FALSE(window.splashUpWhenShown);
    EXPECT_FALSE(splash.isVisible());
    // A main window shown already closes it at once.
    splash.show();
    FinishSplashOnMainWindow(splash);
    EXPECT_FALSE(splash.isVisible());
}

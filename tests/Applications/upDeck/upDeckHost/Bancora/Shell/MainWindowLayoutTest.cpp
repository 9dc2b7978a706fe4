// What a clerk sees of the main window and the micro view: in every view and
// mode, with 2, 4 and 8 channels and in each of the program's languages, every
// shown control is whole, none lies over another and every text fits. The
// real forms, style sheet and translation files; offscreen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTranslator>

#include <functional>
#include <memory>

#include "ShellTestSupport.h"
#include "VTXShellMain.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXProgramCfg.h"
#include "VTXSlider.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

QString Name(const QWidget* w)
{
    QStringList path;
    for (const QWidget* at = w; at && !at->isWindow(); at = at->parentWidget())
        path.prepend(at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                : at->objectName());
    return path.join(QLatin1Char('/'));
}

// The text a label or button draws on one line, without mnemonics.
QString ShownText(const QWidget* w)
{
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->wordWrap() || Qt::mightBeRichText(label->text()))
            return QString();
        text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
        text = button->text();
    }
    return text.remove(QLatin1Char('&')).split(QLatin1Char('\n')).value(0);
}

// Room for the text inside the widget's drawn frame and padding.
int TextRoom(const QWidget* w)
{
    int room = w->contentsRect().width();
    if (const auto* label = qobject_cast<const QLabel*>(w))
        room -= 2 * label->margin() + qMax(0, label->indent());
    else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        room -= w->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
    else if (qobject_cast<const QPushButton*>(w))
        room -= 2;
    return room;
}

// A fader paints its caption (a channel's name) itself: wherever the handle
// stands, the whole name lies on the fader, clear of the handle, at a size one reads.
QStringList CaptionFaults(CVTXSlider* fader)
{
    QStringList faults;
    if (fader->text().isEmpty())
        return faults;
    const double was = fader->normalizedValue();
    for (double value : {was, 0.0, fader->defaultNormalizedValue(), 0.5, 1.0}) {
        fader->setNormalizedValue(value);
        const QRect caption = fader->captionRect();
        const QString at = QStringLiteral("%1 caption \"%2\" at %3").arg(Name(fader), fader->text()).arg(value);
        if (!fader->rect().contains(caption))
            faults << QStringLiteral("%1 cut: %2 long on a %3 px fader")
                          .arg(at)
                          .arg(qMax(caption.width(), caption.height()))
                          .arg(qMax(fader->width(), fader->height()));
        // The handle is drawn across the whole fader.
        QRect handle = fader->handleRect();
        if (fader->orientation() == Qt::Vertical)
            handle = QRect(0, handle.top(), fader->width(), handle.height());
        else
            handle = QRect(handle.left(), 0, handle.width(), fader->height());
        if (caption.isValid() && fader->rect().contains(caption) && caption.intersects(handle))
            faults << QStringLiteral("%1 under the handle").arg(at);
    }
    fader->setNormalizedValue(was);
    return faults;
}

// Pairs of siblings a form puts on top of each other on purpose.
bool MayOverlap(const QWidget*, const QWidget*) { return false; }

// Every fault of the shown widgets below `top`, one line each naming the object.
QStringList AuditLayout(QWidget* top)
{
    QStringList faults;
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->isWindow() || !w->isVisibleTo(top))
            continue;
        // Qt's own parts of a widget (a menu bar's extension, a scroll area's bars and headers) are its business.
        if (w->objectName().startsWith(QLatin1String("qt_")) ||
            qobject_cast<QAbstractScrollArea*>(w->parentWidget()))
            continue;
        // A minimum the form sets stands for the hint, as in Qt's layouts; a text's room is checked below.
        const QSize hint = w->minimumSizeHint();
        const QSize least(w->minimumWidth() > 0 ? w->minimumWidth() : hint.width(),
                          w->minimumHeight() > 0 ? w->minimumHeight() : hint.height());
        if (least.isValid() && (w->width() < least.width() || w->height() < least.height()))
            faults << QStringLiteral("%1 squashed: %2x%3 < %4x%5")
                          .arg(Name(w))
                          .arg(w->width())
                          .arg(w->height())
                          .arg(least.width())
                          .arg(least.height());
        QWidget* parent = w->parentWidget();
        if (parent && !parent->isWindow() && !parent->rect().contains(w->geometry()) &&
            !qobject_cast<QMenuBar*>(parent))
            faults << QStringLiteral("%1 sticks out of %2").arg(Name(w), Name(parent));
        const QString text = ShownText(w);
        if (!text.isEmpty()) {
            const int need = w->fontMetrics().horizontalAdvance(text);
            if (need > TextRoom(w))
                faults << QStringLiteral("%1 text \"%2\" cut: needs %3, has %4")
                              .arg(Name(w), text)
                              .arg(need)
                              .arg(TextRoom(w));
        }
        if (auto* fader = qobject_cast<CVTXSlider*>(w))
            faults << CaptionFaults(fader);
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            for (QAction* menu : bar->actions())
                if (menu->isVisible() && !bar->rect().contains(bar->actionGeometry(menu)))
                    faults << QStringLiteral("%1 menu \"%2\" folded away").arg(Name(bar), menu->text());
        QList<QWidget*> siblings;
        for (QObject* o : w->children())
            if (auto* child = qobject_cast<QWidget*>(o))
                if (!child->isWindow() && child->isVisibleTo(top))
                    siblings << child;
        for (int i = 0; i < siblings.size(); ++i)
            for (int j = i + 1; j < siblings.size(); ++j)
                if (siblings[i]->geometry().intersects(siblings[j]->geometry()) &&
                    !MayOverlap(siblings[i], siblings[j]))
                    faults << QStringLiteral("%1 overlaps %2").arg(Name(siblings[i]), Name(siblings[j]));
    }
    return faults;
}

void LoadStyleSheet()
{
    QFile file(QStringLiteral(":/Bancora/Styles/bancora.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

// The program's translation installed before any form is built.
class CLanguage {
public:
    explicit CLanguage(const char* code)
    {
        const bool loaded = m_translator.load(QStringLiteral("NotaviKALX_%1").arg(QLatin1String(code)),
                                              QStringLiteral(KALX_PROGRAM_DIR "/translations"));
        EXPECT_TRUE(loaded) << code;
        QCoreApplication::installTranslator(&m_translator);
    }
    ~CLanguage() { QCoreApplication::removeTranslator(&m_translator); }

private:
    QTranslator m_translator;
};

void Settle(QWidget& w)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        if (w.layout())
            w.layout()->activate();
    }
}

}  // namespace

TEST(MainWindowLayout, EveryViewShowsItsControlsWholeInEveryLanguage)
{
    InitShellResources();
    LoadStyleSheet();
    QStringList faults;
    for (const char* language : {"cs", "en", "pl"}) {
        CLanguage translation(language);
        CWindowFixture f;
        f.Setup();
        CVTXBancoraMainWnd& w = f.window;
        auto mini = boost::make_shared<CVTXBancoraMainWndMini>(nullptr, Qt::WindowFlags());
        w.SetMiniWindow(mini);
        for (int channels : {2, 4, 8}) {
            // A session of that many channels, its width fixed anew.
            w.SetSessionOpened(false);
            w.updateWindowSize();
            auto program =
                BuildSessionChains(boost::dynamic_pointer_cast<CVTXHostController>(f.gui.Controller()), channels);
            // With eight channels the last one and the output bear names as long as the track dialog takes.
            if (channels == 8)
                for (int chain : {1, 4})
                    if (auto cfg = boost::dynamic_pointer_cast<CVTXChainCfg>(program->ChainConfigs().chains[chain]))
                        cfg->channelNames.back() = u8"Obhajoba obžalovaného 12";
            f.app->Preferences().currentProgram = program;
            w.GetTransportControl()->GetSessionNameField()->setText(QStringLiteral("12_T_345_2023_103_0001"));
            w.SetSessionOpened(true);
            w.OnConfigReply(kCurrentProgramAddress);
            EXPECT_EQ(w.VisibleChannels(), channels);
            // The stream lamp of a JACK session in each of its states, the unit link off or on.
            w.onIsJack(true);
            const std::function<void()> stream[] = {[&] { w.setStreamButtonStartupStyle(); },
                                                     [&] { w.setStreamButtonStyle(true); },
                                                     [&] { w.setStreamButtonStyle(false); }};
            struct View {
                const char* name;
                bool recorder;
                bool mini;
                bool link;
                int stream;
            };
            const View views[] = {
                {"full recorder", true, false, false, 0}, {"full recorder", true, false, false, 1},
                {"full recorder", true, false, false, 2}, {"full player", false, false, false, 1},
                {"mini recorder", true, true, false, 1},  {"mini player", false, true, false, 1},
                {"full recorder, unit link", true, false, true, 1}, {"mini player, unit link", false, true, true, 1},
            };
            for (const View& view : views) {
                w.SetRecorderMode(view.recorder);
                stream[view.stream]();
                w.GetTransportControl()->SetKALXControlsVisible(view.link);
                w.Form()->connectionButton->setVisible(view.link);
                w.setConnButtonStyle(true);
                w.SwitchBetweenViews(view.mini);
                w.show();
                Settle(w);
                w.updateWindowSize();
                Settle(w);
                const QString where = QStringLiteral("[%1, %2 channels, %3] ")
                                          .arg(QLatin1String(language))
                                          .arg(channels)
                                          .arg(QLatin1String(view.name));
                if (w.height() != kMainWindowHeight)
                    faults << where + QStringLiteral("window %1 high, not %2").arg(w.height()).arg(kMainWindowHeight);
                if (w.height() < w.minimumSizeHint().height())
                    faults << where + QStringLiteral("window %1 high, its contents need %2")
                                          .arg(w.height())
                                          .arg(w.minimumSizeHint().height());
                for (const QString& fault : AuditLayout(&w))
                    faults << where + fault;
            }
            w.hide();
            // The micro view in both of its modes, its lamps shown.
            mini->JackButton()->show();
            for (bool play : {false, true}) {
                mini->SetPlayMode(play);
                mini->show();
                Settle(*mini);
                const QString where = QStringLiteral("[%1, %2 channels, micro %3] ")
                                          .arg(QLatin1String(language))
                                          .arg(channels)
                                          .arg(play ? "player" : "recorder");
                for (const QString& fault : AuditLayout(mini.get()))
                    faults << where + fault;
            }
            mini->hide();
        }
    }
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.join(QLatin1Char('\n')).toStdString();
}

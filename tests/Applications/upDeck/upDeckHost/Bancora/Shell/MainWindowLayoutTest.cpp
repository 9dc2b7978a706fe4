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
#include <QTableWidget>
#include <QTextDocument>
#include <QTranslator>

#include <functional>
#include <memory>

#include "LayoutAudit.h"
#include "ShellTestSupport.h"
#include "VTXShellMain.h"
#include "VTXBancoraMainWndMini.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraTransportControlWdg.h"
#include "PlayingRecording/VTXAudioTrackCfg.h"
#include "VTXChainCfg.h"
#include "VTXProgramCfg.h"
#include "VTXSlider.h"
#include "ui_bancoraMainWnd.h"

using namespace Veltrix;
using namespace Veltrix::ShellTest;

namespace {

using LayoutAudit::Name;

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
        // Two pixels at least from the fader's ends.
        const QRect inner = fader->orientation() == Qt::Vertical ? fader->rect().adjusted(0, 2, 0, -2)
                                                                 : fader->rect().adjusted(2, 0, -2, 0);
        if (!inner.contains(caption))
            faults << QStringLiteral("%1 cut or at the end: %2 long on a %3 px fader")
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

// The faders' own captions beside the audit of the forms.
QStringList AuditLayout(QWidget* top)
{
    return LayoutAudit::AuditLayout(top, [](QWidget* w) {
        auto* fader = qobject_cast<CVTXSlider*>(w);
        return fader ? CaptionFaults(fader) : QStringList();
    });
}

void LoadStyleSheet()
{
    QFile file(QStringLiteral(":/Bancora/Styles/bancora.qss"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    qApp->setStyleSheet(QString::fromUtf8(file.readAll()));
}

using LayoutAudit::Settle;

// A track with as many markers as a long hearing gathers, names of one and two lines.
boost::shared_ptr<CVTXAudioTrackCfg> MarkedTrack()
{
    auto track = boost::make_shared<CVTXAudioTrackCfg>();
    for (int k = 0; k < 12; ++k) {
        auto marker = boost::make_shared<CVTXAudioMarkerCfg>();
        marker->name = k % 3 ? "Svědek " + std::to_string(k) : "Nahrávání zahájeno 09:48:44";
        marker->time = 60000.0 * k;
        track->Markers().markers[k] = marker;
    }
    return track;
}

// At rest the marker list shows whole rows only: a row it shows lies wholly in its view.
QStringList RowFaults(QTableWidget* table)
{
    QStringList faults;
    const QRect view = table->viewport()->rect();
    for (int r = 0; r < table->rowCount(); ++r) {
        const QRect row = table->visualRect(table->model()->index(r, 0));
        if (row.intersects(view) && (row.top() < view.top() || row.bottom() > view.bottom()))
            faults << QStringLiteral("%1 row %2 shows %3 of its %4 px")
                          .arg(LayoutAudit::Name(table))
                          .arg(r)
                          .arg(row.intersected(view).height())
                          .arg(row.height());
    }
    return faults;
}

}  // namespace

TEST(MainWindowLayout, EveryViewShowsItsControlsWholeInEveryLanguage)
{
    InitShellResources();
    LoadStyleSheet();
    QStringList faults;
    for (const char* language : {"cs", "en", "pl"}) {
        LayoutAudit::CLanguage translation(language, QStringLiteral(KALX_PROGRAM_DIR "/translations"));
        EXPECT_TRUE(translation.Loaded()) << language;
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
            // A session's name as the new-session dialog makes it: court file number, room, date and time.
            w.GetTransportControl()->GetSessionNameField()->setText(QStringLiteral("12_T_345_2023_103_2026-12-15_09-48"));
            w.SetSessionOpened(true);
            w.OnConfigReply(kCurrentProgramAddress);
            w.GetMarkersControl()->RefreshMarkerTable(MarkedTrack());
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
                if (auto* table = w.findChild<QTableWidget*>(QStringLiteral("MarkersTable")))
                    for (const QString& fault : RowFaults(table))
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

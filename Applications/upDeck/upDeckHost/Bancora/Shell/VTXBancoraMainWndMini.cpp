/*
 * A compact main window that shows the record or play time, one level bar and a 5 px border that
 * blinks red while the connection or the stream is in trouble. The constructor builds the form and
 * the meter, then places the window at its stored position, which the destructor saves again. Time
 * texts are cached for both modes, and SetPlayMode chooses which one the label shows. Meter levels
 * collect per channel, and a value for channel 0 redraws the bar. State setters drive
 * UpdateBlinking, whose one-second timer toggles the border; a border change made while the window
 * is hidden is applied in showEvent.
 */
#include "VTXBancoraMainWndMini.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QSettings>

#include <algorithm>
#include <cmath>

#include "WaveformWidget.h"
#include "ui_bancoraMainWndMini.h"

namespace Veltrix {

CVTXBancoraMainWndMini::CVTXBancoraMainWndMini(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ui(new Ui::bancoraMainWndMini)
{
    m_ui->setupUi(this);
    // The clicked signal is forwarded as the ShowMiniView signal, and its checked argument becomes
    // the signal's parameter.
    connect(m_ui->buttonMaximize, &QPushButton::clicked, this, &CVTXBancoraMainWndMini::ShowMiniView);

    // The meter is 10 px high and 10 to 400 px wide in the indicator layout. It is driven only
    // through AddLevel calls from ResetMeter and UpdateIndicator.
    m_meter = new WaveformWidget(this, 0);
    m_meter->frozen = true;
    m_meter->levelBarOnly = true;
    m_meter->setFixedHeight(10);
    m_meter->setMinimumWidth(10);
    m_meter->setMaximumWidth(400);
    m_ui->verticalLayout_Indicator->addWidget(m_meter);

    m_ui->labelRemaining->hide();
    // Fixes the window at the form's natural size; SetPlayMode lifts and sets this limit again
    // when the remaining-time label appears or disappears.
    setFixedSize(size());
    setWindowTitle(tr("Small View"));

    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect();
    // The offset by the window's own centre puts the middle of the window, not its top-left
    // corner, at the screen centre.
    const QPoint centred = screenRect.center() - rect().center();
    const QVariant stored = QSettings().value(QStringLiteral("MiniWndPos"));
    QPoint position = stored.isValid() ? stored.toPoint() : centred;
    // A stored position outside the current screen's geometry (for example on a display no longer
    // attached) falls back to the centred one, so the window never opens out of sight.
    if (!screenRect.contains(position))
        position = centred;
    move(position);

    // With the connection button hidden, UpdateBlinking ignores the link state until the owner
    // shows the button through ConnectionButton().
    m_ui->connectionButton->hide();
    m_ui->brButton->setStyleSheet(QStringLiteral("QPushButton{ background-color: rgb(255, 0, 0); border-radius: 3px; }"));
    m_ui->brButton->setText(QStringLiteral("N/A"));
    m_ui->brButton->hide();
    m_blinkTimer.setInterval(1000);
    connect(&m_blinkTimer, &QTimer::timeout, this, &CVTXBancoraMainWndMini::BlinkTimerSlot);
    // Without focus these buttons cannot take keyboard focus from other windows' input.
    for (QPushButton* button : {m_ui->buttonMaximize, m_ui->jackButton, m_ui->connectionButton, m_ui->brButton})
        button->setFocusPolicy(Qt::NoFocus);
}

// Pairs with the constructor's read of the same key, so the next window opens where this one was.
CVTXBancoraMainWndMini::~CVTXBancoraMainWndMini() { QSettings().setValue(QStringLiteral("MiniWndPos"), pos()); }

QPushButton* CVTXBancoraMainWndMini::JackButton() const { return m_ui->jackButton; }
QPushButton* CVTXBancoraMainWndMini::ConnectionButton() const { return m_ui->connectionButton; }
QPushButton* CVTXBancoraMainWndMini::BrButton() const { return m_ui->brButton; }

void CVTXBancoraMainWndMini::closeEvent(QCloseEvent* event)
{
    // The window is not closed; the signal with false leaves the request to whatever handles
    // ShowMiniView.
    event->ignore();
    emit ShowMiniView(false);
}

void CVTXBancoraMainWndMini::showEvent(QShowEvent* event)
{
    // Sent before the window reaches the screen, so its first picture has the current border.
    if (m_borderPending)
        ApplyBorder();
    QMainWindow::showEvent(event);
}

void CVTXBancoraMainWndMini::SetRecTime(QString text)
{
    // The text is cached even when it is not shown, so a later switch to record mode shows the
    // latest value.
    m_recTime = text;
    if (!m_playMode)
        m_ui->labelTimeRec->setText(text);
}

void CVTXBancoraMainWndMini::SetPlayTime(QString text)
{
    m_playTime = text;
    if (m_playMode)
        m_ui->labelTimeRec->setText(text);
}

void CVTXBancoraMainWndMini::SetRemainingTime(QString text)
{
    // Remaining time is not cached: text sent in record mode is dropped.
    if (m_playMode)
        m_ui->labelRemaining->setText(text);
}

void CVTXBancoraMainWndMini::SetPlayMode(bool play)
{
    // Repeated calls with the same mode return early and do not resize the window or reset the
    // meter.
    if (play == m_playMode)
        return;
    m_playMode = play;
    m_ui->labelTimeRec->setStyleSheet(play ? QStringLiteral("QLabel{ color: rgb(0, 255, 0); }")
                                           : QStringLiteral("QLabel{ color: rgb(255, 68, 32); }"));
    m_ui->labelTimeRec->setText(play ? m_playTime : m_recTime);
    m_ui->labelRemaining->setVisible(play);
    // The fixed size is lifted first, because adjustSize cannot change a fixed-size window. The
    // size is then fixed again at the new fit.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    adjustSize();
    setFixedSize(size());
    if (play)
        ResetMeter();
}

void CVTXBancoraMainWndMini::ResetMeter()
{
    m_meter->setToolTip(QString());
    m_meter->AddLevel(0.0f);
}

void CVTXBancoraMainWndMini::SetMeterValue(int index, float level)
{
    // Indices outside 0..7 are not stored, but index 0 always triggers a redraw. Other channels'
    // values therefore wait for the next channel-0 call.
    if (index >= 0 && index < 8)
        m_levels[index] = level;
    if (index == 0)
        UpdateIndicator();
}

void CVTXBancoraMainWndMini::UpdateIndicator()
{
    // The loudest of the eight channels is scaled by 1.41. Example: a maximum of 0.5 gives a peak
    // of 0.705, which is about −3.0 dB.
    const float peak = 1.41f * *std::max_element(std::begin(m_levels), std::end(m_levels));
    float dB = 0.0f;
    float bar = 0.0f;
    if (peak > 0.0f) {
        dB = 20.0f * std::log10(peak);
        // Maps −60 dB to 0 and +3 dB to 1, and clamps below 0. Example: −3.0 dB gives 1 +
        // (−6.0)/63, about 0.90. When all levels are 0, both dB and bar stay 0.
        bar = std::max(0.0f, 1.0f - (dB - 3.0f) / -63.0f);
    }
    // The counter starts at 0, so the first call draws. After that, one call in eight draws: calls
    // 1, 9, 17 and so on.
    if (m_meterUpdates % 8 == 0) {
        const QString tip = QString::number(dB, 'f', 1) + QStringLiteral(" dB");
        // The tooltip is reset only when its text changes.
        if (m_meter->toolTip() != tip)
            m_meter->setToolTip(tip);
        m_meter->AddLevel(bar);
        m_meterUpdates = 0;
    }
    ++m_meterUpdates;
}

void CVTXBancoraMainWndMini::SetStreamState(bool good)
{
    m_streamGood = good;
    UpdateBlinking();
}

void CVTXBancoraMainWndMini::SetConnectionState(bool up)
{
    m_linkUp = up;
    UpdateBlinking();
}

void CVTXBancoraMainWndMini::UpdateBlinking()
{
    // isHidden reflects an explicit hide(), so a button that the owner has not shown never causes
    // blinking.
    const bool needed = (!m_ui->connectionButton->isHidden() && !m_linkUp) ||
                        (!m_ui->jackButton->isHidden() && !m_streamGood);
    // Acts only when the blinking state changes, so the timer is not restarted by repeated calls.
    if (needed == m_blinking)
        return;
    m_blinking = needed;
    if (needed) {
        m_blinkTimer.start();
    } else {
        m_blinkTimer.stop();
        // A blink stopped during its red phase restores the normal border at once.
        if (m_blinkPhase) {
            m_blinkPhase = false;
            SetBlinkIndicationState(false);
        }
    }
}

void CVTXBancoraMainWndMini::BlinkTimerSlot()
{
    // Drops a timeout that was already queued when UpdateBlinking stopped the timer.
    if (!m_blinking)
        return;
    m_blinkPhase = !m_blinkPhase;
    SetBlinkIndicationState(m_blinkPhase);
}

// A style sheet change polishes the whole window again (its SVG images
// included); a hidden window keeps the phase and is styled when shown.
void CVTXBancoraMainWndMini::SetBlinkIndicationState(bool on)
{
    // Records the requested border even when the window is hidden; showEvent applies it through
    // m_borderPending.
    m_borderRed = on;
    m_borderPending = true;
    if (isVisible())
        ApplyBorder();
}

void CVTXBancoraMainWndMini::ApplyBorder()
{
    m_borderPending = false;
    // Both styles keep a 5 px border, so only the colour changes between phases and the layout
    // does not shift.
    m_ui->centralwidgetMicroView->setStyleSheet(
        m_borderRed ? QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid red;}")
                    : QStringLiteral("QWidget#centralwidgetMicroView {border: 5px solid ") + m_borderColour +
                          QStringLiteral(";}"));
}

}  // namespace Veltrix

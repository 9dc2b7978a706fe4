/*
 * Declares the small window: the owner reaches its buttons, generated form and meter through
 * accessors. It feeds in times, meter levels and link or stream state through setters and slots.
 * The window keeps the cached texts, per-channel levels and blink state itself. ShowMiniView is
 * its only signal.
 */
#pragma once

// The micro view: a small window that stands in for the main window while
// the clerk works in other programs.

#include <QMainWindow>
#include <QString>
#include <QTimer>

#include <memory>

#include <boost/shared_ptr.hpp>

class QPushButton;
class WaveformWidget;

namespace Ui {
class bancoraMainWndMini;
}

namespace Veltrix {

class CVTXBancoraMainWnd;

class CVTXBancoraMainWndMini : public QMainWindow {
    Q_OBJECT
public:
    CVTXBancoraMainWndMini(QWidget* parent, Qt::WindowFlags flags);
    ~CVTXBancoraMainWndMini() override;

    // Only stores the pointer; the window does not own the main window.
    void SetMainWindow(CVTXBancoraMainWnd* mainWindow) { m_mainWindow = mainWindow; }

    void SetPlayMode(bool play);
    void SetStreamState(bool good);
    void SetConnectionState(bool up);
    void ResetMeter();
    QPushButton* JackButton() const;
    QPushButton* ConnectionButton() const;
    QPushButton* BrButton() const;
    // The returned form lives as long as this window, which owns it through m_ui.
    Ui::bancoraMainWndMini* Form() const { return m_ui.get(); }
    WaveformWidget* Meter() const { return m_meter; }
    bool IsBlinking() const { return m_blinking; }

signals:
    // Emitted with false on close, and with the maximize button's checked state on click.
    void ShowMiniView(bool micro = false);

public slots:
    void SetRecTime(QString text);
    void SetPlayTime(QString text);
    void SetRemainingTime(QString text);
    void SetMeterValue(int index, float level);
    // Any direct call also advances the one-in-eight redraw counter.
    void UpdateIndicator();
    void BlinkTimerSlot();
    void SetBlinkIndicationState(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateBlinking();
    void ApplyBorder();

    std::unique_ptr<Ui::bancoraMainWndMini> m_ui;
    CVTXBancoraMainWnd* m_mainWindow = nullptr;
    WaveformWidget* m_meter = nullptr;
    // Calls since the last drawn bar, 0 to 7.
    int m_meterUpdates = 0;
    bool m_playMode = false;
    // Cached per mode so that SetPlayMode can show the current text at once.
    QString m_recTime = QStringLiteral("0:00:00");
    QString m_playTime = QStringLiteral("0:00:00");
    QTimer m_blinkTimer;
    bool m_streamGood = true;
    // The link starts down, but blinking needs the connection button to be shown first.
    bool m_linkUp = false;
    // Whether the border is red in the current blink cycle.
    bool m_blinkPhase = false;
    // True exactly while UpdateBlinking has the timer running.
    bool m_blinking = false;
    // The border last asked for; a hidden window takes it when it is shown.
    bool m_borderRed = false;
    // Set when a border change has not yet reached the style sheet.
    bool m_borderPending = false;
    // Colour of the border outside the red blink phase.
    QString m_borderColour = QStringLiteral("#222222");
    // Last level per channel, matching the 0..7 index check.
    float m_levels[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

}  // namespace Veltrix

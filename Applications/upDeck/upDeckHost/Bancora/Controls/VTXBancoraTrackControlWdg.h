/*
 * Declares a channel strip widget whose kind, passed as an int, decides which of its form's
 * controls survive construction. Its public slots carry values in both directions between the user
 * and the engine. Its members cache session, metering and no-signal state between those calls.
 */
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QSignalMapper>
#include <QString>
#include <QWidget>

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"

class CVTXSlider;
class WaveformWidget;

namespace Ui {
class trackControlWidget;
}

namespace Veltrix {

// One channel strip of the recording screen: a volume fader with meter, the
// channel's name and colour, and by kind a solo button, a no-signal lamp, an
// automix switch or a routing selector. User actions become parameter changes
// of the session program's plug-ins and chains.
class CVTXBancoraTrackControlWdg : public QWidget {
    Q_OBJECT

public:
    // Passed as stripKind; the edit dialog uses the same numbers, 1, 2 and 4.
    enum Kind { Input = 1, Group = 2, Master = 4 };

    CVTXBancoraTrackControlWdg(boost::shared_ptr<IVTXController> host, int channelIndex, int stripKind,
                               QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraTrackControlWdg() override;

    // A fixed sender label used on outgoing parameter changes, not the channel's name, which goes
    // on the fader.
    std::string GetName() const { return m_name; }
    int GetRoutingIndex() const;
    double GetLevelNormalized() const;
    int GetChannelIndex() const { return m_channelIndex; }
    // Reports the no-signal alarm flag, not whether the timer itself is running.
    bool IsNoSignalTimerRunning() const { return m_noSignalAlarm; }
    void RestartNoSignalTimer();
    void SetExportLevelValues(const QString& name, const QColor& colour, const float& level, const int& routing);
    void UpdateFromEngine();

signals:
    void GuiAreaChanged(int id);
    void NoSessionOpen();
    void MasterLevelValueChanged(double normValue);
    void MasterLevelMeterValueChanged(double normValue);
    void MasterChannelNameChanged(QString name);
    void MasterGainSet(QString gainStr);

public slots:
    void ShowTrackEditDialog();
    void SendLevelParameter(double value);
    void SendMuteParameter(bool mute);
    void SendSoloParameter(bool isSolo);
    void SendAutomixParameter(bool isAutomix);
    void SendRoutingParameter(int index);
    void ProcessValueChange(int controlId, double value);
    void ProcessValueChange(int controlId);
    void SetLevelMeterValue(double level);
    void SetMuteValue(double value, bool apply = false);
    void SetSoloValue(double value, bool apply = false);
    void SetAutomixValue(double value);
    void SetRoutingValue(double value);
    void SessionOpen(bool _sessionOpen);
    void EnableMetering(bool isEnabled);
    void EnableMeteringRec(int _state);
    // With the default of true, the value is also sent on as the strip's level.
    void SetSliderValue(double value, bool sendToPlugIn = true);
    void ChangeLanguage(int _language);
    void SetInputMeterLevel(double _value);
    void SetNoSignalIndicator(bool _on);
    void SetNoSignalThresholds(bool _enableIt, int _timeS, double _lvldB);
    // The string is copied; the reference is not kept.
    void SetSessionFolder(std::string& _sessionFolder);
    void SetPlayerOnly(bool _playOnly);
    void SetReadOnlySession(bool _readOnly);

protected:
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void SendParameter(const std::string& module, int index, double value);
    void ShowLevel(const QString& text);
    void ShowLevelFromEngine(double value);

    Ui::trackControlWidget* ui;
    int m_channelIndex;
    boost::shared_ptr<IVTXController> m_host;
    double m_faderMeterValue = 0.0;
    bool m_solo = false;
    double m_columnMeterValue = 0.0;
    std::string m_name = "Track Control Widget";
    int m_stripKind;
    bool m_sessionOpen = false;
    bool m_meteringEnabled = false;
    // State 0 stops the waveform feed, 1 freezes the waveform, and 2 restarts the no-signal timer
    // on entry when detection is on.
    int m_meteringState = 0;
    bool m_belowThreshold = false;
    int m_language = 31;
    QSignalMapper m_signalMapper;
    QColor m_colour;
    // After construction this is null for every kind but Input.
    WaveformWidget* m_waveform = nullptr;
    // Counts level calls between waveform redraws.
    int m_tooltipCounter = 0;
    int m_noSignalSeconds = 0;
    // Compared as a linear amplitude once SetNoSignalThresholds has run.
    double m_noSignalThreshold = -60.0;
    bool m_noSignalDetection = false;
    QElapsedTimer m_noSignalTimer;
    std::string m_sessionFolder;
    bool m_exportMode = false;
    bool m_playerOnly = false;
    bool m_noSignalAlarm = false;
};

}  // namespace Veltrix

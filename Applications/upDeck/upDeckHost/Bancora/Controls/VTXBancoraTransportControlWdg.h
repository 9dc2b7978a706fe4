#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QSignalMapper>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <string>

#include <boost/shared_ptr.hpp>

#include "HashAndLogConfigs/VTXLogDescription.h"
#include "VTXBancoraSessionManager.h"
#include "VTXHostController.h"

namespace Ui {
class transportControlWdg;
}

namespace Veltrix {

class mQPushButton;

// The transport of the main window: hold-to-record and hold-to-stop, play and
// pause, stop, rewind and forward, the record, play and remaining times, the
// disk-space warning and the remote-panel controls. Recording starts and stops
// for the whole system here: the recorder, both exporters and the streamer are
// switched together. Talks to the engine only through the host controller, as
// the sender "Transport Control Widget".
class CVTXBancoraTransportControlWdg : public QWidget, public IVTXPlayPositionSource {
    Q_OBJECT

public:
    CVTXBancoraTransportControlWdg(boost::shared_ptr<IVTXController> hostController, QWidget* parent = nullptr,
                                   Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraTransportControlWdg() override;

    void SetExport4TSubmix(bool on) { m_export4TSubmix = on; }
    bool GetExport4TSubmix() const { return m_export4TSubmix; }
    // The speed slider (first) is enabled only while a session is open and
    // nothing records, the position slider (second) while a session is open.
    void SetLinkedWidgets(QWidget* first, QWidget* second);
    void SetKALXControlsVisible(bool visible);
    void SetRecorderMode(bool on);
    // Stops a running recording, then playback (audio driver changes).
    void ForceStop();
    // Ends a recording as its stop button does, the stop marker included.
    void StopRecording();
    bool IsRecording() const { return m_recording == 1; }
    // A recording stopped here whose stop the recorder has not reported yet
    // (its court log entry follows the report).
    bool IsStopPending() const { return m_recording == 0 && m_lastLoggedRecording != 0; }
    // The recorder could not report its stop (no driver): the recording ends
    // here for the window, and its court log entry is written once.
    void EndPendingStop();
    // The recorded time the recorder last reported, in seconds.
    double GetRecordTime() const { return m_recordTime; }
    QLineEdit* GetSessionNameField() const;

signals:
    void GuiAreaChanged(int area);
    void NoSessionOpen();
    void IsExporting();
    void MeteringEnabled(bool enabled);
    void MeteringRecEnableState(int state);
    void PlaybackStateChanged(double state);
    void PlaybackControlActivated(int control);
    void RecordStateChanged(double state);
    void RecordControlActivated(int control);
    void TrackDurationChanged(double seconds);
    void TrackTimeSet(QString text);
    void TrackRemainingTimeSet(QString text);
    void TrackTimeValueChanged(double seconds);
    void TrackRecTimeSet(QString text);
    void TrackRecTimeValueChanged(double seconds);
    void RemainingTimeSet(QString text);
    void CustomButtonStateChanged(int index, double value);
    void VyvolaniActivated();
    void CustomFaderValueChanged(int index, double value);
    void OpenURLbuttonPressed();
    void AutoMarkInsert(QString name, double timeMs, bool locked);
    void AskForDeleteSessionsDlg();
    void SendLog(sLogDescription desc);

public slots:
    void ProcessValueChange(int controlId, double normValue);
    void ProcessValueChange(int controlId);
    void Update();
    void SetRecordParameter(int index, double value);
    void SetPlaybackParameter(std::string connectionId, int index, double value);
    void SessionOpen(bool open);
    void Blink();
    void CheckPlayPauseState();
    void FastForward();
    void FastBackward();
    void ClickOnRecPlayButton();
    void ClickOnRecStopButton();
    void ClickOnStopButton();
    void ClickOnPlayButton();
    void PedalPlayPause();
    void PedalPlayPause(int pressed);
    void ClickOnForwardButton(int down);
    void ClickOnRewindButton(int down);
    void ClickOnForwardButtonI(bool down);
    void ClickOnRewindButtonI(bool down);
    void ClickOnForwardButton0();
    void ClickOnRewindButton0();
    void SetTime(QString text);
    void SetRecTime(QString text);
    void SetRemainingTime(QString text);
    void SetIsExporting(bool exporting) { m_exporting = exporting; }
    void SetDiskSpaceWarningThr(int seconds) { m_diskSpaceThreshold = seconds; }
    void EnableDiskSpaceWarning(bool on) { m_diskWarningEnabled = on; }
    void EnableAutoStopRecording(bool on) { m_autoStopEnabled = on; }
    void SetAutomarkInsertEnabled(bool on) { m_autoMarkers = on; }
    void SetPlayerStartOffset(int seconds) { m_playerStartOffset = seconds; }
    void SetPlayerStartOffset() { m_playerStartOffset = 0; }
    void SetPlayerStartOffsetEnabled(bool on) { m_playerStartOffsetEnabled = on; }
    void SetPlayerBackOnPauseSec(int seconds);
    void WarningBlinkr();
    void CheckDiskSpaceWarning(long secondsLeft);
    void RecPlayKicked(bool checked);
    void RecStopKicked(bool checked);
    void SetCustomButtonsVal(int index, double value);
    void SetCustomSliderVal(int index, double value);
    void CustomButton1Pressed();
    void CustomButton1Released();
    void CustomButton1Clicked(bool checked);
    void CustomSlider1ValueChanged(double value);
    void CustomSlider2ValueChanged(double value);
    void OpenKALXUrlPressed() { emit OpenURLbuttonPressed(); }
    void onRemainingTimeBtn() { emit AskForDeleteSessionsDlg(); }
    // Seconds of the last play position above 0.2 s; the track duration in seconds goes to the argument.
    double GetLastNonZeroPosition(double& trackDuration) const override;
    void SendDesiredOnPauseBackTimeMove();
    void OnSpeedSliderValueChange(double value);
    void onEnableRecordingControls(bool enable, bool both = true);

protected:
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    boost::shared_ptr<CVTXHostController> HostImpl() const;
    void SendToModule(const std::string& address, int index, double value);
    void SendToPlayer(int index, double value);
    void SetRecording(bool on);
    void SendRecordingStateToPlayer(bool recording);
    void SendDriverStart();
    void StartPlayback();
    void PausePlayback(bool stepBack);
    void StopPlayback();
    void ApplyPlayerStartOffset();
    void StopFastForward();
    void StopFastBackward();
    void Rewind();
    void Forward();
    void UpdateChainSwitch();
    void UpdateToolTips();
    void ShowCustomSliderValue(int index, double value);
    void Log(const char* text);

    Ui::transportControlWdg* ui;
    boost::shared_ptr<IVTXController> m_hostController;
    QSignalMapper* m_signalMapper;
    std::string m_moduleName = "Transport Control Widget";
    double m_trackDuration = -1.0;
    double m_recordTime = 0.0;
    double m_position = -1.0;
    int m_recording = 0;
    int m_playState = 0;
    int m_lastLoggedRecording = 0;
    QTimer* m_blinkTimer;
    QTimer* m_forwardTimer;
    QTimer* m_rewindTimer;
    QTimer* m_pauseWatchdog;
    bool m_sessionOpen = false;
    int m_forwardTicks = 0;
    int m_rewindTicks = 0;
    bool m_exporting = false;
    bool m_recorderMode = true;
    int m_diskSpaceThreshold = 0;
    bool m_diskWarningActive = false;
    bool m_diskWarningEnabled = false;
    bool m_autoStopEnabled = false;
    bool m_firstDiskCheck = true;
    bool m_export4TSubmix = false;
    bool m_autoMarkers = false;
    bool m_playerStartOffsetEnabled = false;
    int m_playerStartOffset = 0;
    int m_stepBackAfterPause = 0;
    mQPushButton* m_recordButton;
    mQPushButton* m_stopRecordingButton;
    QPointer<QWidget> m_firstLinked;
    QPointer<QWidget> m_secondLinked;
    double m_lastNonZeroPlayTime = 0.0;
    bool m_recordingControlsEnabled = true;
    bool m_forceTimeRefresh = false;
    QTimer* m_diskWarningBlinkTimer;
    bool m_diskWarningPhase = false;
    bool m_settingWarningColour = false;
    // Whether the recorder, exporters and streamer were last switched on, so
    // that they are switched off (and the stop marker set) once only.
    bool m_switchedOn = false;
};

}  // namespace Veltrix

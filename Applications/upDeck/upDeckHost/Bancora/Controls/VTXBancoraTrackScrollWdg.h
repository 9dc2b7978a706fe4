/*
 * Declares the track position and speed strip. Its slots take slider input and player reports, and
 * its signals pass on the resulting times, speeds and blocked-input notices.
 */
#pragma once

#include <QSignalMapper>
#include <QString>
#include <QWidget>

#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"

class CVTXSlider;

namespace Ui {
class trackScrollWdg;
}

namespace Veltrix {

// The strip under the transport: the track position slider (seek) and the
// playback speed slider (50..150 %), both talking to the track player.
class CVTXBancoraTrackScrollWdg : public QWidget {
    Q_OBJECT

public:
    CVTXBancoraTrackScrollWdg(boost::shared_ptr<IVTXController> hostController, QWidget* parent = nullptr,
                              Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraTrackScrollWdg() override;

    CVTXSlider* GetSlider(bool speed) const;
    void UpdateSpeedFromEngine();

signals:
    void GuiAreaChanged(int area);
    void NoSessionOpen();
    void TrackTimeSet(QString text);
    void SpeedSliderValueChanged(double value);
    void TransportSliderValueChanged(double value);
    void TrackSpeedSet(QString text);
    void IsExporting();

public slots:
    void ProcessValueChange(int controlId, double normValue);
    void ProcessValueChange(int controlId);
    // connectionId separates positions of GUI origin from reports of other origin.
    void SetTPParameter(std::string connectionId, int index, double value);
    void SetTRParameter(int index, double value);
    void SessionOpen(bool open);
    void SetIsExporting(bool exporting);
    void DisableSpeedParameter(bool disabled);
    void EnableSliderUpdating();
    void SetTrackSliderDown(bool down);

protected:
    void enterEvent(QEvent* event) override;

private:
    void SendToPlayer(int index, double value);
    QString SpeedText(double normalized) const;
    void ShowSpeed(double value);

    Ui::trackScrollWdg* ui;
    boost::shared_ptr<IVTXController> m_hostController;
    // -1 while no duration has been reported since the session opened; seeks are skipped until it
    // is above zero.
    double m_trackDuration = -1.0;
    std::string m_moduleName = "Track Scroll Widget";
    bool m_sessionOpen = false;
    QSignalMapper m_signalMapper;
    // Set for 100 ms after each seek and cleared by EnableSliderUpdating.
    bool m_sliderUpdatingSuspended = false;
    // -1 until the first state report, then 0, 1 or 2.
    double m_playState = -1.0;
    // Set from outside through SetTrackSliderDown; it blocks both seeking and incoming position
    // moves.
    bool m_sliderHeld = false;
    bool m_exporting = false;
};

}  // namespace Veltrix

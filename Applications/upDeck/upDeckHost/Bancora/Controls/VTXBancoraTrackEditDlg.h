#pragma once

#include <QColor>
#include <QDialog>
#include <QSignalMapper>

#include <array>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTXColorCfg.h"
#include "VTXHostController.h"

class CVTXKnob;
class QLabel;
class QListWidgetItem;

namespace Ui {
class trackEditDlg;
}

namespace Veltrix {

// Input routing and colour of one channel, written to the session program's
// chain configurations on OK. A group channel's name and colour are handed in
// and read back by the caller instead.
class CVTXBancoraTrackEditDlg : public QDialog {
    Q_OBJECT

public:
    CVTXBancoraTrackEditDlg(boost::shared_ptr<IVTXController> host, int channelIndex, int stripKind,
                            QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraTrackEditDlg() override;

    std::string GetName() const { return m_name; }
    void SetName(const std::string& name);
    QColor GetColor() const { return m_colour; }
    void SetColor(const QColor& colour);

public slots:
    void accept() override;
    void reject() override;
    void pickUpColor();
    void onItemDoubleClicked(QListWidgetItem* item);
    void ProcessValueChange(int controlId, double _value);
    void ProcessValueChange(int controlId);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyColour(double h, double s, double v, double a);
    void SendUpdate(const std::string& address, CVTXSerializablePtr record);
    int KnobSlot(int controlId) const;

    boost::shared_ptr<IVTXController> m_host;
    int m_channelIndex;
    int m_stripKind = -1;
    std::string m_name;
    std::vector<std::string> m_channelNames;
    std::vector<boost::shared_ptr<CVTXColorCfg>> m_channelColours;
    std::string m_moduleName = "Track Edit Dialog";
    Ui::trackEditDlg* ui;
    // The equaliser section has no module to address and stays hidden.
    std::string m_equaliserAddress;
    std::array<int, 4> m_knobIds{};
    int m_inputRouting = 0;
    std::vector<VTXLong> m_inputChannelSetups;
    QColor m_colour;
    CVTXColorCfg m_colourRecord;
    std::array<double, 4> m_savedKnobValues{};
    std::string m_chainAddress;
    QSignalMapper m_signalMapper;
    std::array<CVTXKnob*, 4> m_knobs{};
    std::array<QLabel*, 4> m_knobLabels{};
};

}  // namespace Veltrix

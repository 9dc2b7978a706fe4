#pragma once

// One group of the export mix in the export levels dialog: its name and
// colour, a level and a pan fader and the automatic-mixing switch.

#include <QColor>
#include <QWidget>

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "VTXHostController.h"

class QGraphicsScene;

namespace Ui {
class groupSetupWdg;
}

namespace Veltrix {

class CVTXBancoraGroupSetupWdg : public QWidget {
    Q_OBJECT
public:
    CVTXBancoraGroupSetupWdg(boost::shared_ptr<IVTXController> controller, int groupIndex, QWidget* parent = nullptr,
                             Qt::WindowFlags flags = Qt::WindowFlags());
    ~CVTXBancoraGroupSetupWdg() override;

    void SetValues(const std::string& name, const QColor& colour, double level, double pan, bool automix);
    // Takes the shown name and automix switch; returns the switch.
    bool StoreUiValues();
    void UpdateFromEngine();
    void UpdateStyle();

    double Level() const { return m_level; }
    double Pan() const { return m_pan; }
    bool Automix() const { return m_automix; }
    int GroupIndex() const { return m_groupIndex; }
    QColor Colour() const { return m_colour; }
    const std::string& Name() const { return m_name; }
    Ui::groupSetupWdg* Form() const { return m_ui.get(); }

signals:
    void GuiAreaChanged(int area);

public slots:
    void setLabel(QString text);
    void handlePanSlider(double value);
    void handleLevelSlider(double value);
    void openEditDlg();

protected:
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::groupSetupWdg> m_ui;
    boost::shared_ptr<IVTXController> m_controller;
    QGraphicsScene* m_scene = nullptr;
    double m_pan = 0.5;
    double m_level;
    int m_groupIndex;
    QColor m_colour;
    std::string m_name;
    bool m_automix = false;
};

}  // namespace Veltrix

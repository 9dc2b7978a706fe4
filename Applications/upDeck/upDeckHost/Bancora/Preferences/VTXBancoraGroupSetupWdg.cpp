/*
 * Shows and edits one export group: a vertical text label drawn in a graphics scene, a name field,
 * level and pan faders and an automix button, all framed in the group's colour. Values come either
 * from a stored record through SetValues or from the running engine through UpdateFromEngine.
 * UpdateFromEngine reads the export group chain's names, colours and paired level/pan list, and
 * the export router's automix parameter. The fader handlers keep m_level and m_pan in step with
 * the sliders, so the owning dialog calls StoreUiValues for the name and switch and then reads
 * everything through the getters. Colour and name change only through the edit dialog.
 */
#include "VTXBancoraGroupSetupWdg.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPainter>
#include <QStyleOption>

#include "VTXBancoraTrackEditDlg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXMessageBox.h"
#include "VTXPluginParameter.h"
#include "ui_groupSetupWdg.h"

namespace Veltrix {

namespace {

// The export group chain and the export router's automix switches.
const int kExportGroupChain = 2;
// Group g's automix switch is parameter kFirstAutomixParameter + g on the export router, so group
// 2 reads parameter 26.
const int kFirstAutomixParameter = 24;
// The fader's dB scale.
const double kMinimumDB = -60.0;
const double kMaximumDB = 18.0;

// Builds a QColor from the record's hue, saturation, value and alpha, which QColor::fromHsvF
// expects as fractions from 0 to 1.
QColor FromColorCfg(const CVTXColorCfg& c) { return QColor::fromHsvF(c.hue, c.saturation, c.brightness, c.alpha); }

}  // namespace

CVTXBancoraGroupSetupWdg::CVTXBancoraGroupSetupWdg(boost::shared_ptr<IVTXController> controller, int groupIndex,
                                                   QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags),
      m_ui(std::make_unique<Ui::groupSetupWdg>()),
      m_controller(std::move(controller)),
      m_level(ValueToNormalized(0.0, kCurveZeroAtMinimum, kMinimumDB, kMaximumDB)),
      m_groupIndex(groupIndex)
{
    m_ui->setupUi(this);
    // No name until the group's values come; never the form's placeholder.
    m_ui->groupName->clear();
    setMouseTracking(true);
    connect(m_ui->panSlider, &CVTXSlider::normalizedValueChanged, this, &CVTXBancoraGroupSetupWdg::handlePanSlider);
    connect(m_ui->paniSlider, &CVTXSlider::normalizedValueChanged, this, &CVTXBancoraGroupSetupWdg::handleLevelSlider);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CVTXBancoraGroupSetupWdg::openEditDlg);
    m_ui->panSlider->setMaxValueTooltipChars(10);
    m_ui->panSlider->setDefaultNormalizedValue(0.5);
    // Resetting the level fader returns it to 0 dB on the -60 to 18 dB scale, which is also where
    // m_level starts. Resetting the pan fader returns it to 0.5, the centre.
    m_ui->paniSlider->setDefaultNormalizedValue(m_level);
    for (CVTXSlider* slider : {m_ui->panSlider, m_ui->paniSlider}) {
        // The handles are widened to 20 pixels and keep the height each slider already had.
        slider->setHandleRect(QRect(0, 0, 20, slider->handleRect().height()));
        slider->setColor(QColor(238, 238, 238, 255));
    }
    auto* view = m_ui->graphicsView;
    view->setRenderHint(QPainter::TextAntialiasing);
    m_scene = new QGraphicsScene(this);
    QFont font(QStringLiteral("times"), 12);
    font.setBold(true);
    // This placeholder label stays until setLabel replaces it.
    m_scene->addText(QStringLiteral("ST"), font);
    view->setScene(m_scene);
    // Turning the view by 270 degrees makes the label read from bottom to top along the strip.
    view->rotate(270);
    view->setDragMode(QGraphicsView::NoDrag);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignHCenter);
    // The edit button starts hidden, and SetValues hides it again; nothing in this class shows it.
    m_ui->editButton->hide();
}

CVTXBancoraGroupSetupWdg::~CVTXBancoraGroupSetupWdg() = default;

void CVTXBancoraGroupSetupWdg::setLabel(QString text)
{
    // clear deletes the previous text item, so repeated calls leave exactly one label. The new
    // label is 10 points, smaller than the 12-point placeholder.
    m_scene->clear();
    QFont font(QStringLiteral("times"), 10);
    font.setBold(true);
    m_scene->addText(text, font);
}

void CVTXBancoraGroupSetupWdg::handleLevelSlider(double value)
{
    // The fader position is kept normalized. Only the tooltip shows decibels, with one decimal,
    // converted over the -60 to 18 dB range.
    m_level = value;
    const QString text =
        QString::asprintf("%.1f", NormalizedToValue(value, kCurveZeroAtMinimum, kMinimumDB, kMaximumDB)) +
        QStringLiteral(" dB");
    m_ui->paniSlider->setValueTooltipText(text);
    m_ui->paniSlider->setToolTip(tr("Adjust Channel Volume: ") + text);
}

void CVTXBancoraGroupSetupWdg::handlePanSlider(double value)
{
    m_pan = value;
    // The centre band is the single-precision one the engine's mixer uses.
    QString shown, percent;
    // Worked values: 0.3 shows "70.0 % Left", 0.8 shows "80.0 % Right", and anything from 0.47 to
    // 0.53 shows "Center".
    if (value < double(0.47f)) {
        percent = QString::asprintf("%.1f %%", (1.0 - value) * 100.0);
        shown = percent + tr(" Left");
    } else if (value > double(0.53f)) {
        percent = QString::asprintf("%.1f %%", value * 100.0);
        shown = percent + tr(" Right");
    } else {
        percent = shown = tr("Center");
    }
    m_ui->panSlider->setValueTooltipText(shown);
    m_ui->panSlider->setToolTip(tr("Adjust Channel Panorama: ") + percent);
}

void CVTXBancoraGroupSetupWdg::SetValues(const std::string& name, const QColor& colour, double level, double pan,
                                         bool automix)
{
    m_ui->editButton->hide();
    m_name = name;
    m_ui->groupName->setText(QString::fromUtf8(name.c_str()));
    m_colour = colour;
    m_ui->panSlider->setNormalizedValue(pan);
    m_ui->paniSlider->setNormalizedValue(level);
    // The handlers are called directly, so m_pan, m_level and the tooltips follow the given values
    // whether or not setting a slider emits its signal.
    handlePanSlider(pan);
    handleLevelSlider(level);
    m_ui->panSlider->update();
    m_ui->paniSlider->update();
    m_automix = automix;
    m_ui->automixButton->setChecked(automix);
    UpdateStyle();
}

bool CVTXBancoraGroupSetupWdg::StoreUiValues()
{
    // Only the name and the switch are taken from the form here; level and pan already follow the
    // faders through the handlers.
    m_name = m_ui->groupName->text().toUtf8().toStdString();
    m_automix = m_ui->automixButton->isChecked();
    return m_automix;
}

void CVTXBancoraGroupSetupWdg::UpdateFromEngine()
{
    if (!m_controller)
        return;
    const auto chain =
        boost::dynamic_pointer_cast<CVTXChainCfg>(m_controller->GetConfig(MakeChainConfigAddress(kExportGroupChain)));
    if (!chain)
        return;
    // Automix is cleared first, so it reads as on only when the engine parameter read below
    // confirms it.
    m_automix = false;
    CVTXColorCfg colour;
    colour.setDefaults();
    const auto index = static_cast<std::size_t>(m_groupIndex);
    QColor shown = FromColorCfg(colour);
    // A missing or non-colour entry for this group falls back to the colour record's defaults.
    if (index < chain->channelColors.size())
        if (const auto c = boost::dynamic_pointer_cast<CVTXColorCfg>(chain->channelColors[index]))
            shown = FromColorCfg(*c);
    m_colour = shown;
    UpdateStyle();

    m_name = index < chain->channelNames.size() ? chain->channelNames[index] : std::string();
    m_ui->groupName->setText(QString::fromUtf8(m_name.c_str()));

    // outputLevels holds level and pan as a pair for each group, so group 1 reads entries 2 and 3.
    // An entry past the end keeps the value the fader already had.
    double level = m_level, pan = m_pan;
    if (2 * index < chain->outputLevels.size())
        level = chain->outputLevels[2 * index];
    if (2 * index + 1 < chain->outputLevels.size())
        pan = chain->outputLevels[2 * index + 1];
    m_ui->panSlider->setNormalizedValue(pan);
    m_ui->paniSlider->setNormalizedValue(level);
    m_ui->panSlider->update();
    m_ui->paniSlider->update();
    handleLevelSlider(level);
    handlePanSlider(pan);

    double value = 0.0;
    // This is the same router address the export levels dialog writes to. A return of 0 marks a
    // successful read, and any value above 0.5 counts as on.
    if (m_controller->GetModuleParameter(MakeEffectModuleAddress(2, 1), kFirstAutomixParameter + m_groupIndex,
                                         &value) == 0) {
        m_automix = value > 0.5;
        m_ui->automixButton->setChecked(m_automix);
    }
}

void CVTXBancoraGroupSetupWdg::UpdateStyle()
{
    // name() gives the colour as #rrggbb without alpha, so the frame and the label backing are
    // drawn opaque.
    const QString name = m_colour.name();
    m_ui->graphicsView->setStyleSheet(QStringLiteral("background-color: ") + name + QStringLiteral(";"));
    // Selected by the widget's own name, so the coloured frame really shows.
    setStyleSheet(QStringLiteral("QWidget#groupSetupWdg {border-color: ") + name +
                  QStringLiteral("; border-radius: 4px; border-width: 4px; border-style: solid;}"));
}

void CVTXBancoraGroupSetupWdg::openEditDlg()
{
    // The dialog edits only this widget's copies of the name and colour; they reach the engine
    // when the export levels dialog sends its groups.
    CVTXBancoraTrackEditDlg dialog(m_controller, m_groupIndex, 2, QApplication::activeWindow());
    dialog.SetName(m_name);
    dialog.SetColor(m_colour);
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    m_colour = dialog.GetColor();
    m_name = dialog.GetName();
    m_ui->groupName->setText(QString::fromUtf8(m_name.c_str()));
    UpdateStyle();
}

void CVTXBancoraGroupSetupWdg::enterEvent(QEvent* event)
{
    // Each mouse entry reports area 4; the base handler still runs afterwards.
    emit GuiAreaChanged(4);
    QWidget::enterEvent(event);
}

void CVTXBancoraGroupSetupWdg::paintEvent(QPaintEvent*)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass paints its style-sheet background and border only through this primitive,
    // so the coloured frame set in UpdateStyle depends on it.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace Veltrix

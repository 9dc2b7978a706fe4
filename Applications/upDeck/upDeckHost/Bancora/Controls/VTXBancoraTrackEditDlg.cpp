/*
 * Edits one channel of a chain: its name, its colour, its input routing and, for input strips,
 * four equaliser knobs. The constructor copies names, colours and routing out of the engine's
 * chain records, so edits stay local until accept builds new records and sends them as updates.
 * Knob moves are sent as they happen, and reject puts back the values captured in showEvent. The
 * strip kind decides which chain is addressed, which widgets show, and how knob ids map to
 * parameters.
 */
#include "VTXBancoraTrackEditDlg.h"

#include <QApplication>
#include <QColorDialog>

#include <cmath>

#include <boost/make_shared.hpp>

#include "VTXApplicationCfg.h"
#include "VTXBancoraStateCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXKnob.h"
#include "VTXMessage.h"
#include "VTXMessageBox.h"
#include "ui_trackEditDlg.h"

namespace Veltrix {

namespace {

constexpr int kInputStrip = 1;
constexpr int kGroupStrip = 2;
constexpr int kMasterStrip = 4;
constexpr long long kRoutingChain = 0;
constexpr int kRoutingChoices = 8;
// Characters that accept refuses in a name.
constexpr char kForbiddenInName[] = "?\\/:*<>|\"";

QString KnobText(double value)
{
    // Maps the knob's 0..1 to -15..+15 dB, truncated toward zero. For example, 0.5 gives 0 dB, 0.7
    // gives 6 dB, and 0.29 gives -6.3 and so -6 dB.
    return QString::number(static_cast<int>(std::trunc(-15.0 + 30.0 * value))) + QStringLiteral(" dB");
}

template <class T>
bool Within(int index, const std::vector<T>& list)
{
    // Negative indexes fail before the unsigned comparison, which would otherwise wrap them.
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

}  // namespace

CVTXBancoraTrackEditDlg::CVTXBancoraTrackEditDlg(boost::shared_ptr<IVTXController> host, int channelIndex,
                                                 int stripKind, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags),
      m_host(std::move(host)),
      m_channelIndex(channelIndex),
      m_stripKind(stripKind),
      ui(new Ui::trackEditDlg)
{
    ui->setupUi(this);
    // Drops the title bar's help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // Input knob ids sit 8 apart, and the parameter is id + channel. For channel 2, the low knob
    // uses parameter 3 and the high-mid knob uses 19.
    m_knobIds = stripKind == kInputStrip ? std::array<int, 4>{1, 9, 17, 25} : std::array<int, 4>{1, 3, 5, 7};
    m_knobs = {ui->knobLow, ui->knobLowMid, ui->knobHighMid, ui->knobHigh};
    m_knobLabels = {ui->labelLow, ui->labelLowMid, ui->labelHighMid, ui->labelHigh};
    for (std::size_t i = 0; i < m_knobs.size(); ++i) {
        // The mapper hands ProcessValueChange the knob's id, and KnobSlot turns it back into a
        // position.
        m_signalMapper.setMapping(m_knobs[i], m_knobIds[i]);
        connect(m_knobs[i], &CVTXKnob::normalizedValueChanged, &m_signalMapper, qOverload<>(&QSignalMapper::map));
        // 0.5 is the knob's 0 dB middle.
        m_knobs[i]->setDefaultNormalizedValue(0.5);
    }
    connect(&m_signalMapper, &QSignalMapper::mappedInt, this,
            qOverload<int>(&CVTXBancoraTrackEditDlg::ProcessValueChange));
    // A single click fills the name field just as a double click does.
    connect(ui->listWidgetChannelNames, &QListWidget::itemClicked, this, &CVTXBancoraTrackEditDlg::onItemDoubleClicked);
    connect(ui->listWidgetChannelNames, &QListWidget::itemDoubleClicked, this,
            &CVTXBancoraTrackEditDlg::onItemDoubleClicked);
    connect(ui->pickColor, &QPushButton::clicked, this, &CVTXBancoraTrackEditDlg::pickUpColor);
    ui->groupBox->hide();

    if (stripKind == kInputStrip) {
        // Input strips get no equaliser address, so their knob moves only update the labels.
        m_chainAddress = MakeChainConfigAddress(1);
        m_equaliserAddress.clear();
    } else if (stripKind == kGroupStrip) {
        m_chainAddress = MakeChainConfigAddress(2);
    } else if (stripKind == kMasterStrip) {
        m_chainAddress = MakeChainConfigAddress(4);
    }

    if (stripKind != kInputStrip) {
        for (std::size_t i = 0; i < m_knobs.size(); ++i) {
            m_knobs[i]->hide();
            m_knobLabels[i]->hide();
        }
        for (QWidget* w : {static_cast<QWidget*>(ui->label), static_cast<QWidget*>(ui->label_2),
                           static_cast<QWidget*>(ui->label_3), static_cast<QWidget*>(ui->label_4),
                           static_cast<QWidget*>(ui->label_6), static_cast<QWidget*>(ui->label_7),
                           static_cast<QWidget*>(ui->listWidgetChannelNames),
                           static_cast<QWidget*>(ui->comboBox_InputRouting)})
            w->hide();
        // Group strips re-show the name list here, but the block near the end hides it again for
        // every kind.
        if (stripKind == kGroupStrip) {
            ui->label_6->show();
            ui->listWidgetChannelNames->show();
        }
    }

    // These defaults stand until the chain supplies this channel's colour.
    m_colourRecord.setDefaults();
    m_colour = QColor::fromHsvF(m_colourRecord.hue, m_colourRecord.saturation, m_colourRecord.brightness,
                                m_colourRecord.alpha);
    if (m_host) {
        if (auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(m_host->GetConfig(m_chainAddress))) {
            m_channelNames = chain->channelNames;
            for (const auto& entry : chain->channelColors) {
                // Each colour is copied into a fresh record, so edits never touch the engine's own
                // records. Entries that are not colour records become default-constructed copies.
                auto copy = boost::make_shared<CVTXColorCfg>();
                if (auto colour = boost::dynamic_pointer_cast<CVTXColorCfg>(entry))
                    *copy = *colour;
                m_channelColours.push_back(copy);
            }
            m_colourRecord.setDefaults();
            if (Within(m_channelIndex, m_channelColours))
                m_colourRecord = *m_channelColours[m_channelIndex];
            ApplyColour(m_colourRecord.hue, m_colourRecord.saturation, m_colourRecord.brightness,
                        m_colourRecord.alpha);
            if (Within(m_channelIndex, m_channelNames))
                m_name = m_channelNames[m_channelIndex];
            if (stripKind == kInputStrip) {
                // Chain 1 gives a first routing. Chain 0's setup then overrides it when present,
                // giving 0 for a channel that chain 0 does not list.
                if (Within(m_channelIndex, chain->inputChannelsSetup))
                    m_inputRouting = static_cast<int>(chain->inputChannelsSetup[m_channelIndex]);
                auto routing = boost::dynamic_pointer_cast<CVTXChainCfg>(
                    m_host->GetConfig(MakeChainConfigAddress(kRoutingChain)));
                if (routing) {
                    m_inputChannelSetups = routing->inputChannelsSetup;
                    m_inputRouting = Within(m_channelIndex, m_inputChannelSetups)
                                         ? static_cast<int>(m_inputChannelSetups[m_channelIndex])
                                         : 0;
                }
            }
        }
        if (stripKind == kInputStrip) {
            for (std::size_t i = 0; i < m_knobs.size(); ++i) {
                double value = 0.0;
                // Read at id + channel index, matching ProcessValueChange. A failed read leaves
                // the knob and its label untouched.
                if (m_host->GetModuleParameter(m_equaliserAddress, m_knobIds[i] + m_channelIndex, &value) == 0) {
                    m_knobs[i]->setNormalizedValue(value);
                    m_knobLabels[i]->setText(KnobText(value));
                }
            }
        }
        // The application state supplies preset names: the group list for group strips and the
        // channel list otherwise.
        if (auto state = boost::dynamic_pointer_cast<CVTXStateCfg>(m_host->GetConfig(kApplicationStateAddress))) {
            auto settings = ReadBancoraState(*state);
            const auto& names =
                stripKind == kGroupStrip ? settings->defaultGroupChannelNames : settings->defaultChannelNames;
            for (const auto& name : names)
                ui->listWidgetChannelNames->addItem(QString::fromStdString(name));
        }
    }

    ui->lineEditTrackName->setText(QString::fromStdString(m_name));
    ui->comboBox_InputRouting->clear();
    for (int i = 1; i <= kRoutingChoices; ++i)
        ui->comboBox_InputRouting->addItem(QString::number(i));
    // A stored routing outside 0..7 leaves the first entry, "1", selected.
    if (m_inputRouting >= 0 && m_inputRouting < kRoutingChoices)
        ui->comboBox_InputRouting->setCurrentIndex(m_inputRouting);
    // Preselects the preset whose text equals the current name, if there is one.
    const auto same = ui->listWidgetChannelNames->findItems(QString::fromStdString(m_name), Qt::MatchExactly);
    if (!same.isEmpty())
        ui->listWidgetChannelNames->setCurrentItem(same.first());

    // The name fields end hidden for every kind. accept still reads the line edit, which SetName
    // fills.
    for (QWidget* w : {static_cast<QWidget*>(ui->label_6), static_cast<QWidget*>(ui->listWidgetChannelNames),
                       static_cast<QWidget*>(ui->label_5), static_cast<QWidget*>(ui->lineEditTrackName)})
        w->hide();
    // Sized after the hiding, so the dialog fits only the widgets that remain visible.
    setFixedSize(sizeHint());
}

CVTXBancoraTrackEditDlg::~CVTXBancoraTrackEditDlg()
{
    delete ui;
}

void CVTXBancoraTrackEditDlg::SetName(const std::string& name)
{
    m_name = name;
    ui->lineEditTrackName->setText(QString::fromStdString(name));
}

void CVTXBancoraTrackEditDlg::SetColor(const QColor& colour)
{
    // valueF is the HSV brightness, matching the record's fields.
    ApplyColour(colour.hsvHueF(), colour.hsvSaturationF(), colour.valueF(), colour.alphaF());
}

void CVTXBancoraTrackEditDlg::ApplyColour(double h, double s, double v, double a)
{
    m_colourRecord.hue = h;
    m_colourRecord.saturation = s;
    m_colourRecord.brightness = v;
    m_colourRecord.alpha = a;
    m_colour = QColor::fromHsvF(h, s, v, a);
    // The button shows the colour as its background.
    ui->pickColor->setStyleSheet(QStringLiteral("QPushButton {background-color: ") + m_colour.name() +
                                 QStringLiteral("}"));
}

void CVTXBancoraTrackEditDlg::pickUpColor()
{
    QColorDialog dialog(m_colour, this);
    dialog.setWindowTitle(QString());
    // Cancelling, picking an invalid colour or picking the same colour changes nothing.
    if (ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QColor picked = dialog.selectedColor();
    if (picked.isValid() && picked != m_colour)
        SetColor(picked);
}

void CVTXBancoraTrackEditDlg::onItemDoubleClicked(QListWidgetItem* item)
{
    if (item)
        ui->lineEditTrackName->setText(item->text());
}

void CVTXBancoraTrackEditDlg::SendUpdate(const std::string& address, CVTXSerializablePtr record)
{
    // Sends an update command from this dialog's module name with an empty recipient list; callers
    // check m_host first.
    m_host->SendMessage(
        boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_moduleName, address, "", CmdUpdate, record),
        std::vector<std::string>());
}

void CVTXBancoraTrackEditDlg::accept()
{
    const QString name = ui->lineEditTrackName->text();
    const int routing = ui->comboBox_InputRouting->currentIndex();
    // A name with any forbidden character shows a warning and keeps the dialog open.
    for (const char* c = kForbiddenInName; *c; ++c) {
        if (name.contains(QLatin1Char(*c))) {
            ShowModalBox(this, QMessageBox::Warning, windowTitle(),
                         tr("Entered name can't contain any of the folowing characters: ") +
                             QStringLiteral("\\ / : * ? \" < > |"));
            return;
        }
    }
    // Group strips only keep the name; nothing is sent.
    if (m_stripKind == kGroupStrip) {
        m_name = name.toStdString();
        QDialog::accept();
        return;
    }

    const bool within = Within(m_channelIndex, m_channelColours);
    // An empty name never counts as a rename.
    const bool renamed = m_host && !name.isEmpty() && name.toStdString() != m_name;
    const bool recoloured = within && *m_channelColours[m_channelIndex] != m_colourRecord;
    // The update holds only the full name and colour lists. A rename is applied only when the
    // channel is within the name list.
    if ((renamed || recoloured) && m_host && !m_chainAddress.empty()) {
        auto chain = boost::make_shared<CVTXChainCfg>();
        if (Within(m_channelIndex, m_channelNames)) {
            m_name = name.toStdString();
            m_channelNames[m_channelIndex] = m_name;
            chain->channelNames = m_channelNames;
        }
        if (within) {
            *m_channelColours[m_channelIndex] = m_colourRecord;
            // The colours of all channels go out, each as a new copy.
            for (const auto& colour : m_channelColours) {
                auto copy = boost::make_shared<CVTXColorCfg>();
                *copy = *colour;
                chain->channelColors.push_back(copy);
            }
        }
        SendUpdate(m_chainAddress, chain);
    }

    // Routing index 2 means the entry "3".
    if (m_stripKind == kInputStrip && m_host && routing != m_inputRouting) {
        const std::string address = MakeChainConfigAddress(kRoutingChain);
        if (auto fetched = boost::dynamic_pointer_cast<CVTXChainCfg>(m_host->GetConfig(address))) {
            // The record sent is the freshly fetched chain 0 with its input setup replaced by the
            // list read at construction, changed at this channel when the channel is in range.
            m_inputRouting = routing;
            if (Within(m_channelIndex, m_inputChannelSetups))
                m_inputChannelSetups[m_channelIndex] = routing;
            // The engine's own record is not written from here: the update
            // carries a copy.
            auto chain = boost::make_shared<CVTXChainCfg>();
            *chain = *fetched;
            chain->inputChannelsSetup = m_inputChannelSetups;
            SendUpdate(address, chain);
        }
    }
    QDialog::accept();
}

void CVTXBancoraTrackEditDlg::reject()
{
    for (std::size_t i = 0; i < m_knobs.size(); ++i) {
        // Knob moves were sent live, so cancelling resends the values saved when the dialog was
        // shown.
        m_knobs[i]->setNormalizedValue(m_savedKnobValues[i]);
        ProcessValueChange(m_knobIds[i], m_savedKnobValues[i]);
    }
    QDialog::reject();
}

int CVTXBancoraTrackEditDlg::KnobSlot(int controlId) const
{
    // Returns the position of the id in m_knobIds, or -1 for an id that belongs to no knob.
    for (std::size_t i = 0; i < m_knobIds.size(); ++i)
        if (m_knobIds[i] == controlId)
            return static_cast<int>(i);
    return -1;
}

void CVTXBancoraTrackEditDlg::ProcessValueChange(int controlId)
{
    ProcessValueChange(controlId, -1.0);
}

void CVTXBancoraTrackEditDlg::ProcessValueChange(int controlId, double)
{
    const int slot = KnobSlot(controlId);
    if (slot < 0)
        return;
    // The second argument is ignored; the value comes from the knob itself.
    const double v = m_knobs[slot]->normalizedValue();
    // Without an equaliser module there is nobody to tell.
    if (m_host && !m_equaliserAddress.empty()) {
        if (m_stripKind == kInputStrip) {
            m_host->SendParameterChange(
                sParameterChange(m_equaliserAddress, kGUIConnection, m_moduleName, controlId + m_channelIndex, v));
        } else if (auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(m_host->GetConfig(m_chainAddress))) {
            // Non-input strips send the knob value to every output channel of the chain, at n +
            // id. The low knob (id 1) with two outputs sets parameters 1 and 2.
            for (std::size_t n = 0; n < chain->outputChannelsSetup.size(); ++n)
                m_host->SendParameterChange(sParameterChange(m_equaliserAddress, kGUIConnection, m_moduleName,
                                                             static_cast<VTXLong>(n) + controlId, v));
        }
    }
    // The label is updated even when nothing could be sent.
    m_knobLabels[slot]->setText(KnobText(v));
}

void CVTXBancoraTrackEditDlg::showEvent(QShowEvent* event)
{
    // Centres the dialog on the window that is active at show time, before this dialog becomes
    // active.
    if (QWidget* active = QApplication::activeWindow())
        move(active->geometry().center() - rect().center());
    // Each show captures the knobs afresh, so reject returns them to their state at the latest
    // show.
    for (std::size_t i = 0; i < m_knobs.size(); ++i)
        m_savedKnobValues[i] = m_knobs[i]->normalizedValue();
    QDialog::showEvent(event);
}

}  // namespace Veltrix

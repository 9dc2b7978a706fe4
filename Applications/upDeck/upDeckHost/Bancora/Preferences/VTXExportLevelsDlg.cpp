/*
 * Mixes the recorded channels for export. The dialog holds eight channel strips, each with a level
 * and a route, and four group widgets, each with a level, pan, automix switch, name and colour.
 * Both kinds are kept in maps keyed by index and are also children of the dialog. LoadFromState
 * fills them from a master record, and UpdateAllStrips fills them from the running engine. On OK,
 * SendToEngine sends router parameters and a chain update when there is a controller; without one,
 * StoreDefaults writes the values back into the loaded record.
 */
#include "VTXExportLevelsDlg.h"

#include <QPointer>

#include <boost/make_shared.hpp>

#include "VTXBancoraGroupSetupWdg.h"
#include "VTXBancoraSessionManager.h"
#include "VTXBancoraStateCfg.h"
#include "VTXBancoraTrackControlWdg.h"
#include "VTXChainCfg.h"
#include "VTXColorCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXPluginParameter.h"
#include "ui_exportLevelsDlg.h"

namespace Veltrix {

namespace {

const int kChannels = 8;
const int kGroups = 4;
const int kExportGroupChain = 2;
// Channel c's level is parameter c, and its route is parameter kFirstRouteParameter + c on the
// export router, so channel 3 uses parameters 3 and 19.
const int kFirstRouteParameter = 16;
const int kFirstAutomixParameter = 24;
// Routes are list positions from 0 to 3 and are stored normalized over that range.
const double kLastRoute = 3.0;

std::string ExportRouter() { return MakeEffectModuleAddress(2, 1); }

// This is the normalized position of 0 dB on the -60 to 18 dB fader scale. It is the level used
// wherever a stored list is too short.
double ZeroDecibels() { return ValueToNormalized(0.0, kCurveZeroAtMinimum, -60.0, 18.0); }

// The widgets are children of the dialog as well: whichever owner goes
// first, the widget is deleted once.
template <typename W>
boost::shared_ptr<W> Shared(W* widget)
{
    // QPointer turns null once Qt deletes the widget with its parent, and deleting null does
    // nothing. If the shared pointer goes first, the widget's destructor detaches it from the
    // dialog.
    return boost::shared_ptr<W>(widget, [guard = QPointer<W>(widget)](W*) { delete guard.data(); });
}

QColor ColourAt(const VTXObjectList& colours, std::size_t i)
{
    if (i < colours.size())
        if (const auto c = boost::dynamic_pointer_cast<CVTXColorCfg>(colours[i]))
            return QColor::fromHsvF(c->hue, c->saturation, c->brightness, c->alpha);
    // Gray stands in for a missing or non-colour entry.
    return QColor(Qt::gray);
}

template <typename T>
bool At(const std::vector<T>& list, std::size_t i, T& value)
{
    // An index past the end leaves value untouched, so the caller's preset default stands.
    if (i >= list.size())
        return false;
    value = list[i];
    return true;
}

}  // namespace

CVTXExportLevelsDlg::CVTXExportLevelsDlg(boost::shared_ptr<IVTXController> controller, QWidget* parent,
                                         Qt::WindowFlags flags)
    : QDialog(parent, flags), m_ui(std::make_unique<Ui::exportLevelsDlg>()), m_controller(std::move(controller))
{
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CVTXExportLevelsDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CVTXExportLevelsDlg::reject);
    for (int c = 0; c < kChannels; ++c) {
        // Because the maps are keyed by index, later loops visit the strips in order 0 to 7 and
        // the groups in order 0 to 3.
        auto strip = Shared(new CVTXBancoraTrackControlWdg(m_controller, c, CVTXBancoraTrackControlWdg::Group, this));
        m_strips[c] = strip;
        m_ui->horizontalLayout_Tracks->addWidget(strip.get());
        strip->setVisible(true);
        strip->setFixedWidth(60);
        // The fader is found by its object name. If the strip has no child of that name, its
        // height stays as laid out.
        if (auto* slider = strip->findChild<QWidget*>(QStringLiteral("levelSlider")))
            slider->setFixedHeight(190);
        strip->show();
        strip->update();
    }
    for (int g = 0; g < kGroups; ++g) {
        auto group = Shared(new CVTXBancoraGroupSetupWdg(m_controller, g, this));
        m_groups[g] = group;
        m_ui->verticalLayout_Stopy->addWidget(group.get());
        // The groups are labelled ST1 to ST4.
        group->setLabel(tr("ST") + QString::number(g + 1));
        group->show();
    }
}

CVTXExportLevelsDlg::~CVTXExportLevelsDlg()
{
    // Clearing the maps deletes the widgets through their shared pointers while the dialog is
    // still whole, before the QDialog base deletes its children.
    m_strips.clear();
    m_groups.clear();
}

void CVTXExportLevelsDlg::LoadFromState(CVTXBancoraStateCfg* master)
{
    // The record is not owned, and StoreDefaults writes back into it, so it must still exist when
    // OK is pressed. A null record leaves the controls as built and makes StoreDefaults do
    // nothing.
    m_master = master;
    if (!master)
        return;
    const float fallback = static_cast<float>(ZeroDecibels());
    for (const auto& [i, strip] : m_strips) {
        const auto at = static_cast<std::size_t>(i);
        std::string name;
        At(master->defaultChannelNames, at, name);
        float level = fallback;
        At(master->exportLevels, at, level);
        float route = 0.0f;
        // The stored route is normalized. Converting it back and truncating with int() gives the
        // list position, and a missing route selects position 0.
        const int routeIndex =
            At(master->exportRoutes, at, route) ? int(NormalizedToValue(route, kCurveList, 0.0, kLastRoute)) : 0;
        strip->SetExportLevelValues(QString::fromUtf8(name.c_str()), ColourAt(master->defaultChannelColors, at), level,
                                    routeIndex);
    }
    for (const auto& [i, group] : m_groups) {
        const auto at = static_cast<std::size_t>(i);
        // A group without a stored name shows a single space rather than an empty field.
        std::string name = " ";
        At(master->defaultGroupChannelNames, at, name);
        float level = fallback, pan = 0.5f;
        At(master->downmixLevels, at, level);
        At(master->downmixPans, at, pan);
        VTXLong automix = 0;
        At(master->downmixAMs, at, automix);
        group->SetValues(name, ColourAt(master->defaultGroupChannelColors, at), level, pan, automix != 0);
    }
}

void CVTXExportLevelsDlg::UpdateAllStrips()
{
    for (const auto& [i, strip] : m_strips)
        strip->UpdateFromEngine();
    for (const auto& [i, group] : m_groups)
        group->UpdateFromEngine();
    update();
}

void CVTXExportLevelsDlg::SessionOpened(bool open)
{
    for (const auto& [i, strip] : m_strips)
        strip->SessionOpen(open);
}

void CVTXExportLevelsDlg::accept()
{
    // Without a controller, OK edits the loaded record instead of the engine.
    if (m_controller)
        SendToEngine();
    else
        StoreDefaults();
    QDialog::accept();
}

void CVTXExportLevelsDlg::reject() { QDialog::reject(); }

void CVTXExportLevelsDlg::SendToEngine()
{
    const std::string router = ExportRouter();
    for (const auto& [i, strip] : m_strips) {
        // Strips beyond the session's channel count are hidden by the main window.
        if (strip->isHidden())
            continue;
        // Parameters use the strip's own channel index, and each change names the strip as its
        // sender.
        const int c = strip->GetChannelIndex();
        const std::string sender = strip->GetName();
        m_controller->SendParameterChange(sParameterChange(router, kGUIConnection, sender, c, strip->GetLevelNormalized()));
        m_controller->SendParameterChange(
            sParameterChange(router, kGUIConnection, sender, kFirstRouteParameter + c,
                             ValueToNormalized(strip->GetRoutingIndex(), kCurveList, 0.0, kLastRoute)));
    }
    // The flag is set as soon as the strip levels are sent, even if the chain below cannot be
    // fetched.
    m_levelsChanged = true;

    const std::string chainAddress = MakeChainConfigAddress(kExportGroupChain);
    const auto chain = boost::dynamic_pointer_cast<CVTXChainCfg>(m_controller->GetConfig(chainAddress));
    if (!chain)
        return;
    // The group update is a fresh chain record, reset to unset and then filled with the colours,
    // the names and the level/pan pairs.
    auto update = boost::make_shared<CVTXChainCfg>();
    update->resetToUnset();
    // The colour records are the engine's own: the update carries them changed.
    update->channelColors = chain->channelColors;
    // Levels are rebuilt as pairs in group order: group 0 fills entries 0 and 1, and group 3 fills
    // entries 6 and 7. This is the layout the group widget reads back.
    update->outputLevels.clear();
    for (const auto& [g, group] : m_groups) {
        const bool automix = group->StoreUiValues();
        const QColor colour = group->Colour().toHsv();
        if (static_cast<std::size_t>(g) < update->channelColors.size())
            if (const auto c = boost::dynamic_pointer_cast<CVTXColorCfg>(update->channelColors[g])) {
                // Qt reports a hue of -1 for achromatic colours such as gray; the clamp stores 0
                // instead.
                c->hue = qMax(0.0, colour.hsvHueF());
                c->saturation = colour.hsvSaturationF();
                c->brightness = colour.valueF();
                c->alpha = colour.alphaF();
            }
        update->channelNames.push_back(group->Name());
        update->outputLevels.push_back(static_cast<float>(group->Level()));
        update->outputLevels.push_back(static_cast<float>(group->Pan()));
        m_controller->SendParameterChange(
            sParameterChange(router, kGUIConnection, m_name, kFirstAutomixParameter + g, automix ? 1.0 : 0.0));
    }
    // The levels go to the session manager only when the controller is a host controller.
    if (const auto host = boost::dynamic_pointer_cast<CVTXHostController>(m_controller))
        CVTXBancoraSessionManager::SendExportLevels(host, m_name, update->outputLevels);
    m_controller->SendMessage(
        boost::make_shared<CVTXConfigMessage>(kGUIConnection, m_name, chainAddress, std::string(), CmdUpdate, update),
        std::vector<std::string>());
}

void CVTXExportLevelsDlg::StoreDefaults()
{
    if (!m_master)
        return;
    auto& s = *m_master;
    // The lists are rebuilt from empty, so afterwards they hold exactly 8 channel entries and 4
    // group entries. Hidden strips are stored too, unlike in SendToEngine.
    s.exportLevels.clear();
    s.exportRoutes.clear();
    for (const auto& [i, strip] : m_strips) {
        s.exportLevels.push_back(static_cast<float>(strip->GetLevelNormalized()));
        // Routes are stored normalized, the form that LoadFromState converts back.
        s.exportRoutes.push_back(
            static_cast<float>(ValueToNormalized(strip->GetRoutingIndex(), kCurveList, 0.0, kLastRoute)));
    }
    s.downmixAMs.clear();
    s.downmixPans.clear();
    s.downmixLevels.clear();
    for (const auto& [g, group] : m_groups) {
        const bool automix = group->StoreUiValues();
        s.downmixLevels.push_back(static_cast<float>(group->Level()));
        s.downmixPans.push_back(static_cast<float>(group->Pan()));
        s.downmixAMs.push_back(automix ? 1 : 0);
    }
}

}  // namespace Veltrix

#include "VTXBancoraStateCfg.h"

#include "VTXApplicationCfg.h"
#include "VTXChildRecords.h"
#include "VTXColorCfg.h"
#include "VTXCourtCfg.h"
#include "VTXDictionary.h"
#include "VTXRecordHelpers.h"

namespace Veltrix {

namespace {

void AppendDefaultColors(VTXObjectList& colors, int count)
{
    for (int i = 0; i < count; ++i) {
        boost::shared_ptr<CVTXColorCfg> color(new CVTXColorCfg());
        color->setDefaults();
        colors.push_back(color);
    }
}

}  // namespace

CVTXBancoraStateCfg::CVTXBancoraStateCfg()
{
    resetToUnset();
    declareAttributes();
}

CVTXBancoraStateCfg& CVTXBancoraStateCfg::operator=(const CVTXBancoraStateCfg& o)
{
    if (this == &o)
        return *this;
    courtID = o.courtID;
    AssignList<CVTXColorCfg>(defaultChannelColors, o.defaultChannelColors);
    AssignList<CVTXColorCfg>(defaultGroupChannelColors, o.defaultGroupChannelColors);
    SessionMacros() = o.SessionMacros();
    return *this;
}

void CVTXBancoraStateCfg::mergeMembers(const CVTXBancoraStateCfg& o)
{
    MergeMember(courtID, o.courtID);
    if (!o.defaultChannelColors.empty())
        AssignList<CVTXColorCfg>(defaultChannelColors, o.defaultChannelColors);
    if (!o.defaultGroupChannelColors.empty())
        AssignList<CVTXColorCfg>(defaultGroupChannelColors, o.defaultGroupChannelColors);
    MergeChild(courtsDescriptions, o.courtsDescriptions);
}

void CVTXBancoraStateCfg::resetToUnset()
{
    courtID.clear();
    defaultChannelColors.clear();
    defaultGroupChannelColors.clear();
    if (!courtsDescriptions)
        courtsDescriptions.reset(new CVTXSessionMacrosSetupCfg());
}

void CVTXBancoraStateCfg::declareAttributes()
{
    CVTXDictionary& d = *m_dictionary;
    d.AddAttribute(new CVTXAttribute<std::string>("Court ID", &courtID));
    d.AddAttribute(
        new CVTXAttribute<VTXObjectList>("Default Channel Colors", &defaultChannelColors, &CVTXColorCfg::create));
    d.AddAttribute(new CVTXAttribute<VTXObjectList>("Default Group Channel Colors", &defaultGroupChannelColors,
                                                    &CVTXColorCfg::create));
    d.AddAttribute(new CVTXAttribute<CVTXSerializablePtr>("Courts Descriptions", &courtsDescriptions,
                                                          &CVTXSessionMacrosSetupCfg::create));
}

void CVTXBancoraStateCfg::setDefaults()
{
    courtID.clear();
    // One colour per default channel name (eight inputs and the room output)
    // and per group.
    defaultChannelColors.clear();
    defaultGroupChannelColors.clear();
    AppendDefaultColors(defaultChannelColors, 9);
    AppendDefaultColors(defaultGroupChannelColors, 4);
    SessionMacros().setDefaults();
}

CVTXSessionMacrosSetupCfg& CVTXBancoraStateCfg::SessionMacros() const
{
    return ChildAs<CVTXSessionMacrosSetupCfg>(courtsDescriptions);
}

boost::shared_ptr<CVTXBancoraStateCfg> ReadBancoraState(const CVTXStateCfg& state)
{
    boost::shared_ptr<CVTXBancoraStateCfg> settings(new CVTXBancoraStateCfg());
    settings->setDefaults();
    // No bytes yet (a fresh installation): the defaults are the settings.
    if (!state.state.empty())
        settings->getDictionary()->LoadFromString(std::string(state.state.begin(), state.state.end()));
    return settings;
}

int StoreBancoraState(const CVTXBancoraStateCfg& settings, CVTXStateCfg& state)
{
    std::string text;
    if (settings.getDictionary()->SaveToString(text) != 0)
        return 1;
    state.state.assign(text.begin(), text.end());
    return 0;
}

}  // namespace Veltrix

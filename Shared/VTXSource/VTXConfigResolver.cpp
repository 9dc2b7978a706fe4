#include <functional>
#include <utility>

#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXEventTypes.h"
#include "VTXHostController.h"
#include "VTXMIDICfg.h"
#include "VTXProgramCfg.h"

namespace Veltrix {

namespace {

template <class T>
boost::shared_ptr<T> As(const CVTXSerializablePtr& record)
{
    return boost::dynamic_pointer_cast<T>(record);
}

CVTXSerializablePtr Numbered(const VTXLongToObjectMap& map, VTXLong number)
{
    auto it = map.find(number);
    return it == map.end() ? CVTXSerializablePtr() : it->second;
}

CVTXSerializablePtr Member(const CVTXSerializablePtr& parent, CVTXSerializablePtr CVTXPreferencesCfg::*member)
{
    auto preferences = As<CVTXPreferencesCfg>(parent);
    return preferences ? (*preferences).*member : CVTXSerializablePtr();
}

}  // namespace

// Addresses name records of the application configuration: the fixed ones by
// their text, numbered members through the address parsers. An address that
// names no existing record gives nothing.
CVTXSerializablePtr CVTXHostController::ResolveConfigAddress(const std::string& address)
{
    auto config = As<CVTXApplicationCfg>(m_owner ? m_owner->GetApplicationConfig() : CVTXSerializablePtr());
    if (!config)
        return CVTXSerializablePtr();
    const CVTXSerializablePtr preferences = config->preferences;
    auto program = As<CVTXProgramCfg>(Member(preferences, &CVTXPreferencesCfg::currentProgram));
    auto routes = program ? As<CVTXMIDIRoutesCfg>(program->midiRoutes) : boost::shared_ptr<CVTXMIDIRoutesCfg>();
    auto chains = program ? As<CVTXChainsCfg>(program->chainConfigs) : boost::shared_ptr<CVTXChainsCfg>();
    auto contents = program ? As<CVTXChainContentsCfg>(program->chainContents) : boost::shared_ptr<CVTXChainContentsCfg>();

    using Getter = std::function<CVTXSerializablePtr()>;
    const std::pair<const char*, Getter> fixed[] = {
        {kWholeConfigAddress, [&] { return CVTXSerializablePtr(config); }},
        {"<dict><key>Preferences</key></dict>", [&] { return preferences; }},
        {"<dict><key>Program Bank</key></dict>", [&] { return config->programBank; }},
        {"<dict><key>VST Host Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::vstHost); }},
        {"<dict><key>General Preferences</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::generalPreferences); }},
        {"<dict><key>ASIO Host Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::asioHost); }},
        {"<dict><key>MIDI Interface Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::midiInterface); }},
        {"<dict><key>Network Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::network); }},
        {"<dict><key>HW Network Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::hwNetwork); }},
        {"<dict><key>Tracking Tool Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::trackingTool); }},
        {"<dict><key>Current Program</key></dict>", [&] { return CVTXSerializablePtr(program); }},
        {"<dict><key>CP Properties</key></dict>", [&] { return program ? program->properties : CVTXSerializablePtr(); }},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key></dict></dict>", [&] { return CVTXSerializablePtr(routes); }},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Control Routes</key></dict></dict></dict>",
         [&] { return routes ? routes->controlRoutes : CVTXSerializablePtr(); }},
        {"<dict><key>Program</key><dict><key>MIDI Routes</key><dict><key>Note Routes</key></dict></dict></dict>",
         [&] { return routes ? routes->noteRoutes : CVTXSerializablePtr(); }},
        {"<dict><key>Program</key><dict><key>Chain Configs</key></dict></dict>", [&] { return CVTXSerializablePtr(chains); }},
        {"<dict><key>Program</key><dict><key>Chain Contents</key></dict></dict>", [&] { return CVTXSerializablePtr(contents); }},
        {"<dict><key>Application Specific State</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::applicationState); }},
        {"<dict><key>USB Configuration</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::usb); }},
        {"<dict><key>Courts Description</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::courtsDescriptions); }},
        {"<dict><key>TwoModes Description</key></dict>", [&] { return Member(preferences, &CVTXPreferencesCfg::twoSetups); }},
    };
    for (const auto& entry : fixed)
        if (address == entry.first)
            return entry.second();

    auto content = [&](VTXLong n) { return contents ? As<CVTXChainContentCfg>(Numbered(contents->contents, n)) : nullptr; };
    auto effect = [&](VTXLong n, VTXLong m) {
        auto c = content(n);
        return c ? As<CVTXEffectModuleCfg>(Numbered(c->effectModules, m)) : nullptr;
    };
    VTXLong n = 0, m = 0, k = 0;
    if (ParseChainConfigAddress(address, n))
        return chains ? Numbered(chains->chains, n) : CVTXSerializablePtr();
    if (ParseChainContentAddress(address, n))
        return content(n);
    if (ParseMIDIControlRouteAddress(address, n)) {
        auto list = routes ? As<CVTXMIDIControlRoutesCfg>(routes->controlRoutes) : nullptr;
        return list ? Numbered(list->routes, n) : CVTXSerializablePtr();
    }
    if (ParseMIDINoteRouteAddress(address, n)) {
        auto list = routes ? As<CVTXMIDINoteRoutesCfg>(routes->noteRoutes) : nullptr;
        return list ? Numbered(list->routes, n) : CVTXSerializablePtr();
    }
    if (ParseEffectModuleAddress(address, n, m))
        return effect(n, m);
    if (ParseEffectParameterAddress(address, n, m, k)) {
        auto e = effect(n, m);
        if (e && k >= 0 && static_cast<std::size_t>(k) < e->parameters.size())
            return e->parameters[k];
    }
    return CVTXSerializablePtr();
}

}  // namespace Veltrix

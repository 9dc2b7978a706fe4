/*
 * Maps a configuration address text to the record of the application configuration it names.
 * ResolveConfigAddress gets the application record from the owner and walks down once to the
 * preferences, the current program and the program's MIDI routes, chain configs and chain
 * contents. It then compares the address with a table of fixed texts, each paired with a getter,
 * and runs the getter of the first exact match. When no text matches, it tries the numbered-member
 * parsers in turn and looks the parsed numbers up in the matching map or parameter vector. A
 * missing link or a record of the wrong type anywhere on the way gives an empty pointer.
 */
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

// A dynamic cast, so a null record and a record of another type both give an empty pointer.
template <class T>
boost::shared_ptr<T> As(const CVTXSerializablePtr& record)
{
    return boost::dynamic_pointer_cast<T>(record);
}

// Uses find on a const map, so looking up a number never adds an entry; an absent number gives an
// empty pointer.
CVTXSerializablePtr Numbered(const VTXLongToObjectMap& map, VTXLong number)
{
    auto it = map.find(number);
    return it == map.end() ? CVTXSerializablePtr() : it->second;
}

// Reads one child pointer through a pointer to member; a parent that is empty or not a preferences
// record gives an empty pointer.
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
    // Without an owner the cast sees an empty pointer, so the early return below covers both that
    // case and a configuration of the wrong type.
    auto config = As<CVTXApplicationCfg>(m_owner ? m_owner->GetApplicationConfig() : CVTXSerializablePtr());
    if (!config)
        return CVTXSerializablePtr();
    const CVTXSerializablePtr preferences = config->preferences;
    // These four links are worked out once, before the table, so the getters and the numbered
    // lookups below share them; each is empty when a link above it is missing.
    auto program = As<CVTXProgramCfg>(Member(preferences, &CVTXPreferencesCfg::currentProgram));
    auto routes = program ? As<CVTXMIDIRoutesCfg>(program->midiRoutes) : boost::shared_ptr<CVTXMIDIRoutesCfg>();
    auto chains = program ? As<CVTXChainsCfg>(program->chainConfigs) : boost::shared_ptr<CVTXChainsCfg>();
    auto contents = program ? As<CVTXChainContentsCfg>(program->chainContents) : boost::shared_ptr<CVTXChainContentsCfg>();

    using Getter = std::function<CVTXSerializablePtr()>;
    // The getters capture by reference and only the one whose text matches runs, so unused
    // branches cost no lookups.
    const std::pair<const char*, Getter> fixed[] = {
        {kWholeConfigAddress, [&] { return CVTXSerializablePtr(config); }},
        {kPreferencesAddress, [&] { return preferences; }},
        {kProgramBankAddress, [&] { return config->programBank; }},
        {kVSTHostAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::vstHost); }},
        {kGeneralPreferencesAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::generalPreferences); }},
        {kASIOHostAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::asioHost); }},
        {kMIDIInterfaceAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::midiInterface); }},
        {kNetworkAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::network); }},
        {kHWNetworkAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::hwNetwork); }},
        {kTrackingToolAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::trackingTool); }},
        {kCurrentProgramAddress, [&] { return CVTXSerializablePtr(program); }},
        {kProgramPropertiesAddress, [&] { return program ? program->properties : CVTXSerializablePtr(); }},
        {kMIDIRoutesAddress, [&] { return CVTXSerializablePtr(routes); }},
        {kMIDIControlRoutesAddress, [&] { return routes ? routes->controlRoutes : CVTXSerializablePtr(); }},
        {kMIDINoteRoutesAddress, [&] { return routes ? routes->noteRoutes : CVTXSerializablePtr(); }},
        {kChainConfigsAddress, [&] { return CVTXSerializablePtr(chains); }},
        {kChainContentsAddress, [&] { return CVTXSerializablePtr(contents); }},
        {kApplicationStateAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::applicationState); }},
        {kUSBAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::usb); }},
        {kCourtsDescriptionAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::courtsDescriptions); }},
        {kTwoModesDescriptionAddress, [&] { return Member(preferences, &CVTXPreferencesCfg::twoSetups); }},
    };
    // Plain string equality: an address with other spacing or key order matches none of these
    // texts and falls through to the parsers.
    for (const auto& entry : fixed)
        if (address == entry.first)
            return entry.second();

    // The nullptr in each branch becomes an empty shared pointer, so a missing content or effect
    // simply yields nothing.
    auto content = [&](VTXLong n) { return contents ? As<CVTXChainContentCfg>(Numbered(contents->contents, n)) : nullptr; };
    auto effect = [&](VTXLong n, VTXLong m) {
        auto c = content(n);
        return c ? As<CVTXEffectModuleCfg>(Numbered(c->effectModules, m)) : nullptr;
    };
    // The parsers are tried in order and the first that accepts the exact text decides; a failed
    // parse may leave numbers behind, but each parser that succeeds sets every number it returns.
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
        // The parameter number is a vector index, not a map key. With three parameters, k = 3 or k
        // = -1 fails this test, and control falls through to the empty result below.
        if (e && k >= 0 && static_cast<std::size_t>(k) < e->parameters.size())
            return e->parameters[k];
    }
    return CVTXSerializablePtr();
}

}  // namespace Veltrix

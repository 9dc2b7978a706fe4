/*
 * Runs chain contents on two threads. On the configuring thread each content keeps its plug-ins
 * keyed by effect index in line with its record. It hands the audio thread an immutable slot list,
 * which Process and ProcessSideChains read through a snapshot reader. Before a lifecycle call,
 * every plug-in that is not a built-in cross-point is marked withheld in a newly published list,
 * and the list is published again once the call returns. The contents container makes its content
 * map match its record: it shuts down and erases removed entries, creates new ones (Initialize,
 * then ApplyConfig), and reconfigures the others.
 */
#include "VTXChainContent.h"

#include <limits>

#include "VTXApplicationCfg.h"
#include "VTXChainCfg.h"
#include "VTXConfigAddress.h"
#include "VTXDSPCrossPoint.h"
#include "VTXDictionary.h"
#include "VTXEventTypes.h"
#include "PluginHosting/VTXVSTHost.h"

namespace Veltrix {

namespace {


// Goes by dynamic type, unlike SSlot::crossPoint, which goes by the plug-in's name.
bool IsBuiltInCrossPoint(const VTXAudioPlugInPtr& plugIn)
{
    return dynamic_cast<CVTXDSPCrossPoint*>(plugIn.get()) != nullptr;
}

}  // namespace

// =============================================================== chain content

CVTXChainContent::CVTXChainContent(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                   const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName),
      m_slots(std::make_shared<SlotList>())
{
    AddEventType(EventType::ChainContentEvent);
    AddEventType(EventType::AudioInterfaceEvent);
    // Starts at -1 and is reset to -1 on a failed parse, so a name that is not a content address
    // gives -1, whatever the parser left in `number`.
    VTXLong number = -1;
    if (!ParseChainContentAddress(name, number))
        number = -1;
    m_contentNumber = number;
}

CVTXChainContent::~CVTXChainContent()
{
    Shutdown();
    m_plugIns.clear();
}

int CVTXChainContent::Initialize(CVTXSerializablePtr config)
{
    // Start runs even when the result is 1 (null config or no controller), and m_record stays null
    // if the record is not a content record.
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainContentCfg>(config);
    Start();
    return config && GetController() ? 0 : 1;
}

void CVTXChainContent::PublishSlots(bool withhold)
{
    // A new list on every call: the published one is never changed in place, and building it here
    // keeps allocation off the audio thread.
    auto slots = std::make_shared<SlotList>();
    slots->reserve(m_plugIns.size());
    for (const auto& entry : m_plugIns) {
        SSlot slot;
        slot.plugIn = entry.second;
        // Decided once here rather than by the name on every block.
        slot.crossPoint = CVTXDSPCrossPoint::IsCrossPointName(entry.second->GetName());
        // Built-in cross-points are never withheld, so their routing continues through a lifecycle
        // call.
        slot.withheld = withhold && !IsBuiltInCrossPoint(entry.second);
        slots->push_back(slot);
    }
    m_slots.Publish(std::move(slots));
}

bool CVTXChainContent::HasFilePlugIns() const
{
    // An empty content has nothing to withhold, so the result is false.
    for (const auto& entry : m_plugIns)
        if (!IsBuiltInCrossPoint(entry.second))
            return true;
    return false;
}

template <class Call>
void CVTXChainContent::CallEveryPlugIn(Call call)
{
    // The plug-ins leave the audio thread's list first; the built-in
    // cross-points ignore these calls and keep routing.
    const bool withhold = HasFilePlugIns();
    // With only cross-points, nothing is republished around the call.
    if (withhold)
        PublishSlots(true);
    for (const auto& entry : m_plugIns)
        call(*entry.second);
    if (withhold)
        PublishSlots(false);
}

int CVTXChainContent::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainContentCfg>(config);

    // Indices are gathered first and erased afterwards, so the map is not changed while it is
    // iterated.
    std::vector<VTXLong> dropped;
    for (const auto& entry : m_plugIns) {
        // A plug-in is dropped when there is no record, its entry is gone or its name changed. A
        // renamed entry is then requested again below as a new plug-in.
        auto effect = m_record ? m_record->GetEffect(entry.first) : boost::shared_ptr<CVTXEffectModuleCfg>();
        if (!effect || entry.second->GetName() != effect->name)
            dropped.push_back(entry.first);
    }
    if (!dropped.empty()) {
        // The audio thread lets go of them before they are released here.
        std::vector<VTXAudioPlugInPtr> released;
        for (VTXLong index : dropped) {
            released.push_back(m_plugIns[index]);
            m_plugIns.erase(index);
        }
        PublishSlots(false);
    }

    // Keyed by effect module address. Each value pairs the effect record with an empty plug-in
    // pointer, which the host fills in.
    VTXPlugInRequestMap requests;
    if (m_record) {
        for (const auto& entry : m_record->effectModules) {
            auto effect = boost::dynamic_pointer_cast<CVTXEffectModuleCfg>(entry.second);
            if (!effect)
                continue;
            auto held = m_plugIns.find(entry.first);
            if (held != m_plugIns.end()) {
                // A kept plug-in that is also a module is reconfigured in place. Any other kept
                // plug-in is left unchanged.
                if (auto* module = dynamic_cast<IVTXModule*>(held->second.get()))
                    module->ApplyConfig(effect);
            } else if (!effect->name.empty()) {
                requests[MakeEffectModuleAddress(m_contentNumber, entry.first)] = VTXPlugInRequest(effect, VTXAudioPlugInPtr());
            }
        }
    }

    if (!requests.empty() && GetController()) {
        // Without the host module the requests are dropped and no plug-in is created.
        auto* host = dynamic_cast<CVTXVSTHost*>(GetController()->FindModule(CVTXVSTHost::kAddress));
        if (host) {
            host->CreatePlugIn(requests);
            bool inserted = false;
            for (auto& request : requests) {
                // A request the host could not fulfil still has an empty plug-in pointer and is
                // skipped.
                if (!request.second.second)
                    continue;
                VTXLong content = 0;
                VTXLong index = 0;
                if (!ParseEffectModuleAddress(request.first, content, index))
                    continue;
                if (m_plugIns.count(index) != 0)
                    continue;  // the first one keeps the index; this one is released
                m_plugIns[index] = request.second.second;
                inserted = true;
            }
            // One publish covers every plug-in inserted in this pass.
            if (inserted)
                PublishSlots(false);
        }
    }

    if (GetController()) {
        auto general = boost::dynamic_pointer_cast<CVTXGeneralAppCfg>(GetController()->GetConfig(kGeneralPreferencesAddress));
        // The knob mode goes to every plug-in, kept ones included, on each ApplyConfig. If it is
        // unset, each plug-in keeps its current mode.
        if (general && !IsUnset(general->knobMode))
            for (const auto& entry : m_plugIns)
                entry.second->SetKnobMode(general->knobMode);
    }
    return 0;
}

void CVTXChainContent::OnDriverPropsChanged(CVTXSerializablePtr properties)
{
    auto props = boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(properties);
    // Properties of any other record type are ignored.
    if (props)
        SetAudioProperties(CVTXAudioPropertiesCfg(*props));
}

int CVTXChainContent::Start()
{
    // Start and Stop only set the flag that the audio-thread methods check; the plug-ins are not
    // called.
    m_running.store(true);
    return 0;
}

int CVTXChainContent::Stop()
{
    m_running.store(false);
    return 0;
}

int CVTXChainContent::SetAudioProperties(CVTXAudioPropertiesCfg properties)
{
    CallEveryPlugIn([&](IVTXAudioPlugIn& plugIn) { plugIn.SetAudioProperties(CVTXAudioPropertiesCfg(properties)); });
    return 0;
}

void CVTXChainContent::SetChannelMapping(std::vector<VTXLong> inputChannels, std::vector<VTXLong> outputChannels)
{
    // Stored before the call so that GetInputMapping and GetOutputMapping report what the plug-ins
    // were given.
    m_inputMapping = inputChannels;
    m_outputMapping = outputChannels;
    CallEveryPlugIn([&](IVTXAudioPlugIn& plugIn) { plugIn.SetChannelMapping(m_inputMapping, m_outputMapping); });
}

void CVTXChainContent::ProcessSideChains(CVTXAudioBus<float>* working, CVTXAudioBus<float>* destination,
                                         const VTXSideChainMap& sideChains, const std::vector<float>& gains)
{
    // A stopped content, or a null working bus, leaves the destination as it was: it is neither
    // written nor cleared.
    if (!m_running.load(std::memory_order_acquire) || !working)
        return;
    {
        // Plug-ins run in ascending effect index (map order), each one in place on the working
        // bus.
        CVTXRtSnapshot<SlotList>::Reader slots(m_slots);
        for (const SSlot& slot : *slots) {
            if (slot.withheld)
                continue;
            if (slot.crossPoint)
                slot.plugIn->ProcessSideChains(working, working, sideChains);
            else
                slot.plugIn->Process(working, working);
        }
    }
    // With a two-channel destination and gains {0.5}, channel 0 gets half the working signal and
    // channel 1 gets all of it, because a missing gain counts as 1.0.
    if (destination)
        destination->CopyScaled(*working, gains);
}

void CVTXChainContent::Process(CVTXAudioBus<float>* working, CVTXAudioBus<float>* destination,
                               const std::vector<float>& gains)
{
    if (!m_running.load(std::memory_order_acquire) || !working)
        return;
    {
        CVTXRtSnapshot<SlotList>::Reader slots(m_slots);
        // Unlike ProcessSideChains, cross-points get the plain Process call here and see no
        // side-chain buses.
        for (const SSlot& slot : *slots)
            if (!slot.withheld)
                slot.plugIn->Process(working, working);
    }
    if (destination)
        destination->CopyScaled(*working, gains);
}

void CVTXChainContent::EditorIdle()
{
    if (!m_running.load())
        return;
    // Walks the configuring thread's map, not the slot list, so withheld plug-ins are idled as
    // well.
    for (const auto& entry : m_plugIns)
        entry.second->EditorIdle();
}

void CVTXChainContent::SyncPlugInRecords()
{
    // A plug-in's record is its module's configuration, brought up to date when read.
    for (const auto& entry : m_plugIns)
        if (auto* module = dynamic_cast<IVTXModule*>(entry.second.get()))
            module->GetConfig();
}

// ============================================================== chain contents

CVTXChainContents::CVTXChainContents(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                     const std::string& connectionName)
    : CVTXModule(std::move(controller), name, connectionName)
{
}

CVTXChainContents::~CVTXChainContents()
{
    Shutdown();
    m_contents.clear();
}

int CVTXChainContents::Initialize(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(config);
    return config && GetController() ? 0 : 1;
}

int CVTXChainContents::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainContentsCfg>(config);

    std::vector<VTXLong> gone;
    for (const auto& entry : m_contents)
        if (!m_record || m_record->contents.count(entry.first) == 0)
            gone.push_back(entry.first);
    for (VTXLong id : gone) {
        // A chain may still run it until it is rebound; it takes no more
        // messages meant for a content of the same address.
        if (m_contents[id])
            m_contents[id]->Shutdown();
        m_contents.erase(id);
    }
    if (!m_record)
        return 0;

    std::map<VTXLong, std::pair<CVTXSerializablePtr, VTXChainContentPtr>> created;
    for (const auto& entry : m_record->contents) {
        auto it = m_contents.find(entry.first);
        // A null entry is replaced as if the id were new.
        if (it == m_contents.end() || !it->second) {
            VTXChainContentPtr content(
                new CVTXChainContent(GetController(), MakeChainContentAddress(entry.first), kEngineConnection));
            m_contents[entry.first] = content;
            created[entry.first] = std::make_pair(entry.second, content);
        } else {
            it->second->ApplyConfig(entry.second);
        }
    }
    // Configuration waits until the loop is done, so every new content is already in the map when
    // the first one is configured.
    for (auto& entry : created) {
        // Initialize sets the record and starts the content; ApplyConfig then creates its
        // plug-ins.
        entry.second.second->Initialize(entry.second.first);
        entry.second.second->ApplyConfig(entry.second.first);
    }
    return 0;
}

int CVTXChainContents::AddContent(const boost::shared_ptr<CVTXChainContentCfg>& content)
{
    if (!m_record)
        return 1;
    VTXLong id = 0;
    // For ids {0, 3}, the new id is 4; with no contents it is 0. If the largest id is the type's
    // maximum, the call fails instead of overflowing.
    if (!m_record->contents.empty()) {
        const VTXLong largest = m_record->contents.rbegin()->first;
        if (largest == std::numeric_limits<VTXLong>::max())
            return 1;
        id = largest + 1;
    }
    m_record->contents[id] = content;
    // Running ApplyConfig again creates the new entry along the same path as any other.
    return ApplyConfig(GetConfig());
}

int CVTXChainContents::OnAddConfigText(const std::string& text)
{
    boost::shared_ptr<CVTXChainContentCfg> content(new CVTXChainContentCfg());
    // The text fills a fresh record, which is then added under the next id.
    content->getDictionary()->LoadFromString(text);
    return AddContent(content);
}

int CVTXChainContents::OnAddConfig(CVTXSerializablePtr record)
{
    boost::shared_ptr<CVTXChainContentCfg> content(new CVTXChainContentCfg());
    // Merging into a fresh content record gives the new entry its own record.
    content->mergeFrom(record.get());
    return AddContent(content);
}

VTXChainContentPtr CVTXChainContents::GetChainContent(VTXLong id) const
{
    auto it = m_contents.find(id);
    // An unknown id yields an empty pointer.
    return it == m_contents.end() ? VTXChainContentPtr() : it->second;
}

}  // namespace Veltrix

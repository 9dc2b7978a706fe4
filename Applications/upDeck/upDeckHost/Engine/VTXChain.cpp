/*
 * A chain keeps its settings in a record owned by the thread that built it, and in a lock-free
 * mirror that takes parameter writes from any thread. OnParameterChange writes to the mirror.
 * SyncRecord, run on the config thread by most entry points, replays new writes into the record.
 * UpdateRun replays the same writes into the snapshot (SVTXChainRun) that MakeRun took for the
 * processing side; each reader keeps its own seen orders. Each replayed write says whether gains
 * must be recomputed or the content rebound. Input, group and output chains then process their
 * buses from that snapshot.
 */
#include "VTXChain.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include <boost/make_shared.hpp>

#include "VTXAudioDeviceCfg.h"
#include "VTXChainCfg.h"
#include "VTXChainContent.h"
#include "VTXChains.h"
#include "VTXEventTypes.h"
#include "VTXProgram.h"

namespace Veltrix {

namespace {

// Controller addresses: the ASIO host record gives the starting audio properties, and the
// current-program module gives chain content by id.
constexpr char kASIOHostConfigAddress[] = "<dict><key>ASIO Host Configuration</key></dict>";
constexpr char kCurrentProgramModule[] = "<dict><key>Current Program</key></dict>";

// Level reports go out as parameter index base + channel; an input chain's channel 2, for example,
// reports as 85.
constexpr int kInputLevelReportBase = 83;
constexpr int kOutputLevelReportBase = 99;

// Indeterminate counts as false.
bool IsTrue(boost::logic::tribool value) { return static_cast<bool>(value); }

// Parameter values are doubles from outside; a value that no 32-bit integer
// holds must not reach the conversion.
VTXLong TruncateToLong(double value)
{
    // NaN becomes 0, and values past either end clamp: 3e10 gives the VTXLong maximum.
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<VTXLong>::max()))
        return std::numeric_limits<VTXLong>::max();
    if (value <= static_cast<double>(std::numeric_limits<VTXLong>::min()))
        return std::numeric_limits<VTXLong>::min();
    return static_cast<VTXLong>(value);
}

// Finite values beyond the float range would be undefined to convert.
float ToFloat(double value)
{
    // 1e40 becomes the largest float, and -1e40 its negative.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isfinite(value) && std::fabs(value) > kMax)
        return value > 0.0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

template <class List>
auto Entry(List& list, int i) -> decltype(&list[0])
{
    // A pointer to element i, or null for a negative or too large index, so callers skip reads and
    // writes past a list's end instead of growing it.
    return i >= 0 && static_cast<size_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

// Bits that each applied parameter returns and callers OR together: recompute gains, and look the
// content up again by id.
enum Follow : int { kFollowNothing = 0, kFollowGains = 1, kFollowContent = 2 };

// One rule for the record and for the processing state: both carry the same
// member names. Lists are written, never resized.
template <class S>
int ApplyChannelMute(S& s, int index, double value)
{
    // Indexes 67..82 mute channels 0..15; with link set, one write sets every channel, but only if
    // the addressed channel exists.
    if (index < 67 || index > 82)
        return kFollowNothing;
    const int k = index - 67;
    if (!Entry(s.channelsMute, k))
        return kFollowNothing;
    const bool on = value != 0.0;
    if (IsTrue(s.link)) {
        for (auto& m : s.channelsMute)
            m = on;
    } else {
        s.channelsMute[static_cast<size_t>(k)] = on;
    }
    return kFollowGains;
}

template <class S>
int ApplyChainParameter(S& s, int index, double value)
{
    // Index map: 0 content id, 1 solo, 2 mute, 3..18 input setup, 19..34 output setup, 35..50
    // input levels, 51..66 output levels, 67..82 channel mutes, 100 meters; any other index
    // changes nothing.
    if (index == 0) {
        s.contentID = TruncateToLong(value);
        return kFollowContent;
    }
    if (index == 1) {
        s.solo = value != 0.0;
        return kFollowGains;
    }
    if (index == 2) {
        s.mute = value != 0.0;
        return kFollowGains;
    }
    if (index >= 3 && index <= 18) {
        if (auto* e = Entry(s.inputChannelsSetup, index - 3))
            *e = TruncateToLong(value);
        // An input setup change asks for nothing more; ComputeGains reads no setup list.
        return kFollowNothing;
    }
    if (index >= 19 && index <= 34) {
        if (auto* e = Entry(s.outputChannelsSetup, index - 19))
            *e = TruncateToLong(value);
        return kFollowGains;
    }
    if (index >= 35 && index <= 50) {
        if (auto* e = Entry(s.inputLevels, index - 35))
            *e = ToFloat(value);
        return kFollowGains;
    }
    if (index >= 51 && index <= 66) {
        // With link set, one output level is written to every channel.
        if (IsTrue(s.link)) {
            for (float& level : s.outputLevels)
                level = ToFloat(value);
        } else if (auto* e = Entry(s.outputLevels, index - 51)) {
            *e = ToFloat(value);
        }
        return kFollowGains;
    }
    if (index == 100) {
        s.metersEnabled = value != 0.0;
        return kFollowNothing;
    }
    return index >= 67 ? ApplyChannelMute(s, index, value) : kFollowNothing;
}

// Same size in, same size out: on the processing thread this allocates nothing.
template <class S>
void ComputeGains(const S& s, const std::vector<float>& levels, std::vector<float>& gains)
{
    // Levels {0.5, 1.0} with channel 1 muted give {0.5, 0}; the chain mute zeroes every gain, and
    // mute entries past the list's end count as unmuted.
    gains.resize(levels.size());
    const bool muted = IsTrue(s.mute);
    for (size_t i = 0; i < levels.size(); ++i) {
        const bool channelMuted = i < s.channelsMute.size() && IsTrue(s.channelsMute[i]);
        gains[i] = muted || channelMuted ? 0.0f : levels[i];
    }
}

double TriboolValue(boost::logic::tribool value)
{
    // Indeterminate reads as 2, so a getter can tell it apart from off (0) and on (1).
    if (boost::logic::indeterminate(value))
        return 2.0;
    return value ? 1.0 : 0.0;
}

const char* BusName(VTXChainKind kind)
{
    // Any kind other than input or group names its buses Output.
    switch (kind) {
    case VTXChainKind::Input:
        return "Input";
    case VTXChainKind::Group:
        return "Group";
    default:
        return "Output";
    }
}

}  // namespace

// ----------------------------------------------------------- parameter mirror

CVTXChainParameterMirror::CVTXChainParameterMirror()
{
    // Order 0 marks a slot never written; Write hands out orders from 1.
    for (auto& v : m_values)
        v.store(0.0, std::memory_order_relaxed);
    for (auto& o : m_orders)
        o.store(0, std::memory_order_relaxed);
}

void CVTXChainParameterMirror::Write(int index, double value)
{
    if (index < 0 || index >= kSlots)
        return;
    // Orders grow across all slots and so give the global write order; the value is stored before
    // the order is released, so a reader that acquires the order sees that value or a later one.
    const std::uint64_t order = m_next.fetch_add(1, std::memory_order_relaxed) + 1;
    m_values[static_cast<size_t>(index)].store(value, std::memory_order_relaxed);
    m_orders[static_cast<size_t>(index)].store(order, std::memory_order_release);
    // Counts every write, so UpdateRun can skip Collect when nothing was written since its last
    // look.
    m_written.fetch_add(1, std::memory_order_release);
}

int CVTXChainParameterMirror::Collect(Seen& seen, Changes& out) const
{
    int count = 0;
    for (int i = 0; i < kSlots; ++i) {
        const std::uint64_t order = m_orders[static_cast<size_t>(i)].load(std::memory_order_acquire);
        // Only slots whose order changed since this caller's last Collect are taken; the record
        // and each run keep their own seen array and read the same writes independently.
        if (order == seen[static_cast<size_t>(i)])
            continue;
        seen[static_cast<size_t>(i)] = order;
        out[static_cast<size_t>(count++)] = Change{order, i, m_values[static_cast<size_t>(i)].load(std::memory_order_relaxed)};
    }
    // Replaying the latest value of each index in write order gives the state
    // that every write in turn would give.
    for (int i = 1; i < count; ++i) {
        // Insertion sort by order. Writes to index 2 (order 1), 5 (order 2) and 2 again (order 3)
        // collect as [2:3, 5:2] and sort to [5:2, 2:3], so index 2's latest value is applied last.
        const Change c = out[static_cast<size_t>(i)];
        int j = i - 1;
        while (j >= 0 && out[static_cast<size_t>(j)].order > c.order) {
            out[static_cast<size_t>(j + 1)] = out[static_cast<size_t>(j)];
            --j;
        }
        out[static_cast<size_t>(j + 1)] = c;
    }
    return count;
}

// ---------------------------------------------------------------------- chain

CVTXChain::CVTXChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                     const std::string& connectionName, VTXChainKind kind)
    : CVTXModule(std::move(controller), name, connectionName),
      m_kind(kind),
      m_configThread(std::this_thread::get_id())
{
    // The chain listens for chain events and audio interface events.
    AddEventType(EventType::ChainEvent);
    AddEventType(EventType::AudioInterfaceEvent);
}

CVTXChain::~CVTXChain() { Shutdown(); }

int CVTXChain::Initialize(CVTXSerializablePtr config)
{
    // A config of another type leaves m_record null, and every record step is then skipped.
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainCfg>(config);
    // 1 only when there is no config or no controller.
    const int result = (!config || !GetController()) ? 1 : 0;
    m_inputGains.clear();
    m_outputGains.clear();
    if (m_record) {
        // Gains start as the raw levels; mutes take effect only at the next UpdateChannelState.
        m_inputGains = m_record->inputLevels;
        m_outputGains = m_record->outputLevels;
    }
    if (GetController()) {
        // Buses are built now when the ASIO host record already carries audio properties;
        // otherwise they wait for OnDriverPropsChanged.
        auto asio = boost::dynamic_pointer_cast<CVTXASIOCfg>(GetController()->GetConfig(kASIOHostConfigAddress));
        if (asio && asio->properties())
            SetAudioProperties(*asio->properties());
    }
    return result;
}

int CVTXChain::ApplyConfig(CVTXSerializablePtr config)
{
    SetConfigRecord(config);
    m_record = boost::dynamic_pointer_cast<CVTXChainCfg>(config);
    // Order matters: the content is found first, then given the channel mapping, then gains are
    // recomputed and the owner is asked to publish.
    RebindContent();
    HandOverChannelMapping();
    UpdateChannelState();
    if (m_owner)
        m_owner->RequestPublish();
    return 0;
}

void CVTXChain::RebindContent()
{
    if (!m_record || !GetController())
        return;
    // Without a current program module, the content bound before stays.
    auto* program = dynamic_cast<CVTXProgram*>(GetController()->FindModule(kCurrentProgramModule));
    if (program)
        m_content = program->GetChainContent(m_record->contentID);
}

void CVTXChain::HandOverChannelMapping()
{
    if (m_content && m_record)
        m_content->SetChannelMapping(m_record->inputChannelsSetup, m_record->outputChannelsSetup);
}

int CVTXChain::OnParameterChange(const std::string&, int index, double value)
{
    // 83..99 name no chain value; the mirror keeps only what changes something.
    if (index < 0 || index >= CVTXChainParameterMirror::kSlots || (index > 82 && index < 100))
        return 0;
    // The write lands in the mirror from any thread. Only the config thread folds it into the
    // record at once; other threads leave it for the next SyncRecord there, or for UpdateRun on
    // the processing side.
    m_mirror.Write(index, value);
    if (OnConfigThread())
        SyncRecord();
    return 0;
}

void CVTXChain::SetChannelMuteParameter(int index, double value)
{
    // Only channel mute indexes pass; anything else is dropped.
    if (index >= 67 && index <= 82)
        OnParameterChange(GetConnectionName(), index, value);
}

void CVTXChain::SyncRecord()
{
    CVTXChainParameterMirror::Changes changes;
    // Collect advanced the seen orders even when there is no record, so those writes are never
    // replayed into the record later.
    const int count = m_mirror.Collect(m_recordSeen, changes);
    if (count == 0 || !m_record)
        return;
    int follow = kFollowNothing;
    for (int i = 0; i < count; ++i)
        follow |= ApplyChainParameter(*m_record, changes[static_cast<size_t>(i)].index,
                                      changes[static_cast<size_t>(i)].value);
    // A new content id rebinds the content and asks the owner to publish.
    if (follow & kFollowContent) {
        RebindContent();
        if (m_owner)
            m_owner->RequestPublish();
    }
    if (follow & kFollowGains)
        UpdateChannelState();
}

void CVTXChain::UpdateChannelState()
{
    if (!m_record)
        return;
    // Only the kind's own list is recomputed: output levels for an output chain, input levels for
    // input and group chains.
    if (m_kind == VTXChainKind::Output)
        ComputeGains(*m_record, m_record->outputLevels, m_outputGains);
    else
        ComputeGains(*m_record, m_record->inputLevels, m_inputGains);
}

int CVTXChain::GetParameter(int index, double* value)
{
    // Answers 0 in every case; the value stays untouched without a record, for an unknown index or
    // for an entry past the list's end.
    if (!value)
        return 0;
    if (OnConfigThread())
        SyncRecord();
    if (!m_record)
        return 0;
    const CVTXChainCfg& r = *m_record;
    auto put = [value](const auto* e) {
        if (e)
            *value = static_cast<double>(*e);
    };
    // Uses the same index map as ApplyChainParameter; tribools read as 0, 1 or 2.
    if (index == 0)
        *value = r.contentID;
    else if (index == 1)
        *value = TriboolValue(r.solo);
    else if (index == 2)
        *value = TriboolValue(r.mute);
    else if (index >= 3 && index <= 18)
        put(Entry(r.inputChannelsSetup, index - 3));
    else if (index >= 19 && index <= 34)
        put(Entry(r.outputChannelsSetup, index - 19));
    else if (index >= 35 && index <= 50)
        put(Entry(r.inputLevels, index - 35));
    else if (index >= 51 && index <= 66)
        put(Entry(r.outputLevels, index - 51));
    else if (index >= 67 && index <= 82) {
        if (const auto* e = Entry(r.channelsMute, index - 67))
            *value = TriboolValue(*e);
    } else if (index == 100)
        *value = TriboolValue(r.metersEnabled);
    return 0;
}

void CVTXChain::ProcessMessage(IVTXMessagePtr message)
{
    // Pending parameter writes reach the record before the base class handles the message.
    if (OnConfigThread())
        SyncRecord();
    CVTXModule::ProcessMessage(std::move(message));
}

CVTXSerializablePtr CVTXChain::GetConfig()
{
    // On the config thread, the record handed out has first taken in every pending write.
    if (OnConfigThread())
        SyncRecord();
    return CVTXModule::GetConfig();
}

void CVTXChain::SetAudioProperties(const CVTXAudioPropertiesCfg& properties)
{
    // Output chains size their buses to the device's outputs; input and group chains use the
    // longer of their two setup lists, or 0 without a record. For example, 4 input and 2 output
    // setup entries give 4 channels.
    VTXLong channels = 0;
    if (m_kind == VTXChainKind::Output) {
        channels = static_cast<VTXLong>(properties.outputChannels.size());
    } else if (m_record) {
        channels = static_cast<VTXLong>(
            std::max(m_record->inputChannelsSetup.size(), m_record->outputChannelsSetup.size()));
    }
    // New buses beside the old ones: a plan still in use keeps the old.
    auto input = boost::make_shared<CVTXAudioBus<float>>(0, properties.sampleRate);
    auto output = boost::make_shared<CVTXAudioBus<float>>(1, properties.sampleRate);
    input->SetChannels(channels, properties.bufferSize, properties.bufferSize);
    output->SetChannels(channels, properties.bufferSize, properties.bufferSize);
    input->SetName(BusName(m_kind));
    output->SetName(BusName(m_kind));
    m_inputBus = input;
    m_outputBus = output;
    // From here on MakeRun can report audio ready, provided both buses are set.
    m_audioReady = true;
}

void CVTXChain::OnDriverPropsChanged(CVTXSerializablePtr properties)
{
    auto audio = boost::dynamic_pointer_cast<CVTXAudioPropertiesCfg>(properties);
    if (!audio)
        return;
    SetAudioProperties(*audio);
    if (!GetController())
        return;
    // Other modules learn that the buses were replaced; a run made before this still holds the old
    // buses until MakeRun is called again.
    GetController()->SendMessage(boost::make_shared<CVTXEvent>(kEngineConnection, GetModuleID(), kBroadcastAddress,
                                                               EventType::ChainEvent, EventID::ChainBusRearranged));
}

// std::map insert keeps the first bus given for a chain id; a later one for the same id is ignored
// until ClearSideChainSources.
void CVTXChain::AddSideChainSource(VTXLong chainId, VTXAudioBusPtr bus)
{
    // A chain without buses offers nothing to mix into.
    if (bus)
        m_sideChains.insert(std::make_pair(chainId, std::move(bus)));
}

void CVTXChain::ClearSideChainSources() { m_sideChains.clear(); }

std::unique_ptr<SVTXChainRun> CVTXChain::MakeRun(const boost::shared_ptr<CVTXChain>& self)
{
    // Pending writes reach the record first, on whatever thread calls this, so the snapshot copies
    // every write so far and starts its seen orders where the record's stand.
    SyncRecord();
    auto run = std::make_unique<SVTXChainRun>();
    run->chain = self;
    run->kind = m_kind;
    run->controller = GetController().get();
    if (m_record) {
        const CVTXChainCfg& r = *m_record;
        run->contentID = r.contentID;
        run->solo = r.solo;
        run->mute = r.mute;
        run->link = r.link;
        run->metersEnabled = r.metersEnabled;
        run->inputChannelsSetup = r.inputChannelsSetup;
        run->outputChannelsSetup = r.outputChannelsSetup;
        run->inputLevels = r.inputLevels;
        run->outputLevels = r.outputLevels;
        run->channelsMute = r.channelsMute;
    }
    // Both gain lists are copied, then the kind's own list is recomputed from the copied levels;
    // the other list keeps what the record side last computed.
    run->inputGains = m_inputGains;
    run->outputGains = m_outputGains;
    // The processing side recomputes the kind's list in place, so it has the
    // length of the levels it comes from.
    if (m_kind == VTXChainKind::Output)
        ComputeGains(*run, run->outputLevels, run->outputGains);
    else
        ComputeGains(*run, run->inputLevels, run->inputGains);
    // One unit gain and one bus channel index per input setup entry: 3 entries give unityGains
    // {1,1,1} and busChannels {0,1,2}, so ReadInput maps setup entry k to bus channel k.
    run->unityGains.assign(run->inputChannelsSetup.size(), 1.0f);
    for (size_t i = 0; i < run->inputChannelsSetup.size(); ++i)
        run->busChannels.push_back(static_cast<VTXLong>(i));

    // An input chain needs one level per input setup entry and an output chain one per output
    // setup entry; otherwise its ReadInput or WriteOutput does nothing.
    if (m_kind == VTXChainKind::Input)
        run->levelsMatchSetup = run->inputLevels.size() == run->inputChannelsSetup.size();
    else if (m_kind == VTXChainKind::Output)
        run->levelsMatchSetup = run->outputLevels.size() == run->outputChannelsSetup.size();
    // Reported once per configuration, here, rather than on every block.
    if (!run->levelsMatchSetup && !m_reportedMismatch)
        std::fputs("Error", stderr);
    // Cleared once the lengths match again, so a later mismatch is reported anew.
    m_reportedMismatch = !run->levelsMatchSetup;

    run->audioReady = m_audioReady && m_inputBus && m_outputBus;
    run->inputBus = m_inputBus;
    run->outputBus = m_outputBus;
    run->sideChains = m_sideChains;
    run->boundContent = m_content;
    run->content = m_content.get();

    // One meter per channel of the bus the kind meters and, for input and output chains, one level
    // report per channel; group chains send none.
    const VTXAudioBusPtr& reported = m_kind == VTXChainKind::Output ? m_outputBus : m_inputBus;
    const size_t channels = reported ? reported->GetChannelCount() : 0;
    run->meters.assign(channels, 0.0f);
    if (m_kind != VTXChainKind::Group) {
        const int base = m_kind == VTXChainKind::Input ? kInputLevelReportBase : kOutputLevelReportBase;
        for (size_t i = 0; i < channels; ++i) {
            sParameterChange report(GetName(), GetConnectionName(), GetModuleID(), base + static_cast<int>(i), 0.0);
            report.noSink = false;
            // Each report is built once here; SendLevelReports changes only its value.
            report.noLocalQueue = true;
            run->levelReports.push_back(report);
        }
    }
    run->seen = m_recordSeen;
    // 0 makes the first UpdateRun look at the mirror, unless nothing has ever been written.
    run->mirrorWritten = 0;
    return run;
}

void CVTXChain::UpdateRun(SVTXChainRun& run, const SVTXChainPlan& plan) const
{
    // With no write since the last call, the block does no Collect.
    const std::uint64_t written = m_mirror.Written();
    if (written == run.mirrorWritten)
        return;
    run.mirrorWritten = written;
    CVTXChainParameterMirror::Changes changes;
    const int count = m_mirror.Collect(run.seen, changes);
    int follow = kFollowNothing;
    for (int i = 0; i < count; ++i)
        follow |= ApplyChainParameter(run, changes[static_cast<size_t>(i)].index, changes[static_cast<size_t>(i)].value);
    // Without a program in the plan, the old content pointer stays.
    if ((follow & kFollowContent) && plan.hasProgram)
        run.content = plan.FindContent(run.contentID);
    if (follow & kFollowGains) {
        if (m_kind == VTXChainKind::Output)
            ComputeGains(run, run.outputLevels, run.outputGains);
        else
            ComputeGains(run, run.inputLevels, run.inputGains);
    }
}

void CVTXChain::SendLevelReports(SVTXChainRun& run) const
{
    if (!run.controller)
        return;
    // Sends as many reports as there are both meters and reports, and nothing without a
    // controller.
    const size_t n = std::min(run.meters.size(), run.levelReports.size());
    for (size_t i = 0; i < n; ++i) {
        run.levelReports[i].value = run.meters[i];
        run.controller->SendParameterChange(run.levelReports[i]);
    }
}

// ---------------------------------------------------------------- chain kinds

CVTXInputChain::CVTXInputChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                               const std::string& connectionName)
    : CVTXChain(std::move(controller), name, connectionName, VTXChainKind::Input)
{
}

CVTXInputChain::~CVTXInputChain() { Shutdown(); }

void CVTXInputChain::ReadInput(SVTXChainRun& run, const CVTXAudioBus<float>& engineInput) const
{
    // Nothing is read while buses are missing or the levels don't match the input setup.
    if (!run.audioReady || !run.levelsMatchSetup)
        return;
    // Engine channels listed in the input setup go to bus channels 0..n-1 with the input gains
    // applied.
    run.inputBus->CopyMapped(engineInput, run.inputChannelsSetup, run.busChannels, run.inputGains);
}

void CVTXInputChain::Process(SVTXChainRun& run)
{
    if (!run.audioReady)
        return;
    CVTXChainContent* content = run.content;
    if (content) {
        // The content works on the input bus, and the meters are that bus's peaks after
        // processing. The bus is then cleared so the next block starts empty, and reports go out
        // only when a content ran.
        content->ProcessSideChains(run.inputBus.get(), run.outputBus.get(), run.sideChains, run.inputGains);
        run.meters = run.inputBus->GetPeakLevels();
    }
    run.inputBus->Clear();
    if (content)
        SendLevelReports(run);
}

CVTXGroupChain::CVTXGroupChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                               const std::string& connectionName)
    : CVTXChain(std::move(controller), name, connectionName, VTXChainKind::Group)
{
}

CVTXGroupChain::~CVTXGroupChain() { Shutdown(); }

void CVTXGroupChain::Process(SVTXChainRun& run)
{
    // A muted group empties its input and passes nothing on.
    if (IsTrue(run.mute)) {
        if (run.inputBus)
            run.inputBus->Clear();
        return;
    }
    if (run.content && run.audioReady) {
        // Gains are applied to the bus first and the content gets unit gains, so the gains act
        // once.
        run.inputBus->ApplyGains(run.inputGains);
        run.content->ProcessSideChains(run.inputBus.get(), run.outputBus.get(), run.sideChains, run.unityGains);
    }
    if (run.inputBus)
        run.inputBus->Clear();
}

CVTXOutputChain::CVTXOutputChain(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                 const std::string& connectionName)
    : CVTXChain(std::move(controller), name, connectionName, VTXChainKind::Output)
{
}

CVTXOutputChain::~CVTXOutputChain() { Shutdown(); }

void CVTXOutputChain::Process(SVTXChainRun& run)
{
    if (!run.audioReady)
        return;
    // A content that writes nothing (none bound, or stopped) must not leave the
    // previous block in the output bus: it would be written out again and again.
    run.outputBus->Clear();
    CVTXChainContent* content = run.content;
    if (content) {
        // Meters are the output bus's peaks after the content wrote into it.
        content->Process(run.inputBus.get(), run.outputBus.get(), run.outputGains);
        run.meters = run.outputBus->GetPeakLevels();
    }
    // The input bus is emptied for the next block.
    run.inputBus->Clear();
    if (content)
        SendLevelReports(run);
}

void CVTXOutputChain::WriteOutput(SVTXChainRun& run, CVTXAudioBus<float>& engineOutput) const
{
    if (!run.audioReady || !run.levelsMatchSetup)
        return;
    // The output bus is mixed into the engine output through the input and output setup lists,
    // with run.noGains.
    engineOutput.MixMapped(*run.outputBus, run.inputChannelsSetup, run.outputChannelsSetup, run.noGains);
}

}  // namespace Veltrix

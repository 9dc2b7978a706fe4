/*
 * Connects a MIDI device layer to the host's module framework. The configuration record decides
 * which numbered inputs and outputs are opened. A one-second timer reopens them when the device
 * count changes and runs requests that were queued from other threads. Input callbacks turn
 * control-change messages into named parameter changes through the shared route table. In learn
 * mode, incoming controls rewrite the chosen route's device, channel and controller instead of
 * driving targets. The destructor stops inputs and closes every port before withdrawing from the
 * route table.
 */
#include "VTXMIDIInterface.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include "VTXEventTypes.h"
#include "VTXMIDICfg.h"
#include "VTXMIDIRoutes.h"

namespace Veltrix {

namespace {

constexpr char kTranslationContext[] = "CVTXMIDIInterface";
constexpr int kScanIntervalMs = 1000;

QString Tr(const char* text) { return QCoreApplication::translate(kTranslationContext, text); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Returns null when the entry is not a device record.
CVTXMIDIDeviceCfg* Device(const CVTXSerializablePtr& p) { return dynamic_cast<CVTXMIDIDeviceCfg*>(p.get()); }

}  // namespace

CVTXMIDIInterface::CVTXMIDIInterface(boost::shared_ptr<IVTXController> controller, const std::string& name,
                                     const std::string& connectionName, std::shared_ptr<IVTXMIDIDeviceLayer> layer)
    : CVTXModule(controller, name, connectionName),
      m_layer(layer ? std::move(layer) : CreateSystemMIDIDeviceLayer()),
      m_ownThread(std::this_thread::get_id())
{
    AddEventType(EventType::MIDIInterfaceEvent);
    if (controller)
        m_table = CVTXMIDIRouteTable::ForController(controller);
    m_scanTimer = new QTimer(this);
    // The timer fires only after Initialize starts it, which needs an event dispatcher.
    QObject::connect(m_scanTimer, &QTimer::timeout, this, [this] { ScanMidiDevices(); });
}

CVTXMIDIInterface::~CVTXMIDIInterface()
{
    // Inputs are stopped and ports closed before synchronization is switched off and the route
    // table drops this module.
    Shutdown();
    m_scanTimer->stop();
    CloseDevices();
    if (CVTXMIDICfg* record = m_record.load())
        record->synchronizationOn = false;
    if (m_table)
        m_table->Withdraw(this);
}

void CVTXMIDIInterface::Bind(const CVTXSerializablePtr& config)
{
    SetConfigRecord(config);
    auto* record = dynamic_cast<CVTXMIDICfg*>(config.get());
    // m_record is a raw pointer read atomically by callbacks, so each new record's owning pointer
    // is kept in m_keptRecords and keeps an owner after later configs replace it.
    if (record != m_record.load()) {
        if (record)
            m_keptRecords.push_back(config);
        m_record.store(record);
    }
}

int CVTXMIDIInterface::Initialize(CVTXSerializablePtr config)
{
    Bind(config);
    CVTXMIDICfg* record = m_record.load();
    if (record)
        record->synchronizationOn = false;
    m_learning.store(false);
    m_learnRoute.store(-1);
    // Without an event loop on this thread (tests) the check is run by hand.
    if (QAbstractEventDispatcher::instance())
        m_scanTimer->start(kScanIntervalMs);
    ApplyDevices();
    RefreshRoutes();
    // Returns 0 only with both a record and a controller; devices and routes are applied either
    // way.
    return (record && GetController()) ? 0 : 1;
}

int CVTXMIDIInterface::ApplyConfig(CVTXSerializablePtr config)
{
    Bind(config);
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return 1;
    // Learn mode follows the record's synchronization flag on every new config.
    m_learning.store(bool(record->synchronizationOn == true));
    ApplyDevices();
    return 0;
}

// ---------------------------------------------------------------- parameters

int CVTXMIDIInterface::OnParameterChange(const std::string&, int index, double value)
{
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return 1;
    switch (index) {
    case kMIDIParamRun:
        // Off the owning thread the run request is queued (1 start, 2 stop) for RunPendingRequests
        // at the next scan; a later request overwrites an earlier one.
        if (OnOwnThread())
            value == 1.0 ? StartInputs() : StopInputs();
        else
            m_pendingRun.store(value == 1.0 ? 1 : 2);
        break;
    case kMIDIParamLearn:
        record->synchronizationOn = value != 0;
        m_learning.store(value != 0);
        if (value == 0)
            m_learnRoute.store(-1);
        break;
    case kMIDIParamLearnRoute: {
        // Adding 0.5 before truncation rounds a non-negative route number to the nearest integer,
        // e.g. 2.6 becomes 3; values outside the int range store -1, which ignores learn messages.
        const double route = value + 0.5;
        m_learnRoute.store(route >= -2147483648.0 && route < 2147483648.0 ? static_cast<int>(route) : -1);
        break;
    }
    case kMIDIParamInputsEnabled:
    case kMIDIParamOutputsEnabled: {
        const bool inputs = index == kMIDIParamInputsEnabled;
        if (OnOwnThread())
            SetEnabledSwitch(inputs, value != 0);
        else
            (inputs ? m_pendingInputs : m_pendingOutputs).store(value != 0 ? 1 : 0);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CVTXMIDIInterface::SetEnabledSwitch(bool inputs, bool on)
{
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return;
    boost::logic::tribool& stored = inputs ? record->midiInputsEnabled : record->midiOutputsEnabled;
    const boost::logic::tribool before = stored;
    stored = on;
    // The value is stored in every case, but devices are reopened and the config is sent only when
    // it changes from a definite value, e.g. false to true.
    if (boost::logic::indeterminate(before) || bool(before) == on)
        return;
    ApplyConfig(GetConfig());
    // On this module's own connection: a reply on the sender's connection (the
    // GUI's) would be handed to every connection but the GUI's.
    SendConfigMessage(GetConnectionName(), GetModuleID(), GetName(), CmdSet, GetConfig());
}

void CVTXMIDIInterface::RunPendingRequests()
{
    // Exchanging with the sentinel consumes each request once, so a request that arrives during
    // this call is kept for the next scan.
    const int inputs = m_pendingInputs.exchange(-1);
    if (inputs >= 0)
        SetEnabledSwitch(true, inputs == 1);
    const int outputs = m_pendingOutputs.exchange(-1);
    if (outputs >= 0)
        SetEnabledSwitch(false, outputs == 1);
    const int run = m_pendingRun.exchange(0);
    if (run == 1)
        StartInputs();
    else if (run == 2)
        StopInputs();
}

// ------------------------------------------------------------ events, routes

void CVTXMIDIInterface::OnModuleUpdate(const std::string& address)
{
    if (address == kMIDIControlRoutesAddress)
        RefreshRoutes();
}

void CVTXMIDIInterface::OnMIDIStop() { StopInputs(); }
void CVTXMIDIInterface::OnMIDIStart() { StartInputs(); }

// The routes container publishes its routes itself; without one the routes are
// read from the record the controller names.
void CVTXMIDIInterface::RefreshRoutes()
{
    if (!m_table || !GetController())
        return;
    CVTXSerializablePtr record = GetController()->GetConfig(kMIDIControlRoutesAddress);
    if (const auto* routes = dynamic_cast<const CVTXMIDIControlRoutesCfg*>(record.get()))
        m_table->PublishIfUnowned(this, BuildMIDIRouteSnapshot(*routes));
}

// ------------------------------------------------------------------- devices

void CVTXMIDIInterface::SendError(const std::string& text) { SendApplicationEvent(text, EventID::ErrorMEssage); }

int CVTXMIDIInterface::ApplyDevices()
{
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return 1;
    // Every port is closed before reopening, so a reapply always starts with inputs stopped.
    CloseDevices();
    if (record->midiInputsEnabled == true)
        OpenDevices(true);
    if (record->midiOutputsEnabled == true)
        OpenDevices(false);
    SendConfigMessage(GetConnectionName(), GetModuleID(), GetName(), CmdSet, GetConfig());
    return 0;
}

void CVTXMIDIInterface::OpenDevices(bool inputs)
{
    CVTXMIDICfg* record = m_record.load();
    CVTXMIDIDevicesCfg* list = inputs ? record->inputs() : record->outputs();
    if (!list)
        return;
    // Old entries are copied so the settings of devices seen before can be reused while the list
    // is rebuilt under the current device numbers.
    const VTXLongToObjectMap before = list->devices;
    list->devices.clear();
    const std::string kind = inputs ? "in:" : "out:";
    std::set<std::string> present;
    int n = 0;
    // The count is read again on each pass; n ends at the number of devices examined, and
    // ScanMidiDevices compares against it.
    for (; n < (inputs ? m_layer->InputCount() : m_layer->OutputCount()); ++n) {
        std::string name;
        // Devices whose name cannot be read are skipped and get no entry.
        if ((inputs ? m_layer->InputName(n, name) : m_layer->OutputName(n, name)) != kMIDIOk)
            continue;
        present.insert(kind + name);
        // Devices of one name share the first entry stored under that name.
        CVTXSerializablePtr entry;
        for (const auto& e : before) {
            const CVTXMIDIDeviceCfg* d = Device(e.second);
            if (d && d->deviceName == name) {
                entry = e.second;
                break;
            }
        }
        if (!entry) {
            entry.reset(CVTXMIDIDeviceCfg::create());
            entry->setDefaults();
        }
        CVTXMIDIDeviceCfg& device = *Device(entry);
        // Disabled devices keep their entry but are not opened.
        if (!(device.enabled == true)) {
            list->devices.emplace(n, entry);
            continue;
        }
        auto opened = std::make_unique<sDevice>();
        opened->number = n;
        opened->owner = this;
        opened->name = name;
        // The sDevice's address is the callback instance, so it stays in m_inputs until
        // CloseDevices closes the port.
        const int result = inputs ? m_layer->OpenInput(n, &CVTXMIDIInterface::InputCallback, opened.get(), opened->handle)
                                  : m_layer->OpenOutput(n, opened->handle);
        // kMIDIBusy counts as success: the device is kept with no handle, and start, stop and
        // close skip it.
        if (result != kMIDIOk && result != kMIDIBusy) {
            opened->handle = kNoMIDIHandle;
            // Once per device until it opens or goes away, not at every retry.
            if (m_reportedFailures.insert(kind + name).second)
                SendError(QString(Tr("Can't initialize the %1 %2!"))
                              .arg(Q(device.deviceName), Tr(inputs ? " input MIDI device" : " output MIDI device"))
                              .toStdString());
            list->devices.erase(n);
            if (!inputs)
                m_outputs.push_back(std::move(opened));
            continue;
        }
        // A successful open lets a later failure of this device be reported again.
        m_reportedFailures.erase(kind + name);
        device.deviceName = name;
        list->devices.emplace(n, entry);
        (inputs ? m_inputs : m_outputs).push_back(std::move(opened));
    }
    (inputs ? m_seenInputs : m_seenOutputs) = n;
    // Failure records of this kind whose device is no longer listed are dropped, so the error is
    // reported again if the device returns.
    for (auto it = m_reportedFailures.begin(); it != m_reportedFailures.end();) {
        if (it->compare(0, kind.size(), kind) == 0 && !present.count(*it))
            it = m_reportedFailures.erase(it);
        else
            ++it;
    }
}

void CVTXMIDIInterface::CloseDevices()
{
    if (!m_record.load())
        return;
    // Stopping first stops and resets each input before its port is closed.
    StopInputs();
    for (auto& d : m_inputs)
        if (d->handle != kNoMIDIHandle)
            m_layer->CloseInput(d->handle);
    for (auto& d : m_outputs)
        if (d->handle != kNoMIDIHandle)
            m_layer->CloseOutput(d->handle);
    m_inputs.clear();
    m_outputs.clear();
}

void CVTXMIDIInterface::ScanMidiDevices()
{
    RunPendingRequests();
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return;
    // A change is detected only as a different device count, and only while that direction is
    // enabled.
    const bool inputsChanged = bool(record->midiInputsEnabled == true) && m_layer->InputCount() != m_seenInputs;
    const bool outputsChanged = bool(record->midiOutputsEnabled == true) && m_layer->OutputCount() != m_seenOutputs;
    if (inputsChanged || outputsChanged)
        ApplyConfig(GetConfig());
}

int CVTXMIDIInterface::StartInputs()
{
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return 1;
    // Already running inputs are not started again.
    if (m_running)
        return 0;
    for (auto& d : m_inputs) {
        if (d->handle == kNoMIDIHandle)
            continue;
        // A port that fails is reported with the layer's last error and the name stored in the
        // record, then skipped.
        if (m_layer->StartInput(d->handle) != kMIDIOk) {
            const int error = m_layer->LastError();
            std::string entryName;
            const CVTXMIDIDevicesCfg* list = record->inputs();
            if (list) {
                auto e = list->devices.find(d->number);
                if (e != list->devices.end() && Device(e->second))
                    entryName = Device(e->second)->deviceName;
            }
            SendError(QString(Tr("Error %1 while starting input MIDI port: %2, device name: %3!"))
                          .arg(QString::number(error), QString::number(d->number), Q(entryName))
                          .toStdString());
            continue;
        }
        // One started port is enough to count as running; with none, the call returns 1.
        m_running = true;
    }
    record->running = m_running;
    return m_running ? 0 : 1;
}

int CVTXMIDIInterface::StopInputs()
{
    CVTXMIDICfg* record = m_record.load();
    if (!record)
        return 1;
    if (!m_running)
        return 0;
    for (auto& d : m_inputs) {
        if (d->handle == kNoMIDIHandle)
            continue;
        m_layer->StopInput(d->handle);
        // Each input is stopped and then reset; once these return, no data callback for it runs.
        m_layer->ResetInput(d->handle);
    }
    for (auto& d : m_outputs)
        if (d->handle != kNoMIDIHandle)
            m_layer->ResetOutput(d->handle);
    m_running = false;
    record->running = false;
    return 0;
}

// ------------------------------------------------------------- the MIDI thread

void CVTXMIDIInterface::InputCallback(void* instance, unsigned message, std::uint32_t param1)
{
    auto* device = static_cast<sDevice*>(instance);
    if (!device)
        return;
    if (message == kMIDIInData || message == kMIDIInMoreData) {
        const unsigned status = param1 & 0xFF;
        // Only control-change messages (status 0xB0 to 0xBF) are passed on; the low nibble is the
        // channel, data 1 the controller and data 2 the value.
        if (!device->owner || (status & 0xF0) != 0xB0)
            return;
        device->owner->HandleControlChange(device->number & 0xFF, static_cast<int>(status & 0x0F),
                                           static_cast<int>((param1 >> 8) & 0xFF),
                                           static_cast<int>((param1 >> 16) & 0xFF));
    } else if (message == kMIDIInError && device->owner) {
        device->owner->SendError(
            QString(Tr("MIDI System Error in %1 input procedure!")).arg(Q(device->name)).toStdString());
    }
}

void CVTXMIDIInterface::HandleControlChange(int device, int channel, int controller, int value)
{
    // Works on the snapshot that is current on entry; no table or no snapshot means the message is
    // dropped.
    const MIDIRouteSnapshotPtr routes = m_table ? m_table->Current() : MIDIRouteSnapshotPtr();
    if (!routes)
        return;
    if (!m_learning.load()) {
        for (const sMIDIRouteEntry& route : *routes) {
            const sMIDIRouteState& s = *route.state;
            if (s.enabled.load() != 1 || !route.targetAllowed)
                continue;
            const VTXLong routeDevice = s.inputDevice.load();
            const VTXLong routeChannel = s.receiveChannel.load();
            // A route device or channel of -1 matches any.
            if ((routeDevice != device && routeDevice != -1) || s.controllerNumber.load() != controller ||
                (routeChannel != channel && routeChannel != -1))
                continue;
            const double low = s.controlMin.load();
            const double high = s.controlMax.load();
            // Maps 0..127 into controlMin..controlMax, then divides by 127: with min 27 and max
            // 127, value 0 gives 27/127 ≈ 0.21 and value 127 gives 1.0.
            const double v = (value * (high - low) / 127.0 + low) / 127.0;
            NotifyNamedParameterChange(route.target, s.controlledParameter.load(), v);
        }
        return;
    }
    const int learnt = m_learnRoute.load();
    // In learn mode with no route chosen, the message is ignored.
    if (learnt == -1)
        return;
    for (const sMIDIRouteEntry& route : *routes) {
        if (route.number != learnt)
            continue;
        sMIDIRouteState& s = *route.state;
        // Each exchange stores the learnt value and notifies only when it differs, so repeated
        // identical messages send nothing.
        if (s.inputDevice.exchange(device) != device)
            NotifyNamedParameterChange(route.address, kRouteInputDevice, device);
        if (s.receiveChannel.exchange(channel) != channel)
            NotifyNamedParameterChange(route.address, kRouteReceiveChannel, channel);
        if (s.controllerNumber.exchange(controller) != controller)
            NotifyNamedParameterChange(route.address, kRouteControllerNumber, controller);
        return;
    }
}

}  // namespace Veltrix

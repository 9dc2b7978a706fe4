/*
 * Carries a module's traffic with its controller. The constructor numbers the module and registers
 * it. The send helpers wrap data in text or configuration messages. ProcessMessage turns each
 * received message into handler calls. Configuration messages are sorted by command and by whether
 * they hold a record, a text or nothing; the Set, Update, Request and Reset paths change or hand
 * on the configuration, answer from the engine side and end in a local ModuleUpdate broadcast.
 * Events go by type and ID to the virtual handlers, and their data is taken out only when the
 * event is of the expected data class. m_registered ties construction, renaming and Shutdown
 * together, so the controller is told about the module only while it is registered.
 */
#include "VTXModule.h"

#include <atomic>
#include <cstdio>

#include "VTXDictionary.h"
#include "VTXEventTypes.h"

namespace Veltrix {

namespace {

// Counts constructed modules for the whole process and is never decremented, so each module ID
// number is used once even after earlier modules are gone.
std::atomic<int> g_moduleCounter{0};

using TextEvent = CVTXDataEvent<std::string>;
using LongEvent = CVTXDataEvent<VTXLong>;
using PairEvent = CVTXDataEvent<std::pair<VTXLong, VTXLong>>;
using RecordEvent = CVTXDataEvent<CVTXSerializablePtr>;

// Calls `handler` with the event's data when the event is of the data kind the
// ID travels in; an event of another kind is skipped rather than misread.
template <class EventClass, class Handler>
void WithData(const CVTXEvent& event, Handler handler)
{
    // A null cast result means the event carries another data kind; the handler is then simply not
    // called.
    if (const auto* typed = dynamic_cast<const EventClass*>(&event))
        handler(typed->GetData());
}

}  // namespace

int CVTXModule::ModuleCounter() { return g_moduleCounter.load(); }

CVTXModule::CVTXModule(boost::shared_ptr<IVTXController> controller, const std::string& name,
                       const std::string& connectionName)
    : m_controller(std::move(controller)), m_name(name), m_connectionName(connectionName)
{
    // Pre-increment returns the new value, so the first module gets number 1.
    const int number = ++g_moduleCounter;
    // For example, the third module on a connection named "Main" gets the ID "Module: 3 Main".
    // That ID is sent as the sender of every message this module sends.
    m_moduleID = "Module: " + std::to_string(number) + " " + connectionName;
    m_eventTypes.push_back(EventType::GeneralEvent);
    // The entry is built only after GeneralEvent is in the list, so every module receives general
    // events.
    m_entry = boost::make_shared<sModuleEntry>(this, m_eventTypes);
    // Without a controller the module stays unregistered, and SetName and Shutdown then never
    // touch the null controller.
    if (m_controller) {
        m_controller->RegisterModule(m_entry);
        m_registered = true;
    }
}

// By the time this runs, derived members are already destroyed. If a derived destructor already
// called Shutdown, the m_registered guard makes this call do nothing.
CVTXModule::~CVTXModule() { Shutdown(); }

void CVTXModule::SetName(const std::string& name)
{
    // An unchanged name skips the controller's reindexing.
    if (name == m_name)
        return;
    m_name = name;
    // The controller finds modules by name through an index of its own.
    if (m_registered)
        m_controller->ModuleRenamed();
}

void CVTXModule::Shutdown()
{
    // Clearing the flag before unregistering makes a second call return at once, so the entry is
    // unregistered only once.
    if (!m_registered)
        return;
    m_registered = false;
    m_controller->UnregisterModuleEntry(m_entry);
}

// ------------------------------------------------------------------- sending

void CVTXModule::NotifyParameterChange(int index, double value) { NotifyNamedParameterChange(m_name, index, value); }

void CVTXModule::NotifyNamedParameterChange(const std::string& target, int index, double value)
{
    if (!m_controller)
        return;
    // The sender is this module's ID, and the connection is the module's own, not the target's.
    m_controller->SendParameterChange(sParameterChange(target, m_connectionName, m_moduleID, index, value));
}

void CVTXModule::SendApplicationEvent(const std::string& data, const std::string& eventID)
{
    // Error texts are echoed to stderr even when there is no controller to send them to.
    if (eventID == EventID::ErrorMEssage) {
        std::fwrite(data.data(), 1, data.size(), stderr);
        std::fflush(stderr);
    }
    if (!m_controller)
        return;
    auto event = boost::make_shared<TextEvent>(m_connectionName, m_moduleID, kWholeConfigAddress,
                                               EventType::ApplicationEvent, eventID);
    event->SetData(data);
    // The event is sent only to the GUI connection, with the data copied into the event.
    m_controller->SendMessage(event, std::vector<std::string>{kGUIConnection});
}

void CVTXModule::SendConfigMessage(const std::string& connectionID, const std::string& senderID,
                                   const std::string& address, int command, CVTXSerializablePtr record)
{
    if (!m_controller)
        return;
    // The record is shared with the message, not copied, and the key address is left empty.
    m_controller->SendMessage(
        boost::make_shared<CVTXConfigMessage>(connectionID, senderID, address, std::string(), command, record));
}

// Each answer carries this module's current record, with the module name as address and its ID as
// sender.
void CVTXModule::AnswerWith(int command) { SendConfigMessage(m_connectionName, m_moduleID, m_name, command, m_config); }

// ------------------------------------------------------- configuration handlers

int CVTXModule::LoadTextChecked(const std::string& text, bool defaultsFirst)
{
    // The scratch clone is a test record: the text is tried on it first, so a bad text leaves
    // m_config untouched.
    boost::shared_ptr<CVTXSerializableClass> scratch(m_config->Clone());
    // When Clone yields nothing, the check is skipped and the text goes straight into the live
    // record.
    if (scratch) {
        if (defaultsFirst)
            scratch->setDefaults();
        // A nonzero result from loading means the text was rejected. The error event goes out and
        // 1 tells the caller that nothing changed.
        if (scratch->getDictionary()->LoadFromString(text) != 0) {
            SendApplicationEvent("Configuration text not applied to " + m_name, EventID::ErrorMEssage);
            return 1;
        }
    }
    // For a Set, unnamed keys fall back to defaults. For an Update, the record is first reset to
    // unset and then loaded from the text.
    if (defaultsFirst)
        m_config->setDefaults();
    else
        m_config->resetToUnset();
    // The text has already loaded into an identical scratch record, so this load's result is not
    // checked.
    m_config->getDictionary()->LoadFromString(text);
    return 0;
}

int CVTXModule::OnSetConfigText(const std::string& text)
{
    // No record or an empty text is treated as done (0), not refused, so the ModuleUpdate still
    // goes out.
    if (!m_config || text.empty())
        return 0;
    if (LoadTextChecked(text, true) != 0)
        return 1;
    ApplyConfig(m_config);
    // Only the engine side answers, which keeps a GUI module from echoing the same configuration
    // back.
    if (IsEngineSide())
        AnswerWith(CmdSet);
    return 0;
}

int CVTXModule::OnSetConfig(CVTXSerializablePtr record)
{
    if (!m_config || !record)
        return 0;
    // The incoming record's values are copied into the module's own record; the sender's record is
    // not kept.
    m_config->copyFrom(record.get());
    ApplyConfig(m_config);
    if (IsEngineSide())
        AnswerWith(CmdSet);
    return 0;
}

int CVTXModule::OnUpdateConfigText(const std::string& text)
{
    if (!m_config || text.empty())
        return 0;
    if (LoadTextChecked(text, false) != 0)
        return 1;
    ApplyConfig(m_config);
    if (IsEngineSide())
        AnswerWith(CmdSet);
    return 0;
}

int CVTXModule::OnUpdateConfig(CVTXSerializablePtr record)
{
    if (!m_config)
        return 0;
    // A merge rather than a copy, and the engine answers with CmdUpdate instead of CmdSet.
    m_config->mergeFrom(record.get());
    ApplyConfig(m_config);
    if (IsEngineSide())
        AnswerWith(CmdUpdate);
    return 0;
}

// ------------------------------------------------------------------ receiving

void CVTXModule::ProcessMessage(IVTXMessagePtr message)
{
    if (!message)
        return;
    // Events are handled apart and never reach the configuration path or the ModuleUpdate
    // broadcast.
    if (const auto* event = dynamic_cast<const CVTXEvent*>(message.get())) {
        DispatchEvent(message, *event);
        return;
    }
    auto* config = dynamic_cast<CVTXConfigMessage*>(message.get());
    if (!config)
        return;

    const CVTXSerializablePtr record = config->GetConfig();
    // The text is read only when there is no record, so a record always wins over text and
    // GetConfigText is not made to serialise the record.
    const std::string text = record ? std::string() : config->GetConfigText();
    const bool hasRecord = static_cast<bool>(record);
    // A message holding both counts as a record. "nothing" holds only when there is neither a
    // record nor a non-empty text.
    const bool hasText = !hasRecord && !text.empty();
    const bool nothing = !hasRecord && !hasText;
    bool announce = true;
    int status = 0;

    // Only the results of Set and Update go into status. Request's handler result is ignored, and
    // a 3 from any handler still counts as success.
    switch (config->GetCommand()) {
    case CmdSet:
        if (hasRecord)
            status = OnSetConfig(record);
        else if (hasText)
            status = OnSetConfigText(text);
        break;
    case CmdQuery:
        // A Query with no content is answered with the current record and not announced. A Query
        // that carries content does nothing, but is still announced.
        if (nothing) {
            AnswerWith(CmdQuery);
            announce = false;
        }
        break;
    case CmdRequest:
        // Add handlers return 3 here. The engine still answers with CmdUpdate and its unchanged
        // record.
        if (hasRecord || hasText) {
            if (hasRecord)
                OnAddConfig(record);
            else
                OnAddConfigText(text);
            if (IsEngineSide())
                AnswerWith(CmdUpdate);
        }
        break;
    case CmdUpdate:
        if (hasRecord)
            status = OnUpdateConfig(record);
        else if (hasText)
            status = OnUpdateConfigText(text);
        break;
    case CmdDelete:
        // Delete suppresses the broadcast, since after OnDelete there may be no module left to
        // announce.
        if (nothing) {
            OnDelete();
            announce = false;
        }
        break;
    case CmdReset:
        // Reset needs an empty message and an existing record. It restores defaults, applies them,
        // and the engine side answers with a Set.
        if (nothing && m_config) {
            m_config->setDefaults();
            ApplyConfig(m_config);
            if (IsEngineSide())
                AnswerWith(CmdSet);
        }
        break;
    default:
        break;
    }
    // A refused text changed nothing, so there is nothing to announce.
    if (!announce || status == 1 || !m_controller)
        return;
    // Unknown commands and commands whose content matched no case also reach this point and
    // announce. The event carries the module name as text.
    auto update = boost::make_shared<TextEvent>(m_connectionName, m_moduleID, kBroadcastAddress,
                                                EventType::GeneralEvent, EventID::ModuleUpdate);
    update->SetData(m_name);
    // The local-only flag keeps the announcement inside this process.
    update->SetLocalOnly(true);
    m_controller->SendMessage(update);
}

void CVTXModule::DispatchEvent(const IVTXMessagePtr& message, const CVTXEvent& event)
{
    const std::string& type = event.GetEventType();
    const std::string& id = event.GetEventID();
    // Each adapter binds a handler of one data kind to WithData, so a mismatch between ID and data
    // kind just drops the event.
    auto text = [&](void (CVTXModule::*handler)(const std::string&)) {
        WithData<TextEvent>(event, [&](const std::string& d) { (this->*handler)(d); });
    };
    auto record = [&](void (CVTXModule::*handler)(CVTXSerializablePtr)) {
        WithData<RecordEvent>(event, [&](const CVTXSerializablePtr& d) { (this->*handler)(d); });
    };
    auto integer = [&](void (CVTXModule::*handler)(VTXLong)) {
        WithData<LongEvent>(event, [&](VTXLong d) { (this->*handler)(d); });
    };
    auto pair = [&](void (CVTXModule::*handler)(std::pair<VTXLong, VTXLong>)) {
        WithData<PairEvent>(event, [&](const std::pair<VTXLong, VTXLong>& d) { (this->*handler)(d); });
    };

    // Types and IDs not listed here are ignored without any report.
    if (type == EventType::GeneralEvent) {
        if (id == EventID::ModuleUpdate) text(&CVTXModule::OnModuleUpdate);
        else if (id == EventID::ModuleStoreParameters) OnModuleStoreParameters();
        else if (id == EventID::ApplicationLoginRequest) record(&CVTXModule::OnApplicationLoginRequest);
        else if (id == EventID::ApplicationLoginResponse) record(&CVTXModule::OnApplicationLoginResponse);
        else if (id == EventID::ApplicationAccountCreated) record(&CVTXModule::OnApplicationAccountCreated);
        else if (id == EventID::ApplicationAccountRemoved) record(&CVTXModule::OnApplicationAccountRemoved);
    } else if (type == EventType::PlugInHostEvent) {
        if (id == EventID::PlugInScanStart) OnPlugInScanStart();
        else if (id == EventID::PlugInScanCancel) OnPlugInScanCancel();
        else if (id == EventID::PlugInScanStarted) OnPlugInScanStarted();
        else if (id == EventID::PlugInScanFinished) OnPlugInScanFinished();
        else if (id == EventID::PlugInScanPathsStart) text(&CVTXModule::OnPlugInScanPathsStart);
        else if (id == EventID::PlugInFound) text(&CVTXModule::OnPlugInFound);
        else if (id == EventID::PlugInLoaded) text(&CVTXModule::OnPlugInLoaded);
        else if (id == EventID::PlugInPathAdd) text(&CVTXModule::OnPlugInPathAdd);
    } else if (type == EventType::AudioInterfaceEvent) {
        if (id == EventID::DriverReset) OnDriverReset();
        else if (id == EventID::DriverResync) integer(&CVTXModule::OnDriverResync);
        else if (id == EventID::DriverControlPanel) OnDriverControlPanel();
        else if (id == EventID::DriverPropsChanged) record(&CVTXModule::OnDriverPropsChanged);
        else if (id == EventID::DriverStop) OnDriverStop();
        else if (id == EventID::DriverStart) OnDriverStart();
        else if (id == EventID::DriverPause) OnDriverPause();
        else if (id == EventID::DriverInit) text(&CVTXModule::OnDriverInit);
        else if (id == EventID::DriverInitFail) text(&CVTXModule::OnDriverInitFail);
        else if (id == EventID::DriverCheckIfReady) text(&CVTXModule::OnDriverCheckIfReady);
        else if (id == EventID::DriverPrepareToExit) OnDriverPrepareToExit();
    } else if (type == EventType::MIDIInterfaceEvent) {
        if (id == EventID::MIDIStop) OnMIDIStop();
        else if (id == EventID::MIDIStart) OnMIDIStart();
    } else if (type == EventType::ProgramEvent) {
        if (id == EventID::ProgramSave) text(&CVTXModule::OnProgramSave);
        else if (id == EventID::ProgramOpen) text(&CVTXModule::OnProgramOpen);
    } else if (type == EventType::ProgramManagerEvent) {
        if (id == EventID::ProgramBankSave) text(&CVTXModule::OnProgramBankSave);
        else if (id == EventID::ProgramBankLoad) text(&CVTXModule::OnProgramBankLoad);
        else if (id == EventID::ProgramBankLoadProgram) integer(&CVTXModule::OnProgramBankLoadProgram);
    } else if (type == EventType::ChainEvent) {
        if (id == EventID::ChainBusRearranged) OnChainBusRearranged();
    } else if (type == EventType::NetworkingEvent) {
        if (id == EventID::NtwConnectedToServer) text(&CVTXModule::OnNtwConnectedToServer);
        else if (id == EventID::NtwDisconnected) text(&CVTXModule::OnNtwDisconnected);
        else if (id == EventID::NtwClientConnected) text(&CVTXModule::OnNtwClientConnected);
        else if (id == EventID::NtwClientDisconnected) text(&CVTXModule::OnNtwClientDisconnected);
    } else if (type == EventType::FxModuleEvent) {
        if (id == EventID::FxEditorAttach) pair(&CVTXModule::OnFxEditorAttach);
        else if (id == EventID::FxEditorAttached) pair(&CVTXModule::OnFxEditorAttached);
        else if (id == EventID::FxEditorClose) OnFxEditorClose();
        else if (id == EventID::FxEditorResized) pair(&CVTXModule::OnFxEditorResized);
        else if (id == EventID::FxConfigMessageSent) {
            // FxConfigMessageSent works only for an event that carries a whole message. A data
            // event with this ID is dropped.
            if (const auto* carrier = dynamic_cast<const CVTXMessageEvent*>(&event))
                OnFxConfigMessageSent(carrier->GetCarriedMessage());
        }
    } else if (type == EventType::ApplicationEvent) {
        if (id == EventID::InfoMessage) text(&CVTXModule::OnInfoMessage);
        else if (id == EventID::ErrorMEssage) text(&CVTXModule::OnErrorMessage);
        else if (id == EventID::ActionMessage) {
            // Sent by nothing; a text event is taken as the text with no record.
            WithData<TextEvent>(event, [&](const std::string& d) { OnActionMessage(d, CVTXSerializablePtr()); });
        }
    } else if (type == EventType::TrackingToolEvent) {
        if (id == EventID::OpenEAWindow) OnOpenEAWindow();
    }
    (void)message;
}

}  // namespace Veltrix

/*
 * Runs one node of the device network over a CVTXNetwork transport. It keeps a host component
 * whose parameter table holds the node's identification, connection state and destination server,
 * and it tracks connected peers in a registry plus a supervision list of alive counters. Init must
 * run first with the node's own type: it fills the table, hands the port to the transport and
 * installs the event callback, and StartNetwork then either starts a server or gives the transport
 * the stored destination address. Transport events go through OnTransportEvent into
 * OnConnectionState or OnMessage, and identification messages reach OnPeerConnected, which
 * registers peers. m_parameterMutex guards the host component, and m_registryMutex guards both the
 * registry and the supervision list.
 */
#include "VTDNetworkDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "VTDNullLog.h"
#include "VTXDictionary.h"
#include "VTXNetworkErrors.h"

namespace Veltrona {

namespace {

// One row of the fixed parameter table every node carries: the ID, display name and message type
// given to a new CVTDParameterCfg.
struct SNodeParameter {
    std::uint32_t id;
    const char* name;
    int messageType;
};
// EnsureParameters adds each row that is missing; SetDestination relies on the destination server
// being the third row, index 2.
const SNodeParameter kNodeParameters[] = {
    {kVTDIdentification, "Device identification", 9},
    {kVTDConnectionState, "Device connection state", 3},
    {kVTDDestinationServer, "Destination server information", 9},
};

// The lock and read-only flags and the value kind start at 0; callers set any value afterwards.
CVTDHostComponentCfg::ParameterPtr NewNodeParameter(const SNodeParameter& p)
{
    return CVTDHostComponentCfg::ParameterPtr(new CVTDParameterCfg(p.id, p.name, 0, 0, p.messageType, 0));
}

// A configuration record holding the card of a server node at `address`.
boost::shared_ptr<CVTDConfigurationCfg> DestinationValue(const std::string& address, VTXLong id)
{
    // The card is written as one plist line into the XML text of a configuration record, and
    // ReadDestination parses it back into a card.
    CVTDNetworkDeviceCfg card;
    card.ipAddress = address;
    card.id = id;
    boost::shared_ptr<CVTDConfigurationCfg> value(new CVTDConfigurationCfg());
    value->value = PlistLine(card);
    return value;
}

// Each character becomes one byte; no terminator is added.
std::vector<std::uint8_t> Bytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// Only these three peer types get an alive counter, so only they can be dropped by
// ExpireSilentPeers.
bool Supervised(std::int32_t type)
{
    return type == kVTDMainApplication || type == kVTDConfigurationApplication || type == kVTDDistributionPanel;
}

// Returns a format taking an address and a port for each listed peer type, or null for any other
// type, so OnPeerConnected logs nothing for it.
const char* ConnectedLine(std::int32_t type)
{
    switch (type) {
    case kVTDMainApplication:
        return "NetworkDevice: Main recording application connected (%s:%u)\n";
    case kVTDRemotePanel:
        return "NetworkDevice: Remote control panel connected (%s:%u)\n";
    case kVTDRecorder:
        return "NetworkDevice: Recorder connected (%s:%u)\n";
    case kVTDConfigurationApplication:
        return "NetworkDevice: Configuration application connected (%s:%u)\n";
    case kVTDDistributionPanel:
        return "NetworkDevice: Distribution panel connected (%s:%u)\n";
    default:
        return nullptr;
    }
}

}  // namespace

// Returns empty text when saving fails, so callers test for empty rather than use a partial line.
std::string PlistLine(CVTXSerializableClass& record)
{
    std::string text;
    if (record.getDictionary()->SaveToString(text) != 0)
        text.clear();
    return text;
}

CVTDNetworkDevice::CVTDNetworkDevice()
    : m_hostComponent(new CVTDHostComponentCfg()), m_network(std::make_unique<CVTXNetwork>())
{
}

// The transport is stopped before it is destroyed, so no worker thread can call back into a device
// that is being torn down.
CVTDNetworkDevice::~CVTDNetworkDevice()
{
    StopTransport();
    m_network.reset();
}

void CVTDNetworkDevice::StopTransport()
{
    // Once both sides have stopped, their worker threads have ended and no event arrives.
    m_network->SetEventCallback(VTXEventCallback());
    // Both sides are stopped unconditionally, whether or not this node started them.
    m_network->StopServer();
    m_network->StopClient();
}

// A printf-style line forwarded to NullLogV with its level unchanged.
void CVTDNetworkDevice::DeviceLog(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    NullLogV(level, format, arguments);
    va_end(arguments);
}

// A type of -1 is refused with 1 and changes nothing; any other type is accepted. The callback
// captures this, which is why StopTransport clears it before the device goes away.
int CVTDNetworkDevice::Init(IVTDMessageObserver* observer, std::int32_t ownType)
{
    if (ownType == -1)
        return 1;
    EnsureParameters();
    m_ownType.store(ownType);
    m_observer = observer;
    // Until a connection arrives, the connection state parameter reads false.
    SetConnectionStateParameter(false);
    // The transport receives m_port only here, so a port given to SetDestination reaches it only
    // if SetDestination runs before Init.
    m_network->SetPort(m_port);
    m_network->SetEventCallback([this](VTXTCPMessage* event) { OnTransportEvent(event); });
    return 0;
}

// Repeated calls add nothing: a parameter whose ID is already present is kept, and only missing
// rows are created.
void CVTDNetworkDevice::EnsureParameters()
{
    std::lock_guard<std::mutex> lock(m_parameterMutex);
    if (!m_hostComponent)
        return;
    for (const SNodeParameter& p : kNodeParameters) {
        if (m_hostComponent->FindParameter(p.id))
            continue;
        CVTDHostComponentCfg::ParameterPtr made = NewNodeParameter(p);
        // A new destination parameter starts with a default card's address and an unset ID, so
        // ReadDestination finds a configuration record to parse.
        if (p.id == kVTDDestinationServer)
            made->SetObjectValue(DestinationValue(CVTDNetworkDeviceCfg().ipAddress, Veltrix::kVTXUnsetLong));
        m_hostComponent->parameters.push_back(made);
    }
}

void CVTDNetworkDevice::SetConnectionStateParameter(bool connected)
{
    std::lock_guard<std::mutex> lock(m_parameterMutex);
    if (!m_hostComponent)
        return;
    // Does nothing if the parameter is absent, for example before Init has run EnsureParameters.
    if (CVTDHostComponentCfg::ParameterPtr state = m_hostComponent->FindParameter(kVTDConnectionState))
        state->SetBoolValue(connected);
}

void CVTDNetworkDevice::LoadConfiguration(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_parameterMutex);
    // Loads under the parameter lock, so no lookup that also takes the lock sees a half-loaded
    // table.
    if (m_hostComponent)
        m_hostComponent->getDictionary()->LoadFromFile(path);
}

void CVTDNetworkDevice::SetDestination(const std::string& address, int port)
{
    // -1 keeps the current port; other values are cut to 16 bits, so 70000 becomes 4464.
    if (port != -1)
        m_port = static_cast<std::uint16_t>(port);
    std::lock_guard<std::mutex> lock(m_parameterMutex);
    if (!m_hostComponent)
        return;
    CVTDHostComponentCfg::ParameterPtr destination = m_hostComponent->FindParameter(kVTDDestinationServer);
    // The parameter is recreated if missing, using the third table row's ID, name and message
    // type.
    if (!destination) {
        destination = NewNodeParameter(kNodeParameters[2]);
        m_hostComponent->parameters.push_back(destination);
    }
    // The card's ID is set to kVTDServerNode, and its address is the one given here.
    destination->SetObjectValue(DestinationValue(address, kVTDServerNode));
}

// Leaves card untouched on any failure: no component, no destination parameter, an object value
// that is not a configuration record, or text that does not parse.
void CVTDNetworkDevice::ReadDestination(CVTDNetworkDeviceCfg& card) const
{
    std::lock_guard<std::mutex> lock(m_parameterMutex);
    if (!m_hostComponent)
        return;
    CVTDHostComponentCfg::ParameterPtr destination = m_hostComponent->FindParameter(kVTDDestinationServer);
    if (!destination)
        return;
    const auto* value = dynamic_cast<const CVTDConfigurationCfg*>(destination->objectValue.get());
    if (!value)
        return;
    CVTDNetworkDeviceCfg read;
    // Parses into a fresh card first so a failed parse cannot half-fill the caller's card.
    if (read.getDictionary()->LoadFromString(value->value) == 0)
        card = read;
}

// A server node starts listening. The four client types read the destination card and pass its
// address to the transport, and any other type does nothing.
void CVTDNetworkDevice::StartNetwork()
{
    switch (m_ownType.load()) {
    case kVTDServerNode:
        m_network->StartServer();
        break;
    case kVTDMainApplication:
    case kVTDRemotePanel:
    case kVTDRecorder:
    case kVTDConfigurationApplication: {
        CVTDNetworkDeviceCfg card;
        ReadDestination(card);
        DeviceLog(10, "NetworkDevice: Connecting to server: %s:%u\n", card.ipAddress.c_str(), unsigned(m_port));
        m_network->SetAddress(card.ipAddress);
        break;
    }
    default:
        break;
    }
}

// Safe to call from several threads at once: only the caller whose compare-exchange wins stores
// the new time and logs.
void CVTDNetworkDevice::ReportUnreadable()
{
    const std::int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::int64_t last = m_lastUnreadableReport.load();
    // A peer that floods garbage costs one line a second, not one a frame.
    if (last != 0 && now - last < 1000)
        return;
    // If another thread changed the time after the load, the exchange fails and this call logs
    // nothing.
    if (m_lastUnreadableReport.compare_exchange_strong(last, now))
        WriteErrorLine("NetworkDevice: dropped a message that does not parse");
}

// Connection and disconnection events end in this switch; any other event with data is parsed and
// passed on.
void CVTDNetworkDevice::OnTransportEvent(VTXTCPMessage* event)
{
    if (!event)
        return;
    VTDConnectionInfo info;
    info.port = static_cast<std::uint32_t>(event->port);
    info.address = event->address;
    // Start value of the alive counter: a supervised peer is dropped after ten ExpireSilentPeers
    // calls without an alive message.
    info.aliveTicks = 10;
    switch (event->type) {
    case VTXTCPMessage::Connected:
        DeviceLog(10, "NetworkDevice: New device connection: %s:%u\n", info.address.c_str(), info.port);
        OnConnectionState(info, true);
        // Each new connection is asked at once to identify itself, with this connection's address
        // in both requests.
        SendIdentificationRequests(info);
        return;
    case VTXTCPMessage::Disconnected:
        DeviceLog(10, "NetworkDevice: Device disconnection: %s:%u\n", info.address.c_str(), info.port);
        OnConnectionState(info, false);
        return;
    default:
        break;
    }
    if (event->data.empty())
        return;
    auto message = std::make_shared<VTDMessage>();
    // A text that does not parse leaves a default message with no address words, which the test
    // below detects.
    message->Deserialize(event->data.data(), event->data.size());
    // Error and stop records carry plain texts; only a frame that does not parse is worth a line.
    if (event->type == VTXTCPMessage::Message && message->GetAddressSize() == 0)
        ReportUnreadable();
    // Passed on even when unparsed, so the observer sees every frame; OnMessage then drops it for
    // having fewer than two address words.
    OnMessage(info, message);
}

// Sends straight to this connection rather than through Send, because a server registers a peer
// only once it has identified itself.
void CVTDNetworkDevice::SendIdentificationRequests(const VTDConnectionInfo& info)
{
    auto send = [&](const VTDMessage& message) {
        const std::vector<std::uint8_t> wire = message.GetWireBytes();
        if (wire.empty())
            return;
        VTXTCPMessage record;
        record.data.assign(wire.begin(), wire.end());
        record.targetAddress = info.address;
        record.targetPort = static_cast<std::int32_t>(info.port);
        m_network->Send(std::move(record));
    };
    CVTDNetworkDeviceCfg card;
    card.ipAddress = info.address;
    const std::string line = PlistLine(card);
    // The identification request is skipped if the card cannot be written as plist, but the
    // address request is sent regardless.
    if (!line.empty())
        send(VTDMessage({kVTDIdentification}, kVTDRequest, kVTDPlist, Bytes(line)));
    send(VTDMessage({kVTDAddressRequest}, kVTDRequest, kVTDText, Bytes(info.address)));
}

int CVTDNetworkDevice::OnConnectionState(VTDConnectionInfo info, bool connected)
{
    const bool server = m_ownType.load() == kVTDServerNode;
    // A server registers nothing on connect and waits for the peer to identify. A client treats
    // its connection as the server and registers it at once.
    if (connected) {
        if (server)
            return 0;
        OnPeerConnected(kVTDServerNode, info);
        SetConnectionStateParameter(true);
        return 0;
    }
    // On disconnect, the first registry entry with this address and port is removed, along with
    // every supervision entry that matches.
    bool removed = false;
    std::int32_t removedType = 0;
    bool mainLeft = false;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        auto it = std::find_if(m_registry.begin(), m_registry.end(), [&](const VTDPeerEntry& e) {
            return e.address == info.address && e.port == info.port;
        });
        if (it != m_registry.end()) {
            removed = true;
            removedType = it->type;
            m_registry.erase(it);
        }
        // A peer that has gone is no longer supervised either.
        m_supervision.erase(std::remove_if(m_supervision.begin(), m_supervision.end(),
                                           [&](const VTDAliveEntry& e) {
                                               return e.address == info.address && e.port == info.port;
                                           }),
                            m_supervision.end());
        mainLeft = std::none_of(m_registry.begin(), m_registry.end(),
                                [](const VTDPeerEntry& e) { return e.type == kVTDMainApplication; });
    }
    // State 0 is reported only when an entry was removed and no main application remains, with the
    // type of the entry that was removed.
    if (removed && mainLeft)
        OnPeerStateChanged(removedType, 0);
    if (!server)
        SetConnectionStateParameter(false);
    return 0;
}

// Repeated connections are not added twice: a registry entry matches on type, address and port,
// and a supervision entry on address and port.
void CVTDNetworkDevice::OnPeerConnected(std::int32_t type, VTDConnectionInfo info)
{
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        const bool known = std::any_of(m_registry.begin(), m_registry.end(), [&](const VTDPeerEntry& e) {
            return e.type == type && e.address == info.address && e.port == info.port;
        });
        if (!known)
            m_registry.push_back({type, info.port, info.address, info.aliveTicks});
        // One supervision entry per connection, however often the peer identifies.
        if (Supervised(type)) {
            const bool watched = std::any_of(m_supervision.begin(), m_supervision.end(), [&](const VTDAliveEntry& e) {
                return e.address == info.address && e.port == info.port;
            });
            if (!watched)
                m_supervision.push_back({info.port, info.address, info.aliveTicks, info.aliveTicks});
        }
    }
    // The state change is reported on every call, even for a peer that was already registered.
    OnPeerStateChanged(type, 1);
    if (const char* line = ConnectedLine(type))
        DeviceLog(10, line, info.address.c_str(), info.port);
}

void CVTDNetworkDevice::OnMessage(VTDConnectionInfo info, std::shared_ptr<VTDMessage> message)
{
    // The observer sees every message, including unparsed ones, before any filtering.
    if (m_observer)
        m_observer->Notify(message);
    if (!message)
        return;
    std::vector<std::uint32_t> address = message->GetAddress();
    if (address.size() < 2)
        return;
    // A three-word address drops its first word, so {x, type, id} is handled like {type, id}.
    if (address.size() == 3)
        address.erase(address.begin());
    // Only messages addressed to this node's own type go further; the rest stop here.
    if (static_cast<std::int32_t>(address[0]) != m_ownType.load())
        return;
    const std::uint32_t id = address[1];
    switch (message->GetCommand()) {
    case kVTDRequest: {
        DeviceLog(0, "NetworkDevice: Get value of par: %u\n", id);
        std::vector<float> value;
        std::vector<std::uint8_t> payload;
        // GetDspParameter returns false on success; on failure the answer is sent with an empty
        // payload.
        if (!GetDspParameter(id, value) && !value.empty()) {
            payload.resize(sizeof(float));
            std::memcpy(payload.data(), &value.front(), sizeof(float));
        }
        // Answers always go to the configuration application.
        SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{kVTDConfigurationApplication, id},
                                                   kVTDValue, message->GetValueType(), std::move(payload)));
        return;
    }
    case kVTDValue:
        // The result is ignored, so an out-of-range ID or a short payload changes nothing and
        // sends no answer.
        SetDspParameter(id, message->GetPayload());
        return;
    case kVTDIdentify:
        OnIdentification(info, id, message->GetPayload());
        return;
    case kVTDAliveCommand:
        if (id != kVTDAlive)
            return;
        // A server resets the sending connection's counters to the start value. Any other node
        // answers the server with an alive message of four zero bytes.
        if (m_ownType.load() == kVTDServerNode) {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            for (VTDAliveEntry& e : m_supervision)
                if (e.address == info.address && e.port == info.port)
                    e.counter = info.aliveTicks;
        } else {
            SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{kVTDServerNode, kVTDAlive},
                                                       kVTDAliveCommand, kVTDNone,
                                                       std::vector<std::uint8_t>(4, 0)));
        }
        return;
    default:
        return;
    }
}

// Accepts two forms: a plist card whose ID is the type and whose address is the claim, or five
// bytes, the type and then four octets, so {3, 192, 168, 0, 7} gives type 3 and 192.168.0.7.
// Returns false when the form is wrong or a server rejects the claim.
bool CVTDNetworkDevice::OnIdentification(VTDConnectionInfo info, std::uint32_t id,
                                         const std::vector<std::uint8_t>& payload)
{
    std::int32_t type = 0;
    std::string claimed;
    if (id == kVTDIdentification) {
        DeviceLog(10, "NetworkDevice: device identification\n");
        if (payload.empty())
            return false;
        CVTDNetworkDeviceCfg card;
        if (card.getDictionary()->LoadFromString(std::string(payload.begin(), payload.end())) != 0)
            return false;
        type = static_cast<std::int32_t>(card.id);
        claimed = card.ipAddress;
    } else if (id == kVTDAddressRequest) {
        DeviceLog(10, "NetworkDevice: device identification\n");
        if (payload.size() != 5)
            return false;
        type = payload[0];
        char text[32];
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", payload[1], payload[2], payload[3], payload[4]);
        claimed = text;
    } else {
        return false;
    }
    if (m_ownType.load() == kVTDServerNode) {
        // A server registers the connection itself, never an address the peer
        // names: a peer cannot take over another's traffic, nor claim a type
        // that does not exist, nor change its identity on the same connection.
        if (type < kVTDMainApplication || type > kVTDDistributionPanel)
            return false;
        {
            std::lock_guard<std::mutex> lock(m_registryMutex);
            for (const VTDPeerEntry& e : m_registry)
                if (e.address == info.address && e.port == info.port && e.type != type)
                    return false;
        }
    } else {
        // A client registers the address the peer claims instead of the connection's own.
        info.address = claimed;
    }
    info.aliveTicks = 10;
    OnPeerConnected(type, info);
    return true;
}

// Returns true when nothing is applied: an ID at or past kDspParameterLimit, or a payload shorter
// than a float. Only the first four bytes are read, in host byte order, and false is returned even
// with no target set.
bool CVTDNetworkDevice::SetDspParameter(std::uint32_t parameter, const std::vector<std::uint8_t>& payload)
{
    if (parameter >= kDspParameterLimit || payload.size() < sizeof(float))
        return true;
    float value = 0.0f;
    std::memcpy(&value, payload.data(), sizeof(float));
    DeviceLog(0, "NetworkDevice: Set DSP par: %u val: %f\n", parameter, double(value));
    if (m_dspTarget)
        m_dspTarget->SetParameter(parameter, value, 1);
    return false;
}

// Same convention as SetDspParameter: false means out now holds exactly one value.
bool CVTDNetworkDevice::GetDspParameter(std::uint32_t parameter, std::vector<float>& out)
{
    // Without a target there is no value to give.
    if (parameter >= kDspParameterLimit || !m_dspTarget)
        return true;
    out.assign(1, m_dspTarget->GetParameter(parameter));
    return false;
}

// Sends to every registered peer whose type equals the first address word, or, when peer is given,
// only to the first entry that also matches its address and port. Returns 1 when the message has
// no address, no target is found or the message cannot be written, and 0 otherwise.
int CVTDNetworkDevice::Send(const std::shared_ptr<VTDMessage>& message, const VTDConnectionInfo* peer)
{
    if (!message || message->GetAddressSize() == 0) {
        DeviceLog(40, "NetworkDevice: Not valid message address\n");
        return 1;
    }
    const std::int32_t type = static_cast<std::int32_t>(message->GetAddress().front());
    std::vector<VTDPeerEntry> targets;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        for (const VTDPeerEntry& e : m_registry) {
            if (e.type != type)
                continue;
            if (peer && (e.address != peer->address || e.port != peer->port))
                continue;
            targets.push_back(e);
            if (peer)
                break;
        }
    }
    if (targets.empty()) {
        if (peer)
            DeviceLog(40, "NetworkDevice: Destination device at addr %s:%u is not connected\n", peer->address.c_str(),
                      peer->port);
        return 1;
    }
    // Written once, and the same bytes go to every target.
    const std::vector<std::uint8_t> wire = message->GetWireBytes();
    if (wire.empty()) {
        DeviceLog(40, "NetworkDevice: Message could not be sent\n");
        return 1;
    }
    for (const VTDPeerEntry& e : targets) {
        VTXTCPMessage record;
        record.data.assign(wire.begin(), wire.end());
        record.targetAddress = e.address;
        record.targetPort = static_cast<std::int32_t>(e.port);
        m_network->Send(std::move(record));
    }
    return 0;
}

int CVTDNetworkDevice::SendToAddress(std::shared_ptr<VTDMessage> message) { return Send(message, nullptr); }

// Returns true on failure, the reverse of Send's return value.
bool CVTDNetworkDevice::SendToPeer(std::shared_ptr<VTDMessage> message, VTDConnectionInfo peer)
{
    return Send(message, &peer) != 0;
}

// Each call is one tick: every supervised counter drops by one, and any that reaches zero is
// removed and its connection closed.
void CVTDNetworkDevice::ExpireSilentPeers()
{
    std::vector<VTDAliveEntry> expired;
    {
        std::lock_guard<std::mutex> lock(m_registryMutex);
        for (auto it = m_supervision.begin(); it != m_supervision.end();) {
            if (--it->counter <= 0) {
                expired.push_back(*it);
                it = m_supervision.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const VTDAliveEntry& e : expired) {
        DeviceLog(10, "NetworkDevice: disconnecting: %s:%u\n", e.address.c_str(), e.port);
        // Runs after the lock is released, so the transport call never holds m_registryMutex.
        m_network->DisconnectClient(static_cast<int>(e.port), e.address, 0);
    }
}

// Returns a copy taken under the lock, so callers can walk it while the device keeps changing the
// lists.
std::vector<VTDPeerEntry> CVTDNetworkDevice::GetPeers() const
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    return m_registry;
}

std::vector<VTDAliveEntry> CVTDNetworkDevice::GetSupervision() const
{
    std::lock_guard<std::mutex> lock(m_registryMutex);
    return m_supervision;
}

}  // namespace Veltrona

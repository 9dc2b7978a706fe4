/*
 * Implements the main program's network node and the process-wide facade over it. Incoming
 * messages with a two-part address go to one registered callback; an identification message sets
 * the node's address and is answered with this node's card; connection changes reach the same
 * callback as a local id. Outgoing values are encoded little-endian, and most are addressed to the
 * unit through the server node and the recorder. CVTDHWLib keeps no device of its own: a single
 * global pointer guarded by g_deviceMutex is the device, and devices deleted in the background are
 * tracked as futures until WaitForStoppedDevices collects them.
 */
#include "VTDAppDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <system_error>
#include <type_traits>

namespace Veltrona {

namespace {

// Copies the value's bits into an unsigned integer of the same size and emits the lowest byte
// first, so the wire order does not depend on the host; e.g. int32 0x01020304 gives bytes 04 03 02
// 01, and a double goes out as its raw 8-byte bit pattern.
template <class T>
std::vector<std::uint8_t> LittleEndian(T value)
{
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    static_assert(sizeof(T) == sizeof(Bits), "a 4- or 8-byte value");
    Bits bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::vector<std::uint8_t> out(sizeof bits);
    for (std::size_t i = 0; i < sizeof bits; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return out;
}

// Inclusive range check for the id-taking senders: 10003 through 20045 pass, so kVTDUtcTime
// (20066) and kVTDJackReady (20067) can only be sent through their own dedicated senders.
bool Sendable(std::uint32_t id)
{
    return id >= CVTDAppDevice::kFirstSendableId && id <= CVTDAppDevice::kLastSendableId;
}

// The process's one application device; every read, swap and forwarded call holds g_deviceMutex.
std::mutex g_deviceMutex;
CVTDAppDevice* g_device = nullptr;

// Futures of background deletions, still running or finished but not yet collected.
std::mutex g_stoppingMutex;
std::vector<std::future<void>> g_stopping;

}  // namespace

// ---- CVTDAppDevice ----

CVTDAppDevice::~CVTDAppDevice()
{
    // The worker must not reach this device's overrides while it is being taken apart.
    StopTransport();
}

// Resolves the running binary through the /proc/self/exe link; on error or an empty link it
// returns an empty string, which Start treats as no file.
std::string CVTDAppDevice::ConfigurationFile()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty())
        return std::string();
    return (self.parent_path() / "configuration.devcfg").string();
}

// Init runs first and its result is what Start returns; the file load and network start report
// nothing back, and the file is always read before the network starts.
int CVTDAppDevice::Start()
{
    const int result = Init(nullptr, kVTDMainApplication);
    const std::string file = ConfigurationFile();
    // A missing or unreadable file changes nothing.
    std::error_code ec;
    if (!file.empty() && std::filesystem::is_regular_file(file, ec))
        LoadConfiguration(file);
    StartNetwork();
    return result;
}

void CVTDAppDevice::SetMessageCallback(VTDMessageCallback callback)
{
    std::lock_guard<std::mutex> lock(m_callbackMutex);
    m_callback = std::move(callback);
}

// Copies the callback under the lock and calls it outside, so a callback that calls
// SetMessageCallback does not deadlock on the non-recursive mutex; a replacement applies only to
// later deliveries.
void CVTDAppDevice::Deliver(std::uint32_t id, std::vector<std::uint8_t> payload)
{
    VTDMessageCallback callback;
    {
        std::lock_guard<std::mutex> lock(m_callbackMutex);
        callback = m_callback;
    }
    if (callback)
        callback(id, std::move(payload));
}

// A two-part address carries the message id in its second part; a one-part Identification address
// carries the server's card; anything else is dropped.
void CVTDAppDevice::OnMessage(VTDConnectionInfo, std::shared_ptr<VTDMessage> message)
{
    if (!message)
        return;
    const std::vector<std::uint32_t>& address = message->GetAddress();
    if (address.size() == 2) {
        // The link state is a local event; the wire cannot claim it.
        if (address[1] == kVTDConnectionState)
            return;
        Deliver(address[1], message->GetPayload());
        return;
    }
    if (address.size() == 1 && address[0] == kVTDIdentification) {
        CVTDNetworkDeviceCfg card;
        const std::vector<std::uint8_t> payload = message->GetPayload();
        CVTDNetworkDeviceCfg read;
        if (read.getDictionary()->LoadFromString(std::string(payload.begin(), payload.end())) == 0)
            card = read;
        GetNetwork().SetNodeAddress(card.ipAddress);
        SendIdentification();
    }
}

// Answers with this node's own type and current node address, written as one plist line.
void CVTDAppDevice::SendIdentification()
{
    CVTDNetworkDeviceCfg card;
    card.id = GetOwnType();
    card.ipAddress = GetNetwork().GetNodeAddress();
    const std::string line = PlistLine(card);
    SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{kVTDServerNode, kVTDIdentification},
                                               kVTDIdentify, kVTDPlist,
                                               std::vector<std::uint8_t>(line.begin(), line.end())));
}

// The base class handles the change first; the callback then sees id kVTDConnectionState with a
// one-byte payload, 1 for connected and 0 for not.
int CVTDAppDevice::OnConnectionState(VTDConnectionInfo info, bool connected)
{
    const int result = CVTDNetworkDevice::OnConnectionState(info, connected);
    Deliver(kVTDConnectionState, std::vector<std::uint8_t>(1, connected ? 1 : 0));
    return result;
}

// Unit messages go to the server node and the recorder, with the message id as the third address
// part.
void CVTDAppDevice::SendToUnit(std::uint32_t id, std::uint8_t command, std::uint8_t valueType,
                               std::vector<std::uint8_t> payload)
{
    SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{kVTDServerNode, kVTDRecorder, id}, command,
                                               valueType, std::move(payload)));
}

// Alive carries an int zero, i.e. four zero bytes.
void CVTDAppDevice::SendAlive()
{
    SendToAddress(std::make_shared<VTDMessage>(std::vector<std::uint32_t>{kVTDServerNode, kVTDAlive},
                                               kVTDAliveCommand, kVTDInt, LittleEndian<std::int32_t>(0)));
}

void CVTDAppDevice::SendJackReady(std::int32_t value)
{
    SendToUnit(kVTDJackReady, kVTDValue, kVTDInt, LittleEndian(value));
}

void CVTDAppDevice::SendLocalTime(const std::string& text)
{
    SendToUnit(kVTDLocalTime, kVTDValue, kVTDText, std::vector<std::uint8_t>(text.begin(), text.end()));
}

void CVTDAppDevice::SendUtcTime(const std::string& text)
{
    SendToUnit(kVTDUtcTime, kVTDValue, kVTDText, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Requests carry an empty payload; the value type tells which kind is asked for, and ids outside
// the sendable range are dropped without notice.
void CVTDAppDevice::RequestDoubleValue(std::uint32_t id)
{
    if (Sendable(id))
        SendToUnit(id, kVTDRequest, kVTDDouble, {});
}

void CVTDAppDevice::RequestIntValue(std::uint32_t id)
{
    if (Sendable(id))
        SendToUnit(id, kVTDRequest, kVTDInt, {});
}

void CVTDAppDevice::SendDoubleValue(std::uint32_t id, double value)
{
    if (Sendable(id))
        SendToUnit(id, kVTDValue, kVTDDouble, LittleEndian(value));
}

void CVTDAppDevice::SendIntValue(std::uint32_t id, std::int32_t value)
{
    if (Sendable(id))
        SendToUnit(id, kVTDValue, kVTDInt, LittleEndian(value));
}

void CVTDAppDevice::SendPlaybackTime(std::int32_t seconds)
{
    SendToUnit(kVTDPlaybackTime, kVTDValue, kVTDInt, LittleEndian(seconds));
}

void CVTDAppDevice::SendRecordTime(std::int32_t seconds)
{
    SendToUnit(kVTDRecordTime, kVTDValue, kVTDInt, LittleEndian(seconds));
}

// Packs both states into one int as record + 16 * playback; e.g. record 2, playback 1 gives 18.
// The two stay separable only while recordState lies in 0..15.
void CVTDAppDevice::SendTransportState(std::int32_t recordState, std::int32_t playbackState)
{
    SendToUnit(kVTDTransportState, kVTDValue, kVTDInt, LittleEndian<std::int32_t>(recordState + 16 * playbackState));
}

// ---- CVTDHWLib ----

CVTDHWLib::CVTDHWLib() = default;

// The new device is installed before the old one is deleted, and the deletion runs outside the
// lock so the old device's teardown does not hold g_deviceMutex. Every facade made here acts on
// the same global device.
CVTDHWLib* CVTDHWLib::Create()
{
    CVTDAppDevice* made = new CVTDAppDevice();
    CVTDAppDevice* earlier = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_deviceMutex);
        earlier = g_device;
        g_device = made;
    }
    // Two application devices would both hold a link to the unit.
    delete earlier;
    return new CVTDHWLib();
}

// The device leaves the global first, so forwarders stop reaching it before its teardown starts.
void CVTDHWLib::DeleteDevice(bool inBackground)
{
    CVTDAppDevice* device = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_deviceMutex);
        device = g_device;
        g_device = nullptr;
    }
    if (!device)
        return;
    if (!inBackground) {
        delete device;
        return;
    }
    // Clearing the callback first keeps the background teardown from delivering anything to the
    // caller.
    device->SetMessageCallback(VTDMessageCallback());
    std::lock_guard<std::mutex> lock(g_stoppingMutex);
    // Finished futures are pruned so the list does not grow with each background deletion; the new
    // future must be kept because destroying a std::async future blocks until its task ends.
    g_stopping.erase(std::remove_if(g_stopping.begin(), g_stopping.end(),
                                    [](const std::future<void>& f) {
                                        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                                    }),
                     g_stopping.end());
    g_stopping.push_back(std::async(std::launch::async, [device] { delete device; }));
}

// Swaps the list out under the lock and waits without it, so DeleteDevice may add entries
// meanwhile; those are not waited for by this call.
void CVTDHWLib::WaitForStoppedDevices()
{
    std::vector<std::future<void>> stopping;
    {
        std::lock_guard<std::mutex> lock(g_stoppingMutex);
        stopping.swap(g_stopping);
    }
    for (auto& f : stopping)
        f.wait();
}

// Another thread may delete the device once the lock is released, so the pointer must not be held
// across Create or DeleteDevice.
CVTDAppDevice* CVTDHWLib::Device()
{
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    return g_device;
}

// Forwarders: without a device (never the page's case) they do nothing.
#define KALX_FORWARD(call)                               \
    std::lock_guard<std::mutex> lock(g_deviceMutex);     \
    if (g_device)                                        \
        g_device->call

// Each forwarder holds g_deviceMutex for the whole call, so the device cannot be deleted mid-call;
// a device method that called back into CVTDHWLib from inside would deadlock.
void CVTDHWLib::SetMessageCallback(VTDMessageCallback callback) { KALX_FORWARD(SetMessageCallback(std::move(callback))); }
void CVTDHWLib::SetDestination(const std::string& address, int port) { KALX_FORWARD(SetDestination(address, port)); }
void CVTDHWLib::SendAlive() { KALX_FORWARD(SendAlive()); }
void CVTDHWLib::SendJackReady(std::int32_t value) { KALX_FORWARD(SendJackReady(value)); }
void CVTDHWLib::SendLocalTime(const std::string& text) { KALX_FORWARD(SendLocalTime(text)); }
void CVTDHWLib::SendUtcTime(const std::string& text) { KALX_FORWARD(SendUtcTime(text)); }
void CVTDHWLib::RequestDoubleValue(std::uint32_t id) { KALX_FORWARD(RequestDoubleValue(id)); }
void CVTDHWLib::RequestIntValue(std::uint32_t id) { KALX_FORWARD(RequestIntValue(id)); }
void CVTDHWLib::SendDoubleValue(std::uint32_t id, double value) { KALX_FORWARD(SendDoubleValue(id, value)); }
void CVTDHWLib::SendIntValue(std::uint32_t id, std::int32_t value) { KALX_FORWARD(SendIntValue(id, value)); }
void CVTDHWLib::SendPlaybackTime(std::int32_t seconds) { KALX_FORWARD(SendPlaybackTime(seconds)); }
void CVTDHWLib::SendRecordTime(std::int32_t seconds) { KALX_FORWARD(SendRecordTime(seconds)); }
void CVTDHWLib::SendTransportState(std::int32_t recordState, std::int32_t playbackState)
{
    KALX_FORWARD(SendTransportState(recordState, playbackState));
}

// Returns 1 when there is no device, otherwise the device's own Start result.
int CVTDHWLib::Start()
{
    std::lock_guard<std::mutex> lock(g_deviceMutex);
    return g_device ? g_device->Start() : 1;
}

#undef KALX_FORWARD

}  // namespace Veltrona

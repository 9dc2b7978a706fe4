#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "VTDDeviceRecords.h"
#include "VTDMessage.h"
#include "VTXNetwork.h"

namespace Veltrona {

// Peer types: the first address word of every message names the type of node
// that the sender hands the message to.
enum EVTDPeerType : std::int32_t {
    kVTDMainApplication = 1,
    kVTDServerNode = 2,
    kVTDRemotePanel = 3,
    kVTDRecorder = 4,
    kVTDConfigurationApplication = 5,
    kVTDDistributionPanel = 6,
};

// Ids of the node protocol.
enum EVTDNodeId : std::uint32_t {
    kVTDIdentification = 10000,
    kVTDConnectionState = 10001,
    kVTDDestinationServer = 10002,
    kVTDAddressRequest = 10006,
    kVTDAlive = 10007,
};

// Commands and value types of a message.
enum EVTDCommand : std::uint8_t {
    kVTDRequest = 1,
    kVTDValue = 2,
    kVTDIdentify = 3,
    kVTDAliveCommand = 14,
};
enum EVTDValueType : std::uint8_t {
    kVTDNone = 0,
    kVTDDouble = 2,
    kVTDInt = 6,
    kVTDText = 8,
    kVTDPlist = 9,
};

// Where a message or a connection comes from, as the transport reports it.
struct VTDConnectionInfo {
    std::uint32_t port = 0;
    std::string address;
    std::int32_t aliveTicks = 10;
};

// One connected, identified peer.
struct VTDPeerEntry {
    std::int32_t type = 0;
    std::uint32_t port = 0;
    std::string address;
    std::int32_t aliveTicks = 0;
};

// One supervised peer: `counter` counts down to its removal and is reloaded
// from `aliveTicks` by each alive message.
struct VTDAliveEntry {
    std::uint32_t port = 0;
    std::string address;
    std::int32_t aliveTicks = 0;
    std::int32_t counter = 0;
};

// Parameters of a node's signal processing, reached by parameter requests and values.
class IVTDDspParameterTarget {
public:
    virtual ~IVTDDspParameterTarget() = default;
    virtual void SetParameter(std::uint32_t parameter, float value, int flag) = 0;
    virtual float GetParameter(std::uint32_t parameter) = 0;
};

// Sees every incoming message before the dispatch.
class IVTDMessageObserver {
public:
    virtual ~IVTDMessageObserver() = default;
    virtual void Notify(std::shared_ptr<VTDMessage> message) = 0;
};

class IVTDDevice {
public:
    virtual int Init(IVTDMessageObserver* observer, std::int32_t ownType) = 0;
    virtual void OnMessage(VTDConnectionInfo info, std::shared_ptr<VTDMessage> message) = 0;
    virtual int ReceiveBytes(std::vector<std::uint8_t> bytes) = 0;
    virtual int SendToAddress(std::shared_ptr<VTDMessage> message) = 0;
    virtual void LoadConfiguration(const std::string& path) = 0;
    virtual std::int32_t GetOwnType() const = 0;
    virtual void EnsureParameters() = 0;

protected:
    ~IVTDDevice() = default;
};

// One node of the device network: its transport, its parameters, the peers
// it knows and the node protocol (identification, parameter requests, alive).
// The transport reports to the device that owns it, so several devices can
// live in one process.
class CVTDNetworkDevice : public IVTDDevice {
public:
    // Parameters at or above this number are refused.
    static constexpr std::uint32_t kDspParameterLimit = 969;
    static constexpr std::uint16_t kDefaultPort = 5379;

    CVTDNetworkDevice();
    virtual ~CVTDNetworkDevice();
    CVTDNetworkDevice(const CVTDNetworkDevice&) = delete;
    CVTDNetworkDevice& operator=(const CVTDNetworkDevice&) = delete;

    int Init(IVTDMessageObserver* observer, std::int32_t ownType) override;
    void OnMessage(VTDConnectionInfo info, std::shared_ptr<VTDMessage> message) override;
    int ReceiveBytes(std::vector<std::uint8_t>) override { return 0; }
    int SendToAddress(std::shared_ptr<VTDMessage> message) override;
    void LoadConfiguration(const std::string& path) override;
    std::int32_t GetOwnType() const override { return m_ownType.load(); }
    void EnsureParameters() override;

    virtual bool SendToPeer(std::shared_ptr<VTDMessage> message, VTDConnectionInfo peer);
    virtual void OnPeerStateChanged(std::int32_t, int) {}
    virtual bool SetDspParameter(std::uint32_t parameter, const std::vector<std::uint8_t>& payload);
    virtual bool OnIdentification(VTDConnectionInfo info, std::uint32_t id, const std::vector<std::uint8_t>& payload);
    virtual bool GetDspParameter(std::uint32_t parameter, std::vector<float>& out);
    virtual void OnPeerConnected(std::int32_t type, VTDConnectionInfo info);
    virtual void SendIdentification() {}
    virtual int OnConnectionState(VTDConnectionInfo info, bool connected);

    void StartNetwork();
    // -1 keeps the port.
    void SetDestination(const std::string& address, int port);
    void SendIdentificationRequests(const VTDConnectionInfo& info);
    // One supervision tick of the server role.
    void ExpireSilentPeers();

    void SetDspParameterTarget(IVTDDspParameterTarget* target) { m_dspTarget = target; }
    CVTXNetwork& GetNetwork() { return *m_network; }
    boost::shared_ptr<CVTDHostComponentCfg> GetHostComponent() const { return m_hostComponent; }
    std::uint16_t GetPort() const { return m_port; }
    std::vector<VTDPeerEntry> GetPeers() const;
    std::vector<VTDAliveEntry> GetSupervision() const;

protected:
    // Lets no transport event reach the device any more; a derived device
    // calls it first in its destructor, before its own members go.
    void StopTransport();
    void DeviceLog(int level, const char* format, ...);
    // The node's address record named by a configuration parameter, or the default one.
    void ReadDestination(CVTDNetworkDeviceCfg& card) const;
    void SetConnectionStateParameter(bool connected);

private:
    void OnTransportEvent(VTXTCPMessage* event);
    int Send(const std::shared_ptr<VTDMessage>& message, const VTDConnectionInfo* peer);
    void ReportUnreadable();

    IVTDDspParameterTarget* m_dspTarget = nullptr;
    boost::shared_ptr<CVTDHostComponentCfg> m_hostComponent;
    std::atomic<std::int32_t> m_ownType{0};
    std::unique_ptr<CVTXNetwork> m_network;
    IVTDMessageObserver* m_observer = nullptr;
    std::uint16_t m_port = kDefaultPort;
    // The parameters are changed from the owner's thread and from the worker.
    mutable std::mutex m_parameterMutex;
    mutable std::mutex m_registryMutex;
    std::vector<VTDPeerEntry> m_registry;
    std::vector<VTDAliveEntry> m_supervision;
    std::atomic<std::int64_t> m_lastUnreadableReport{0};
};

// The one-line plist text of a record; empty when it cannot be written.
std::string PlistLine(CVTXSerializableClass& record);

}  // namespace Veltrona

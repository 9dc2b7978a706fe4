#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "VTDNetworkDevice.h"

namespace Veltrona {

// Ids of the messages between the main program and the KALX unit.
enum EVTDAppMessageId : std::uint32_t {
    kVTDRecordStart = 20000,
    kVTDRecordStop = 20001,
    kVTDPlay = 20002,
    kVTDStop = 20003,
    kVTDForward = 20004,
    kVTDRewind = 20005,
    kVTDAddMarker = 20006,
    kVTDNextMarker = 20007,
    kVTDPreviousMarker = 20008,
    kVTDCustomButton = 20009,
    kVTDDictationMacro = 20010,
    kVTDSwtnValue = 20011,
    kVTDSwtnModulation = 20012,
    kVTDEtrValue = 20017,
    kVTDDumValue = 20018,
    kVTDRecordTime = 20024,
    kVTDPlaybackTime = 20025,
    kVTDTransportState = 20026,
    kVTDCustomFader1 = 20030,
    kVTDCustomFader2 = 20034,
    kVTDSessionOpen = 20043,
    kVTDLocalTime = 20045,
    kVTDMicTestStarted = 20064,
    kVTDMicTestResult = 20065,
    kVTDUtcTime = 20066,
    kVTDJackReady = 20067,
};

using VTDMessageCallback = std::function<void(std::uint32_t id, std::vector<std::uint8_t> payload)>;

// The main program's node (peer type 1): a client of the server node that
// hands the unit's messages and its own connection changes to one callback,
// and sends the program's messages to the unit through the server node.
class CVTDAppDevice : public CVTDNetworkDevice {
public:
    // The ids that the id-taking senders accept.
    static constexpr std::uint32_t kFirstSendableId = 10003;
    static constexpr std::uint32_t kLastSendableId = 20045;

    CVTDAppDevice() = default;
    ~CVTDAppDevice() override;

    void OnMessage(VTDConnectionInfo info, std::shared_ptr<VTDMessage> message) override;
    void SendIdentification() override;
    int OnConnectionState(VTDConnectionInfo info, bool connected) override;
    // Init, the node's configuration file from the program folder, and the connection.
    virtual int Start();

    void SetMessageCallback(VTDMessageCallback callback);
    void SendAlive();
    void SendJackReady(std::int32_t value);
    void SendLocalTime(const std::string& text);
    void SendUtcTime(const std::string& text);
    void RequestDoubleValue(std::uint32_t id);
    void RequestIntValue(std::uint32_t id);
    void SendDoubleValue(std::uint32_t id, double value);
    void SendIntValue(std::uint32_t id, std::int32_t value);
    void SendPlaybackTime(std::int32_t seconds);
    void SendRecordTime(std::int32_t seconds);
    void SendTransportState(std::int32_t recordState, std::int32_t playbackState);

    // Where Start reads the node's configuration: "configuration.devcfg"
    // beside the program's binary, never in the current folder.
    static std::string ConfigurationFile();

private:
    void Deliver(std::uint32_t id, std::vector<std::uint8_t> payload);
    void SendToUnit(std::uint32_t id, std::uint8_t command, std::uint8_t valueType, std::vector<std::uint8_t> payload);

    std::mutex m_callbackMutex;
    VTDMessageCallback m_callback;
};

// The handle that the unit link page holds: its operations act on the one
// application device of the process.
class CVTDHWLib {
public:
    // A new facade with a new device; a device made earlier is deleted first.
    static CVTDHWLib* Create();
    // Deletes the device when there is one. In the background its stop (which
    // still writes what is queued, for a bounded time) runs on a worker and
    // the caller goes on at once; the device no longer calls its callback.
    void DeleteDevice(bool inBackground = false);
    // Returns once the devices deleted in the background are gone.
    static void WaitForStoppedDevices();

    void SetMessageCallback(VTDMessageCallback callback);
    void SetDestination(const std::string& address, int port);
    int Start();
    void SendAlive();
    void SendJackReady(std::int32_t value);
    void SendLocalTime(const std::string& text);
    void SendUtcTime(const std::string& text);
    void RequestDoubleValue(std::uint32_t id);
    void RequestIntValue(std::uint32_t id);
    void SendDoubleValue(std::uint32_t id, double value);
    void SendIntValue(std::uint32_t id, std::int32_t value);
    void SendPlaybackTime(std::int32_t seconds);
    void SendRecordTime(std::int32_t seconds);
    void SendTransportState(std::int32_t recordState, std::int32_t playbackState);

    // The process's application device, or null.
    static CVTDAppDevice* Device();

private:
    CVTDHWLib();
};

}  // namespace Veltrona

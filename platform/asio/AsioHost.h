#pragma once

// Our own ASIO-style audio driver interface: the types, the host functions that
// talk to the one loaded driver of the process, and the list of installed drivers.
// Not binary compatible with anything; names and codes follow the usual ASIO
// conventions so that the engine reads naturally.

#include <cstdint>
#include <string>
#include <vector>

typedef long ASIOError;
typedef long ASIOBool;
typedef double ASIOSampleRate;
typedef long ASIOSampleType;
typedef std::int64_t ASIOSamples;
typedef std::int64_t ASIOTimeStamp;  // nanoseconds of the monotonic clock

enum : ASIOBool { ASIOFalse = 0, ASIOTrue = 1 };

enum : ASIOError {
    ASE_OK = 0,
    ASE_SUCCESS = 0x3f4847a0,  // answer of future() calls that a driver serves
    ASE_NotPresent = -1000,    // no driver loaded, or the driver lacks the facility
    ASE_HWMalfunction = -999,
    ASE_InvalidParameter = -998,
    ASE_InvalidMode = -997,
    ASE_SPNotAdvancing = -996,
    ASE_NoClock = -995,        // sample rate not supported
    ASE_NoMemory = -994
};

enum : ASIOSampleType {
    ASIOSTInt16MSB = 0,
    ASIOSTInt24MSB = 1,
    ASIOSTInt32MSB = 2,
    ASIOSTFloat32MSB = 3,
    ASIOSTFloat64MSB = 4,
    ASIOSTInt32MSB16 = 8,
    ASIOSTInt32MSB18 = 9,
    ASIOSTInt32MSB20 = 10,
    ASIOSTInt32MSB24 = 11,
    ASIOSTInt16LSB = 16,
    ASIOSTInt24LSB = 17,
    ASIOSTInt32LSB = 18,
    ASIOSTFloat32LSB = 19,
    ASIOSTFloat64LSB = 20,
    ASIOSTInt32LSB16 = 24,
    ASIOSTInt32LSB18 = 25,
    ASIOSTInt32LSB20 = 26,
    ASIOSTInt32LSB24 = 27
};

// Bytes per sample of a type; 0 for a number that is no sample type.
int ASIOSampleTypeWidth(ASIOSampleType type);

struct ASIODriverInfo {
    long asioVersion = 0;    // in: the host's interface version
    long driverVersion = 0;  // out
    char name[32] = {};      // out; also carries the name of the driver to load
    char errorMessage[124] = {};
    void* sysRef = nullptr;
};

struct ASIOBufferInfo {
    ASIOBool isInput = ASIOFalse;
    long channelNum = 0;
    void* buffers[2] = {nullptr, nullptr};  // the two halves, filled by the driver
};

struct ASIOChannelInfo {
    long channel = 0;
    ASIOBool isInput = ASIOFalse;
    ASIOBool isActive = ASIOFalse;  // a buffer was created for it
    long channelGroup = 0;
    ASIOSampleType type = ASIOSTFloat32LSB;
    char name[32] = {};
};

enum : std::uint32_t { kSystemTimeValid = 1, kSamplePositionValid = 2 };

struct AsioTimeInfo {
    double speed = 0.0;
    ASIOTimeStamp systemTime = 0;
    ASIOSamples samplePosition = 0;
    ASIOSampleRate sampleRate = 0.0;
    std::uint32_t flags = 0;
};

struct ASIOTime {
    AsioTimeInfo timeInfo;
};

// Selectors of asioMessage.
enum : long {
    kAsioSelectorSupported = 1,
    kAsioEngineVersion,
    kAsioResetRequest,
    kAsioBufferSizeChange,
    kAsioResyncRequest,
    kAsioLatenciesChanged,
    kAsioSupportsTimeInfo,
    kAsioSupportsTimeCode,
    kAsioMMCCommand,
    kAsioSupportsInputMonitor
};

// The host's callbacks. They carry no user pointer: a host finds its own state
// through a process-wide pointer, as only one driver runs per process.
struct ASIOCallbacks {
    void (*bufferSwitch)(long doubleBufferIndex, ASIOBool directProcess) = nullptr;
    void (*sampleRateDidChange)(ASIOSampleRate sRate) = nullptr;
    long (*asioMessage)(long selector, long value, void* message, double* opt) = nullptr;
    ASIOTime* (*bufferSwitchTimeInfo)(ASIOTime* params, long doubleBufferIndex, ASIOBool directProcess) = nullptr;
};

// Host functions; each acts on the driver that the driver list loaded last and
// answers ASE_NotPresent when none is loaded.
ASIOError ASIOInit(ASIODriverInfo* info);
ASIOError ASIOExit();  // also releases the driver
ASIOError ASIOStart();
ASIOError ASIOStop();
ASIOError ASIOGetChannels(long* numInputChannels, long* numOutputChannels);
ASIOError ASIOGetLatencies(long* inputLatency, long* outputLatency);
ASIOError ASIOGetBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity);
ASIOError ASIOCanSampleRate(ASIOSampleRate sampleRate);
ASIOError ASIOGetSampleRate(ASIOSampleRate* currentRate);
ASIOError ASIOSetSampleRate(ASIOSampleRate sampleRate);
ASIOError ASIOGetSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp);
ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info);
ASIOError ASIOCreateBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                            ASIOCallbacks* callbacks);
ASIOError ASIODisposeBuffers();
ASIOError ASIOControlPanel();
ASIOError ASIOOutputReady();

namespace Veltrix {

// The installed drivers, read from the driver registry when constructed.
class CVTXAsioDriverList {
public:
    CVTXAsioDriverList();
    ~CVTXAsioDriverList();  // releases the driver it loaded
    CVTXAsioDriverList(const CVTXAsioDriverList&) = delete;
    CVTXAsioDriverList& operator=(const CVTXAsioDriverList&) = delete;

    long asioGetNumDev() const;
    // Copies the UTF-8 name of driver `index` (cut to maxLength - 1 bytes at a
    // character boundary); 0 on success, ASE_InvalidParameter otherwise.
    long asioGetDriverName(long index, char* name, long maxLength) const;
    // Releases the loaded driver, then creates the one of that name; false when
    // no such driver is installed or it cannot be created.
    bool loadDriver(const char* name);
    void removeCurrentDriver();

private:
    std::vector<std::string> m_names;
    bool m_loadedHere = false;
};

}  // namespace Veltrix

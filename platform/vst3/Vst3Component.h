/*
 * Declares the audio component interface of a VST3 plug-in with the bus and routing records it
 * fills in, laid out to match binaries built for Linux. The host reads bus counts and BusInfo per
 * media type and direction, switches buses and the component on, and moves state through IBStream.
 */
#pragma once

// The audio component: the processing half of a plug-in, with its buses and
// its stored state.

#include "Vst3Base.h"
#include "Vst3Processor.h"

namespace vst3 {

using IoMode = int32;
using BusType = int32;

// These values cross the binary interface as plain int32, so each must keep its number.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1, kNumMediaTypes = 2 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

struct BusInfo {
    enum BusFlags : uint32 { kDefaultActive = 1 << 0, kIsControlVoltage = 1 << 1 };

    MediaType mediaType;
    BusDirection direction;
    int32 channelCount;
    String128 name;
    BusType busType;
    uint32 flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32 busIndex;
    int32 channel;
};

// The slots follow IPluginBase's in this order; reordering would shift every slot a module calls.
class IComponent : public IPluginBase {
public:
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    KALX_VST3_IID(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
};

// mediaType at 0, direction at 4, channelCount at 8, name as 128 UTF-16 units from 12 to 268,
// busType at 268, flags at 272, for 276 bytes in all.
static_assert(sizeof(BusInfo) == 276, "BusInfo size");
static_assert(offsetof(BusInfo, channelCount) == 8 && offsetof(BusInfo, name) == 12, "BusInfo head");
static_assert(offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272, "BusInfo tail");
static_assert(sizeof(RoutingInfo) == 12, "RoutingInfo size");

}  // namespace vst3

// The declarations against the published VST3 binary interface: interface
// ids, constants and the vtable slot of every method.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Factory.h"
#include "Vst3Host.h"
#include "Vst3Processor.h"
#include "Vst3Uid.h"

using namespace vst3;

namespace {

// Pairs an interface's name and iid with its published four-word form.
struct IidCase {
    const char* name;
    const int8* iid;
    const char* published;  // the published id as four 32-bit words
};

TEST(Vst3Interfaces, IdsHaveThePublishedBytesInLinuxOrder)
{
    // The interfaces checked, each with its published id in four-word notation.
    const IidCase cases[] = {
        {"FUnknown", FUnknown::iid, "00000000 00000000 C0000000 00000046"},
        {"IBStream", IBStream::iid, "C3BF6EA2 30994752 9B6BF990 1EE33E9B"},
        {"IPluginBase", IPluginBase::iid, "22888DDB 156E45AE 8358B348 08190625"},
        {"IPluginFactory", IPluginFactory::iid, "7A4D811C 52114A1F AED9D2EE 0B43BF9F"},
        {"IPluginFactory2", IPluginFactory2::iid, "0007B650 F24B4C0B A464EDB9 F00B2ABB"},
        {"IPluginFactory3", IPluginFactory3::iid, "4555A2AB C1234E57 9B122910 36878931"},
        {"IComponent", IComponent::iid, "E831FF31 F2D54301 928EBBEE 25697802"},
        {"IAudioProcessor", IAudioProcessor::iid, "42043F99 B7DA453C A569E79D 9AAEC33D"},
        {"IParamValueQueue", IParamValueQueue::iid, "01263A18 ED074F6F 98C9D356 4686F9BA"},
        {"IParameterChanges", IParameterChanges::iid, "A4779663 0BB64A56 B44384A8 466FEB9D"},
        {"IEventList", IEventList::iid, "3A2C4214 346349FE B2C4F397 B9695A44"},
        {"IEditController", IEditController::iid, "DCD7BBE3 7742448D A874AACC 979C759E"},
        {"IComponentHandler", IComponentHandler::iid, "93A0BEA3 0BD045DB 8E890B0C C1E46AC6"},
        {"IPlugView", IPlugView::iid, "5BC32507 D06049EA A6151B52 2B755B29"},
        {"IPlugFrame", IPlugFrame::iid, "367FAF01 AFA94693 8D4DA2A0 ED0882A3"},
        {"IUnitInfo", IUnitInfo::iid, "3D4BD6B5 913A4FD2 A886E768 A5EB92C1"},
        {"IUnitHandler", IUnitHandler::iid, "4B5147F8 4654486B 8DAB30BA 163A3C56"},
        {"IHostApplication", IHostApplication::iid, "58E595CC DB2D4969 8B6AAF8C 36A664E5"},
        {"IAttributeList", IAttributeList::iid, "1E5F0AEB CC7F4533 A2544011 38AD5EE4"},
        {"IMessage", IMessage::iid, "936F033B C6C047DB BB0882F8 13C1E613"},
        {"IConnectionPoint", IConnectionPoint::iid, "70A4156F 6E6E4026 989148BF AA60D8D1"},
    };
    for (const IidCase& c : cases) {
        // Linux order stores each word most significant byte first, so the
        // bytes read as the words written one after the other.
        std::string words = c.published;
        // The spaces are removed, so the four words form the 32 hex digits that ToHex gives for 16
        // bytes.
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
        EXPECT_EQ(Uid::FromTuid(c.iid).ToHex(), words) << c.name;
    }
}

TEST(Vst3Interfaces, UidsFromWordsAndFromGuids)
{
    // Four-word notation: each word most significant byte first.
    EXPECT_EQ(Uid::FromWords(0x5BC42507, 0xD060491A, 0xA6121B52, 0xB355B279).ToHex(),
              "5BC42507D060491AA6121B52B355B279");
    // The IComponent id built from its four words must equal the declared iid byte for byte and
    // differ from another interface's iid.
    const Uid component = Uid::FromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    EXPECT_TRUE(UidEqual(component.data, IComponent::iid));
    EXPECT_FALSE(UidEqual(component.data, IEditController::iid));

    // A GUID in Windows memory layout: the first three groups little-endian.
    const Uid streamer = Uid::FromGuid(0x95B5B6C9, 0xC0CC, 0x45E8, {0xBC, 0x4C, 0x30, 0x44, 0x9E, 0x1C, 0xE9, 0x04});
    const unsigned char expected[16] = {0xC9, 0xB6, 0xB5, 0x95, 0xCC, 0xC0, 0xE8, 0x45,
                                        0xBC, 0x4C, 0x30, 0x44, 0x9E, 0x1C, 0xE9, 0x04};
    EXPECT_EQ(std::memcmp(streamer.data, expected, 16), 0);
    EXPECT_EQ(streamer.ToHex(), "C9B6B595CCC0E845BC4C30449E1CE904");
    // A GUID that differs in a few digits gives a different Uid.
    EXPECT_NE(streamer, Uid::FromGuid(0x95B5B669, 0xE0CC, 0x45E8, {0xB0, 0x4C, 0x30, 0x44, 0x9E, 0x1F, 0xE9, 0x04}));
}

// Holds a declared constant and its published value as long long, which is wide enough for every
// listed value, from -1 to 0x7FFFFFFF.
struct ConstantCase {
    const char* name;
    long long value;
    long long published;
};

TEST(Vst3Interfaces, ConstantsHaveThePublishedValues)
{
    // kResultOk and kResultTrue both equal 0. The check is that each declaration has its published
    // number, not that the constants differ.
    const ConstantCase cases[] = {
        {"kNoInterface", kNoInterface, -1},
        {"kResultOk", kResultOk, 0},
        {"kResultTrue", kResultTrue, 0},
        {"kResultFalse", kResultFalse, 1},
        {"kInvalidArgument", kInvalidArgument, 2},
        {"kNotImplemented", kNotImplemented, 3},
        {"kInternalError", kInternalError, 4},
        {"kNotInitialized", kNotInitialized, 5},
        {"kOutOfMemory", kOutOfMemory, 6},
        {"kAudio", kAudio, 0},
        {"kEvent", kEvent, 1},
        {"kInput", kInput, 0},
        {"kOutput", kOutput, 1},
        {"kMain", kMain, 0},
        {"kAux", kAux, 1},
        {"kDefaultActive", BusInfo::kDefaultActive, 1},
        {"kRealtime", kRealtime, 0},
        {"kOffline", kOffline, 2},
        {"kSample32", kSample32, 0},
        {"kSample64", kSample64, 1},
        {"kMono", static_cast<long long>(SpeakerArr::kMono), 0x80000},
        {"kStereo", static_cast<long long>(SpeakerArr::kStereo), 0x3},
        {"kCanAutomate", ParameterInfo::kCanAutomate, 1},
        {"kIsReadOnly", ParameterInfo::kIsReadOnly, 2},
        {"kIsBypass", ParameterInfo::kIsBypass, 0x10000},
        {"kManyInstances", PClassInfo::kManyInstances, 0x7FFFFFFF},
        {"kUnicode", PFactoryInfo::kUnicode, 16},
        {"kDistributable", kDistributable, 1},
        {"kIBSeekSet", kIBSeekSet, 0},
        {"kIBSeekCur", kIBSeekCur, 1},
        {"kIBSeekEnd", kIBSeekEnd, 2},
        {"kLegacyMIDICCOutEvent", Event::kLegacyMIDICCOutEvent, 65535},
        {"kRootUnitId", kRootUnitId, 0},
        {"kNoProgramListId", kNoProgramListId, -1},
    };
    for (const ConstantCase& c : cases)
        EXPECT_EQ(c.value, c.published) << c.name;
}

// Itanium C++ ABI: a pointer to a virtual member function holds 1 plus the
// byte offset of its vtable slot.
template <class M>
std::ptrdiff_t SlotOf(M member)
{
    // Under this ABI a member function pointer is two words, an address-or-offset and a this
    // adjustment. The assertion refuses to read any other layout.
    static_assert(sizeof(M) == 2 * sizeof(void*), "Itanium member pointer");
    struct {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    } rep;
    // memcpy reads the representation without breaking aliasing rules.
    std::memcpy(&rep, &member, sizeof rep);
    // An even first word is the address of a non-virtual function. It has no slot, so -1 is
    // returned, which fails every slot comparison below.
    if ((rep.ptr & 1) == 0)
        return -1;
    // Subtracting the tag and dividing by the pointer size turns the byte offset into a slot
    // index: with 8-byte pointers, a value of 41 is offset 40, slot 5.
    return static_cast<std::ptrdiff_t>((rep.ptr - 1) / sizeof(void*));
}

// A method's name with the vtable slot its declaration yields.
struct Method {
    const char* name;
    std::ptrdiff_t slot;
};

// One interface's methods, so each can be checked against the slots that follow its bases.
struct VtableCase {
    const char* name;
    std::ptrdiff_t firstSlot;  // slots taken by the base interfaces
    std::vector<Method> methods;  // in published order
};

// M records the method name as written and its slot from the member pointer.
#define M(I, m) Method{#m, SlotOf(&I::m)}

TEST(Vst3Interfaces, MethodsSitInThePublishedVtableSlots)
{
    // firstSlot counts the slots of the base interfaces: 3 for the FUnknown methods, 5 where
    // IPluginBase's initialize and terminate come first, and 7 and 8 for the factory interfaces
    // that extend the earlier factory.
    const VtableCase cases[] = {
        {"FUnknown", 0, {M(FUnknown, queryInterface), M(FUnknown, addRef), M(FUnknown, release)}},
        {"IBStream", 3, {M(IBStream, read), M(IBStream, write), M(IBStream, seek), M(IBStream, tell)}},
        {"IPluginBase", 3, {M(IPluginBase, initialize), M(IPluginBase, terminate)}},
        {"IPluginFactory",
         3,
         {M(IPluginFactory, getFactoryInfo), M(IPluginFactory, countClasses), M(IPluginFactory, getClassInfo),
          M(IPluginFactory, createInstance)}},
        {"IPluginFactory2", 7, {M(IPluginFactory2, getClassInfo2)}},
        {"IPluginFactory3", 8, {M(IPluginFactory3, getClassInfoUnicode), M(IPluginFactory3, setHostContext)}},
        {"IComponent",
         5,
         {M(IComponent, getControllerClassId), M(IComponent, setIoMode), M(IComponent, getBusCount),
          M(IComponent, getBusInfo), M(IComponent, getRoutingInfo), M(IComponent, activateBus),
          M(IComponent, setActive), M(IComponent, setState), M(IComponent, getState)}},
        {"IAudioProcessor",
         3,
         {M(IAudioProcessor, setBusArrangements), M(IAudioProcessor, getBusArrangement),
          M(IAudioProcessor, canProcessSampleSize), M(IAudioProcessor, getLatencySamples),
          M(IAudioProcessor, setupProcessing), M(IAudioProcessor, setProcessing), M(IAudioProcessor, process),
          M(IAudioProcessor, getTailSamples)}},
        {"IParamValueQueue",
         3,
         {M(IParamValueQueue, getParameterId), M(IParamValueQueue, getPointCount), M(IParamValueQueue, getPoint),
          M(IParamValueQueue, addPoint)}},
        {"IParameterChanges",
         3,
         {M(IParameterChanges, getParameterCount), M(IParameterChanges, getParameterData),
          M(IParameterChanges, addParameterData)}},
        {"IEventList", 3, {M(IEventList, getEventCount), M(IEventList, getEvent), M(IEventList, addEvent)}},
        {"IEditController",
         5,
         {M(IEditController, setComponentState), M(IEditController, setState), M(IEditController, getState),
          M(IEditController, getParameterCount), M(IEditController, getParameterInfo),
          M(IEditController, getParamStringByValue), M(IEditController, getParamValueByString),
          M(IEditController, normalizedParamToPlain), M(IEditController, plainParamToNormalized),
          M(IEditController, getParamNormalized), M(IEditController, setParamNormalized),
          M(IEditController, setComponentHandler), M(IEditController, createView)}},
        {"IComponentHandler",
         3,
         {M(IComponentHandler, beginEdit), M(IComponentHandler, performEdit), M(IComponentHandler, endEdit),
          M(IComponentHandler, restartComponent)}},
        {"IPlugView",
         3,
         {M(IPlugView, isPlatformTypeSupported), M(IPlugView, attached), M(IPlugView, removed), M(IPlugView, onWheel),
          M(IPlugView, onKeyDown), M(IPlugView, onKeyUp), M(IPlugView, getSize), M(IPlugView, onSize),
          M(IPlugView, onFocus), M(IPlugView, setFrame), M(IPlugView, canResize),
          M(IPlugView, checkSizeConstraint)}},
        {"IPlugFrame", 3, {M(IPlugFrame, resizeView)}},
        {"IUnitInfo",
         3,
         {M(IUnitInfo, getUnitCount), M(IUnitInfo, getUnitInfo), M(IUnitInfo, getProgramListCount),
          M(IUnitInfo, getProgramListInfo), M(IUnitInfo, getProgramName), M(IUnitInfo, getProgramInfo),
          M(IUnitInfo, hasProgramPitchNames), M(IUnitInfo, getProgramPitchName), M(IUnitInfo, getSelectedUnit),
          M(IUnitInfo, selectUnit), M(IUnitInfo, getUnitByBus), M(IUnitInfo, setUnitProgramData)}},
        {"IUnitHandler", 3, {M(IUnitHandler, notifyUnitSelection), M(IUnitHandler, notifyProgramListChange)}},
        {"IHostApplication", 3, {M(IHostApplication, getName), M(IHostApplication, createInstance)}},
        {"IAttributeList",
         3,
         {M(IAttributeList, setInt), M(IAttributeList, getInt), M(IAttributeList, setFloat),
          M(IAttributeList, getFloat), M(IAttributeList, setString), M(IAttributeList, getString),
          M(IAttributeList, setBinary), M(IAttributeList, getBinary)}},
        {"IMessage", 3, {M(IMessage, getMessageID), M(IMessage, setMessageID), M(IMessage, getAttributes)}},
        {"IConnectionPoint",
         3,
         {M(IConnectionPoint, connect), M(IConnectionPoint, disconnect), M(IConnectionPoint, notify)}},
    };
    // Methods must fill consecutive slots from firstSlot, for example IComponent's
    // getControllerClassId at 5 and setIoMode at 6. A missing, extra or reordered declaration
    // shifts every later slot and fails.
    for (const VtableCase& c : cases) {
        for (std::size_t i = 0; i < c.methods.size(); ++i)
            EXPECT_EQ(c.methods[i].slot, c.firstSlot + static_cast<std::ptrdiff_t>(i)) << c.name << "::" << c.methods[i].name;
    }
}

#undef M

}  // namespace

/*
 * Declares the edit controller side of a VST3 plug-in: parameter descriptions, the handler through
 * which a controller reports edits and restart requests to the host, the editor view with its
 * frame, and unit and program-list queries. The host creates a view through createView and hands
 * it a window through attached. The view asks for size changes through the IPlugFrame set on it.
 * Static asserts pin each record to the Linux layout, since plug-ins fill them in place.
 */
#pragma once

// The edit controller: the parameter half of a plug-in, with the handler it
// reports edits to, its units and program lists, and its editor view.

#include "Vst3Base.h"
#include "Vst3Component.h"
#include "Vst3Processor.h"

namespace vst3 {

using UnitID = int32;
using ProgramListID = int32;

// Filled in by the plug-in through getParameterInfo. The titles are fixed UTF-16 fields, so text
// copied into them must be cut to 128 units including the terminator.
struct ParameterInfo {
    // Flags combine with |, e.g. kCanAutomate | kIsList gives 9. kIsProgramChange and kIsBypass
    // sit far above the low bits, at 32768 and 65536.
    enum ParameterFlags : int32 {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16,
    };

    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    int32 stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32 flags;
};

// What a plug-in asks its host to read again (IComponentHandler::restartComponent).
enum RestartFlags : int32 {
    // Several bits may be set in one restartComponent call, e.g. kParamValuesChanged |
    // kLatencyChanged gives 12. Each set bit names a separate thing to read again.
    kReloadComponent = 1 << 0,
    kIoChanged = 1 << 1,
    kParamValuesChanged = 1 << 2,
    kLatencyChanged = 1 << 3,
    kParamTitlesChanged = 1 << 4,
    kMidiCCAssignmentChanged = 1 << 5,
    kNoteExpressionChanged = 1 << 6,
    kIoTitlesChanged = 1 << 7,
    kPrefetchableSupportChanged = 1 << 8,
    kRoutingInfoChanged = 1 << 9,
    kKeyswitchChanged = 1 << 10,
    kParamIDMappingChanged = 1 << 11,
};

// Called by the plug-in on the host. beginEdit and endEdit bracket one gesture on a parameter,
// with performEdit carrying the values in between.
class IComponentHandler : public FUnknown {
public:
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32 flags) = 0;

    KALX_VST3_IID(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
};

struct ViewRect {
    int32 left = 0;
    int32 top = 0;
    int32 right = 0;
    int32 bottom = 0;

    // Width and height come from the edges, e.g. left 10 and right 410 give 400. Nothing here
    // keeps right at or above left.
    int32 getWidth() const { return right - left; }
    int32 getHeight() const { return bottom - top; }
};

// Window kind a Linux host passes to IPlugView::attached.
constexpr FIDString kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// Declared ahead so that IPlugView::setFrame can name it before its definition below.
class IPlugFrame;

class IPlugView : public FUnknown {
public:
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // parent is the host's window, passed as void* on every platform; type says how to read it,
    // kPlatformTypeX11EmbedWindowID on Linux.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;

    KALX_VST3_IID(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
};

class IPlugFrame : public FUnknown {
public:
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

    KALX_VST3_IID(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
};

// Slots continue after IPluginBase's initialize and terminate. setComponentState receives the
// state the component wrote, so the controller can match its parameters to it.
class IEditController : public IPluginBase {
public:
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
    virtual int32 getParameterCount() = 0;
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;

    KALX_VST3_IID(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
};

// View type asked of IEditController::createView.
constexpr FIDString kEditorViewType = "editor";

// The root unit has id 0. The value -1 stands both for no parent unit and for a unit without a
// program list.
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32 programCount;
};

class IUnitInfo : public FUnknown {
public:
    virtual int32 getUnitCount() = 0;
    virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
    virtual int32 getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;

    KALX_VST3_IID(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
};

class IUnitHandler : public FUnknown {
public:
    virtual tresult notifyUnitSelection(UnitID unitId) = 0;
    virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;

    KALX_VST3_IID(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
};

// id at 0, three 128-unit titles from 4 to 772, then stepCount at 772 and defaultNormalizedValue
// at 776. unitId at 784 means the value takes 8 bytes, and flags at 788 ends the record at 792.
static_assert(sizeof(ParameterInfo) == 792, "ParameterInfo size");
static_assert(offsetof(ParameterInfo, title) == 4 && offsetof(ParameterInfo, shortTitle) == 260, "ParameterInfo titles");
static_assert(offsetof(ParameterInfo, units) == 516 && offsetof(ParameterInfo, stepCount) == 772, "ParameterInfo units");
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776, "ParameterInfo default");
static_assert(offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788, "ParameterInfo tail");
static_assert(sizeof(ViewRect) == 16 && offsetof(ViewRect, bottom) == 12, "ViewRect layout");
// UnitInfo puts its 256-byte name at 8, so programListId lands at 264. ProgramListInfo puts its
// name at 4, so programCount lands at 260.
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, programListId) == 264, "UnitInfo layout");
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260, "ProgramListInfo layout");

}  // namespace vst3

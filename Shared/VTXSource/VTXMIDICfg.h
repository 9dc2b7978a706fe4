#pragma once

#include <string>

#include "VTXPlistEncoding.h"
#include "VTXRecordHelpers.h"
#include "VTXSerializableClass.h"

namespace Veltrix {

// One MIDI device, found again by its name.
class CVTXMIDIDeviceCfg : public CVTXRecord<CVTXMIDIDeviceCfg> {
public:
    CVTXMIDIDeviceCfg();
    CVTXMIDIDeviceCfg(const CVTXMIDIDeviceCfg&) = delete;
    CVTXMIDIDeviceCfg& operator=(const CVTXMIDIDeviceCfg& o);
    void mergeMembers(const CVTXMIDIDeviceCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDIDeviceCfg& o) const;
    bool operator!=(const CVTXMIDIDeviceCfg& o) const { return !(*this == o); }

    std::string deviceName;
    boost::logic::tribool enabled;
    double deviceTempo;
};

// Devices numbered by their index in the system's device list.
class CVTXMIDIDevicesCfg : public CVTXRecord<CVTXMIDIDevicesCfg> {
public:
    CVTXMIDIDevicesCfg();
    CVTXMIDIDevicesCfg(const CVTXMIDIDevicesCfg&) = delete;
    CVTXMIDIDevicesCfg& operator=(const CVTXMIDIDevicesCfg& o);
    void mergeMembers(const CVTXMIDIDevicesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    // True when every device of this list has an equal device under the same
    // number in the other; devices only the other holds are not looked at, so
    // the relation is not symmetric.
    bool operator==(const CVTXMIDIDevicesCfg& o) const;
    bool operator!=(const CVTXMIDIDevicesCfg& o) const { return !(*this == o); }

    VTXLongToObjectMap devices;
};

// The MIDI interface configuration. Always holds both device lists.
class CVTXMIDICfg : public CVTXRecord<CVTXMIDICfg> {
public:
    CVTXMIDICfg();
    CVTXMIDICfg(const CVTXMIDICfg&) = delete;
    CVTXMIDICfg& operator=(const CVTXMIDICfg& o);
    void mergeMembers(const CVTXMIDICfg& o);

    // Keeps "Sync Device Name" and the device lists with their devices.
    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDICfg& o) const;
    bool operator!=(const CVTXMIDICfg& o) const { return !(*this == o); }

    CVTXMIDIDevicesCfg* inputs() const;
    CVTXMIDIDevicesCfg* outputs() const;

    double tempo;
    boost::logic::tribool midiInputsEnabled;
    boost::logic::tribool midiOutputsEnabled;
    boost::logic::tribool synchronizationOn;
    boost::logic::tribool learnOn;
    std::string syncDeviceName;
    CVTXSerializablePtr midiInputs;
    CVTXSerializablePtr midiOutputs;
    // Whether the interface has started its inputs; never written or read.
    boost::logic::tribool running;
};

// A route from a MIDI controller to a plug-in parameter.
class CVTXMIDIControlRouteCfg : public CVTXRecord<CVTXMIDIControlRouteCfg> {
public:
    CVTXMIDIControlRouteCfg();
    CVTXMIDIControlRouteCfg(const CVTXMIDIControlRouteCfg&) = delete;
    CVTXMIDIControlRouteCfg& operator=(const CVTXMIDIControlRouteCfg& o);
    void mergeMembers(const CVTXMIDIControlRouteCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDIControlRouteCfg& o) const;
    bool operator!=(const CVTXMIDIControlRouteCfg& o) const { return !(*this == o); }

    boost::logic::tribool enabled;
    VTXLong controlMax;
    VTXLong controlMin;
    VTXLong controlledParameter;
    VTXLong controllerNumber;
    VTXLong inputDevice;     // -1: every device
    VTXLong receiveChannel;  // -1: every channel
    std::string targetAddress;
};

// A note route; stored with the program, no message passes through it.
class CVTXMIDINoteRouteCfg : public CVTXRecord<CVTXMIDINoteRouteCfg> {
public:
    CVTXMIDINoteRouteCfg();
    CVTXMIDINoteRouteCfg(const CVTXMIDINoteRouteCfg&) = delete;
    CVTXMIDINoteRouteCfg& operator=(const CVTXMIDINoteRouteCfg& o);
    void mergeMembers(const CVTXMIDINoteRouteCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDINoteRouteCfg& o) const;
    bool operator!=(const CVTXMIDINoteRouteCfg& o) const { return !(*this == o); }

    boost::logic::tribool enabled;
    boost::logic::tribool allowAfterTouch;
    boost::logic::tribool allowControlChange;
    boost::logic::tribool allowPitchBend;
    boost::logic::tribool allowProgramChange;
    boost::logic::tribool allowSustain;
    boost::logic::tribool allowSystemMessages;
    VTXLong hiNoteLimit;
    VTXLong lowNoteLimit;
    VTXLong hiVelocityLimit;
    VTXLong lowVelocityLimit;
    VTXLong inputDevice;
    VTXLong noteTranspose;
    VTXLong veloTransform;
    VTXLong programChange;
    VTXLong receiveChannel;
    VTXLong sendChannel;
};

// Control routes by route number.
class CVTXMIDIControlRoutesCfg : public CVTXRecord<CVTXMIDIControlRoutesCfg> {
public:
    CVTXMIDIControlRoutesCfg();
    CVTXMIDIControlRoutesCfg(const CVTXMIDIControlRoutesCfg&) = delete;
    CVTXMIDIControlRoutesCfg& operator=(const CVTXMIDIControlRoutesCfg& o);
    void mergeMembers(const CVTXMIDIControlRoutesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDIControlRoutesCfg& o) const;
    bool operator!=(const CVTXMIDIControlRoutesCfg& o) const { return !(*this == o); }

    VTXLongToObjectMap routes;
};

// Note routes by route number.
class CVTXMIDINoteRoutesCfg : public CVTXRecord<CVTXMIDINoteRoutesCfg> {
public:
    CVTXMIDINoteRoutesCfg();
    CVTXMIDINoteRoutesCfg(const CVTXMIDINoteRoutesCfg&) = delete;
    CVTXMIDINoteRoutesCfg& operator=(const CVTXMIDINoteRoutesCfg& o);
    void mergeMembers(const CVTXMIDINoteRoutesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDINoteRoutesCfg& o) const;
    bool operator!=(const CVTXMIDINoteRoutesCfg& o) const { return !(*this == o); }

    VTXLongToObjectMap routes;
};

// The MIDI routes of a program. Always holds both route lists.
class CVTXMIDIRoutesCfg : public CVTXRecord<CVTXMIDIRoutesCfg> {
public:
    CVTXMIDIRoutesCfg();
    CVTXMIDIRoutesCfg(const CVTXMIDIRoutesCfg&) = delete;
    CVTXMIDIRoutesCfg& operator=(const CVTXMIDIRoutesCfg& o);
    void mergeMembers(const CVTXMIDIRoutesCfg& o);

    void resetToUnset() override;
    void declareAttributes() override;
    void setDefaults() override;

    bool operator==(const CVTXMIDIRoutesCfg& o) const;
    bool operator!=(const CVTXMIDIRoutesCfg& o) const { return !(*this == o); }

    CVTXMIDIControlRoutesCfg* control() const;
    CVTXMIDINoteRoutesCfg* notes() const;

    CVTXSerializablePtr controlRoutes;
    CVTXSerializablePtr noteRoutes;
};

}  // namespace Veltrix

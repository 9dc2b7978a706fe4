#pragma once

#include "VTXMIDICfg.h"
#include "VTXSectionModule.h"

namespace Veltrix {

// The MIDI interface at "<dict><key>MIDI Interface Configuration</key></dict>".
// For now it only holds its section; devices and routes come with the MIDI
// interface's own work.
class CVTXMIDIInterface : public CVTXSectionModule<CVTXMIDICfg> {
public:
    using CVTXSectionModule::CVTXSectionModule;
};

}  // namespace Veltrix

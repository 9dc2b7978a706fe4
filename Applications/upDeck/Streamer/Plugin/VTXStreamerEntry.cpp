// The library's two classes for the framework's factory.

#include "VTXStreamer.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXStreamer, CVTXStreamerEditController>(kVTXStreamerLibrary);
    return desc;
}

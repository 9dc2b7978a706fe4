// The library's two classes for the framework's factory.

#include "VTXTremola.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXTremola, CVTXTremolaEditController>(kVTXTremolaLibrary);
    return desc;
}

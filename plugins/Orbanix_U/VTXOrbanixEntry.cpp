// The library's two classes for the framework's factory.

#include "VTXOrbanix.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXOrbanix, CVTXOrbanixEditController>(kVTXOrbanixLibrary);
    return desc;
}

// The library's two classes for the framework's factory.

#include "VTXKestrin.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXKestrin, CVTXKestrinEditController>(kVTXKestrinLibrary);
    return desc;
}

// The library's two classes for the framework's factory.

#include "VTXCarvelle.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXCarvelle, CVTXCarvelleEditController>(kVTXCarvelleLibrary);
    return desc;
}

// The library's two classes for the framework's factory.

#include "VTXExporter.h"

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc =
        VTXMakePluginEntry<CVTXExporter, CVTXExporterEditController>(kVTXExporterLibrary);
    return desc;
}

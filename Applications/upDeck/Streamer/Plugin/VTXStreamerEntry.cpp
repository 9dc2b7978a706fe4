// The library's two classes for the framework's factory.

#include <new>

#include "VTXPluginFactory.h"
#include "VTXStreamer.h"

namespace {

using namespace Veltrix;

vst3::FUnknown* CreateProcessor()
{
    auto* p = new (std::nothrow) CVTXStreamer;
    return p ? static_cast<vst3::IAudioProcessor*>(p) : nullptr;
}

vst3::FUnknown* CreateController()
{
    auto* c = new (std::nothrow) CVTXStreamerEditController;
    return c ? static_cast<vst3::IEditController*>(c) : nullptr;
}

}  // namespace

const Veltrix::sVTXPluginEntryDesc& Veltrix::VTXPluginEntryDescription()
{
    static const sVTXPluginEntryDesc desc{&kVTXStreamerLibrary, &CreateProcessor, &CreateController};
    return desc;
}

// The entry points of an own plug-in library, compiled into each plug-in:
// the Linux module entry and exit, "InitDll", "ExitDll" and
// "GetPluginFactory". Everything else of the library stays hidden.

#include "VTXPluginFactory.h"
#include "VTXPluginLibrary.h"

KALX_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    Veltrix::VTXPluginLibraryAttach(sharedLibraryHandle);
    return true;
}

// Linux hosts call it right before they unload the library: the library's
// unload entry. (Its ELF destructor would also run at process exit, after
// Qt's own statics are gone, where deleting Qt objects crashes.)
KALX_VST3_EXPORT bool ModuleExit()
{
    Veltrix::VTXPluginLibraryDetach();
    return true;
}

// A host may call it more than once.
KALX_VST3_EXPORT bool InitDll()
{
    Veltrix::VTXPluginLibraryAttach(nullptr);
    return true;
}

KALX_VST3_EXPORT bool ExitDll()
{
    return true;
}

KALX_VST3_EXPORT vst3::IPluginFactory* GetPluginFactory()
{
    // Hosts that call neither entry above come here first.
    Veltrix::VTXPluginLibraryAttach(nullptr);
    return Veltrix::VTXGetPluginFactory(Veltrix::VTXPluginEntryDescription());
}

// The entry points of an own plug-in library, compiled into each plug-in:
// the Linux module entry and exit, "InitDll", "ExitDll" and
// "GetPluginFactory". Everything else of the library stays hidden.

#include "VTXGuardedPlugin.h"
#include "VTXPluginFactory.h"
#include "VTXPluginLibrary.h"

// No exception leaves an entry point: a library that cannot start answers
// false or no factory.

KALX_VST3_EXPORT bool ModuleEntry(void* sharedLibraryHandle)
{
    return vst3::NoThrow(false, [&] {
        Veltrix::VTXPluginLibraryAttach(sharedLibraryHandle);
        return true;
    });
}

// Linux hosts call it right before they unload the library: the library's
// unload entry. (Its ELF destructor would also run at process exit, after
// Qt's own statics are gone, where deleting Qt objects crashes.)
KALX_VST3_EXPORT bool ModuleExit()
{
    return vst3::NoThrow(false, [] {
        Veltrix::VTXPluginLibraryDetach();
        return true;
    });
}

// A host may call it more than once.
KALX_VST3_EXPORT bool InitDll()
{
    return vst3::NoThrow(false, [] {
        Veltrix::VTXPluginLibraryAttach(nullptr);
        return true;
    });
}

KALX_VST3_EXPORT bool ExitDll()
{
    return true;
}

KALX_VST3_EXPORT vst3::IPluginFactory* GetPluginFactory()
{
    return vst3::NoThrow(static_cast<vst3::IPluginFactory*>(nullptr), [] {
        // Hosts that call neither entry above come here first.
        Veltrix::VTXPluginLibraryAttach(nullptr);
        return Veltrix::VTXGetPluginFactory(Veltrix::VTXPluginEntryDescription());
    });
}

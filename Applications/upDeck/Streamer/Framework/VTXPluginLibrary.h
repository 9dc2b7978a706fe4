#pragma once

// Library-wide set-up of an own plug-in library, once per loaded library:
// Qt (the host's application object when there is one, else one of its own)
// with the library's translator, and the library's handle and folder.

#include <string>

namespace Veltrix {

// The load entry: runs its set-up on the first call only; a handle given
// later (the host's module entry) still replaces the one found.
void VTXPluginLibraryAttach(void* moduleHandle);
// The unload entry: the translator and, when the library made it, the Qt
// application object go. An application the library did not make stays, and
// only the library's translator is taken out of it.
void VTXPluginLibraryDetach();

void* VTXPluginModuleHandle();
// The folder of the library file, without a closing "/".
const std::string& VTXPluginModuleFolder();
// Whether this library made the Qt application object.
bool VTXPluginCreatedQtApplication();

}  // namespace Veltrix

/*
 * Reads two text settings from one machine registry key and returns them as UTF-8, empty when
 * neither lookup finds a value.
 */
#include "VTXTranscriptionSettings.h"

#include "VTXSystemHelpers.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

const char16_t kSettingsKey[] = u"Software\\Veltrona\\Notavi KALX";

// The default view first, then the other one.
std::string ReadMachineText(const char16_t* name)
{
    std::u16string value;
    // An empty value counts as missing here, so the second view gets a chance.
    if (!ReadRegistryString(kSettingsKey, name, value) || value.empty()) {
        if (!ReadRegistryString(kSettingsKey, name, value, true))
            return std::string();
    }
    return utf8util::WideToUtf8(value);
}

}  // namespace

std::string GetBeeyApiToken() { return ReadMachineText(u"BeeyAPIToken"); }

std::string GetTranscriptionCaFile() { return ReadMachineText(u"TranscriptionCAFile"); }

}  // namespace Veltrix

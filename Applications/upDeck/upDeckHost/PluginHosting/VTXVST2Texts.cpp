/*
 * Turns what a VST2 effect reports into display texts. A text query fills a fixed buffer and comes
 * back as UTF-8, version numbers map to fixed labels or decimal text, and the effect name falls
 * back to the library's file stem.
 */
#include "VTXVST2Texts.h"

#include <filesystem>

#include "VTXUtf8.h"

namespace Veltrix {

using namespace vst2;

std::string VST2DispatchText(Effect* effect, int32_t opcode, int32_t index)
{
    if (!effect || !effect->dispatcher)
        return std::string();
    char buffer[kTextBufferSize] = {};
    effect->dispatcher(effect, opcode, index, 0, buffer, 0.0f);
    buffer[kTextBufferSize - 1] = '\0';
    const std::string raw(buffer);
    // Text that is not valid UTF-8 goes through the ANSI-to-wide and wide-to-ANSI conversions
    // instead of being returned raw.
    return utf8util::IsValidUtf8(raw) ? raw : utf8util::WideToAnsi(utf8util::AnsiToWide(raw));
}

// The format's integers are 32 bits wide even where the answer is pointer-sized.
std::string VST2SDKVersionText(intptr_t version)
{
    // Only the low 32 bits are compared, so on a 64-bit build 0x100000960 still matches 2400.
    switch (static_cast<int32_t>(version)) {
    case 2200:
        return "VST 2.2";
    case 2300:
        return "VST 2.3";
    case 2400:
        return "VST 2.4";
    default:
        return "Unknown";
    }
}

std::string VST2VendorVersionText(intptr_t version)
{
    return std::to_string(static_cast<int32_t>(version));
}

std::string VST2CategoryText(int32_t flags)
{
    return (flags & effFlagsIsSynth) != 0 ? "Instrument" : "Effect";
}

std::string VST2EffectName(Effect* effect, const std::string& libraryPath)
{
    std::string name = VST2DispatchText(effect, effGetEffectName);
    if (name.empty())
        name = std::filesystem::path(libraryPath).stem().string();
    return name;
}

}  // namespace Veltrix

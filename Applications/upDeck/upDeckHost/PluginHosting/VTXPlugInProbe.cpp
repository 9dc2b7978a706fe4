/*
 * Loads a VST2 or VST3 library, asks its plug-in for vendor, name, versions and category, and
 * copies these into a fresh copy of the caller's item. DescribePlugInLibrary chooses the path by
 * kind. The in-process prober calls it directly. The child-process prober instead starts the probe
 * program, which runs RunPlugInProbe with the kind and path as arguments, and parses the
 * dictionary text that program writes to its standard output. Calls into plug-in code sit inside
 * catch-all blocks, so a throwing plug-in yields an empty or partly filled item instead of an
 * escaping exception.
 */
#include "VTXPlugInProbe.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "VTXDictionary.h"
#include "VTXProcessUtils.h"
#include "VTXUtf8.h"
#include "VTXVST2HostCallback.h"
#include "VTXVST2Texts.h"
#include "Vst2Library.h"
#include "Vst3Module.h"

namespace Veltrix {

namespace {

constexpr const char* kVST2Argument = "vst2";
constexpr const char* kVST3Argument = "vst3";

CVTXVSTModuleListItemPtr CopyOf(const CVTXVSTModuleListItemCfg& item)
{
    // The copy is new storage, so the caller's item is left unchanged and each result is its own
    // object.
    CVTXVSTModuleListItemPtr copy(new CVTXVSTModuleListItemCfg());
    *copy = item;
    return copy;
}

// A fixed text field of a VST3 structure, up to its terminator or its end.
std::string FieldText(const char* field, std::size_t capacity)
{
    // strnlen stops at the field's capacity, so a field filled to its end without a terminator is
    // still read within bounds. Text that is not valid UTF-8 is converted through the wide form
    // instead of being stored as it is.
    const std::string raw(field, strnlen(field, capacity));
    return utf8util::IsValidUtf8(raw) ? raw : utf8util::WideToAnsi(utf8util::AnsiToWide(raw));
}

std::string VST3CategoryText(const std::string& subCategories)
{
    // These are substring tests, and "Fx" is tested before "Instrument". So "Instrument|Fx" counts
    // as Effect, and so does a text matching neither.
    if (subCategories.find("Fx") != std::string::npos)
        return "Effect";
    if (subCategories.find("Instrument") != std::string::npos)
        return "Instrument";
    return "Effect";
}

// Writes all of text to the descriptor.
bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop resumes at `done`. It retries after EINTR
    // and gives up on any other error.
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

CVTXVSTModuleListItemPtr DescribeVST2Library(const std::string& libraryPath, const CVTXVSTModuleListItemCfg& item)
{
    std::string error;
    std::unique_ptr<vst2::Library> library = vst2::Library::Load(libraryPath, error);
    // A library that fails to load, or whose effect creation throws or returns null, gives an
    // empty result.
    if (!library)
        return {};
    vst2::Effect* effect = nullptr;
    try {
        // Not opened and no wrapper in "user": the effect only describes itself.
        effect = library->CreateEffect(&VST2HostCallback, error);
    } catch (...) {
    }
    if (!effect)
        return {};
    return DescribeVST2Effect(effect, libraryPath, item);
}

CVTXVSTModuleListItemPtr DescribeVST2Effect(vst2::Effect* effect, const std::string& libraryPath,
                                            const CVTXVSTModuleListItemCfg& item)
{
    CVTXVSTModuleListItemPtr result = CopyOf(item);
    try {
        result->vendor = VST2DispatchText(effect, vst2::effGetVendorString);
        result->effectName = VST2EffectName(effect, libraryPath);
        result->vstVersion =
            VST2SDKVersionText(effect->dispatcher(effect, vst2::effGetVstVersion, 0, 0, nullptr, 0.0f));
        result->vendorVersion =
            VST2VendorVersionText(effect->dispatcher(effect, vst2::effGetVendorVersion, 0, 0, nullptr, 0.0f));
        result->category = VST2CategoryText(effect->flags);
        effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    } catch (...) {
    }
    return result;
}

CVTXVSTModuleListItemPtr DescribeVST3Library(const std::string& libraryPath, const CVTXVSTModuleListItemCfg& item)
{
    using namespace vst3;
    std::string error;
    std::unique_ptr<Module> module = Module::Load(libraryPath, error);
    if (!module)
        return {};
    CVTXVSTModuleListItemPtr result;
    try {
        IPtr<IPluginFactory> factory = module->CreateFactory();
        if (!factory)
            return {};
        // This is empty when the factory lacks IPluginFactory2, and then the else branch below
        // fills only name and category.
        IPtr<IPluginFactory2> factory2 = QueryInterface<IPluginFactory2>(factory.get());
        PFactoryInfo info;
        // Zeroed so that any field the plug-in leaves unwritten reads as empty text through
        // FieldText.
        std::memset(&info, 0, sizeof info);
        factory->getFactoryInfo(&info);
        const std::string vendor = FieldText(info.vendor, sizeof info.vendor);

        const int32 count = factory->countClasses();
        for (int32 i = 0; i < count; ++i) {
            PClassInfo2 ci;
            // Zeroed per class so fields from the previous class do not carry over, especially on
            // the old-factory path.
            std::memset(&ci, 0, sizeof ci);
            if (factory2) {
                factory2->getClassInfo2(i, &ci);
            } else {
                // An old factory tells name and category only.
                PClassInfo plain;
                std::memset(&plain, 0, sizeof plain);
                factory->getClassInfo(i, &plain);
                std::memcpy(ci.category, plain.category, sizeof plain.category);
                std::memcpy(ci.name, plain.name, sizeof plain.name);
            }
            // Classes of any other category are skipped. If none matches, `result` stays empty.
            if (FieldText(ci.category, sizeof ci.category) != kVstAudioEffectClass)
                continue;
            result = CopyOf(item);
            result->vendor = vendor;
            result->vendorVersion = FieldText(ci.version, sizeof ci.version);
            result->vstVersion = FieldText(ci.sdkVersion, sizeof ci.sdkVersion);
            result->effectName = FieldText(ci.name, sizeof ci.name);
            result->category = VST3CategoryText(FieldText(ci.subCategories, sizeof ci.subCategories));
        }
    } catch (...) {
    }
    return result;
}

CVTXVSTModuleListItemPtr DescribePlugInLibrary(EVTXPlugInKind kind, const std::string& libraryPath,
                                               const CVTXVSTModuleListItemCfg& item)
{
    switch (kind) {
    case EVTXPlugInKind::VST2:
        return DescribeVST2Library(libraryPath, item);
    case EVTXPlugInKind::VST3:
        return DescribeVST3Library(libraryPath, item);
    default:
        return {};
    }
}

// ------------------------------------------------------------------ probers

CVTXVSTModuleListItemPtr CVTXInProcessProber::Probe(EVTXPlugInKind kind, const std::string& libraryPath,
                                                    const CVTXVSTModuleListItemCfg& item,
                                                    const std::atomic<bool>& cancel)
{
    // Cancellation is checked only before starting. Once a library is being described, the
    // description runs to the end.
    if (cancel)
        return {};
    return DescribePlugInLibrary(kind, libraryPath, item);
}

CVTXChildProcessProber::CVTXChildProcessProber(std::string programPath, int timeoutMs)
    : m_program(std::move(programPath)), m_timeoutMs(timeoutMs)
{
}

CVTXVSTModuleListItemPtr CVTXChildProcessProber::Probe(EVTXPlugInKind kind, const std::string& libraryPath,
                                                       const CVTXVSTModuleListItemCfg& item,
                                                       const std::atomic<bool>& cancel)
{
    if (kind == EVTXPlugInKind::None || cancel)
        return {};
    // The program is named by its path: no search of PATH.
    if (m_program.find('/') == std::string::npos)
        return {};
    std::string output;
    int exitCode = -1;
    // Only VST3 can remain here, because None returned above.
    const char* kindArgument = kind == EVTXPlugInKind::VST2 ? kVST2Argument : kVST3Argument;
    // A false return, or any nonzero exit code (1 for no plug-in, 2 for wrong arguments), gives no
    // item.
    if (!RunAndCapture(m_program, {kindArgument, libraryPath}, m_timeoutMs, output, &exitCode, &cancel) ||
        exitCode != 0)
        return {};
    CVTXVSTModuleListItemCfg described;
    // Output that the dictionary does not load (a nonzero answer) gives no item.
    if (described.getDictionary()->LoadFromString(output) != 0)
        return {};
    // Only the five described fields come from the child's answer. The module path, date and size
    // stay as the caller's item has them, so the child cannot change them.
    CVTXVSTModuleListItemPtr result = CopyOf(item);
    result->vendor = described.vendor;
    result->effectName = described.effectName;
    result->vstVersion = described.vstVersion;
    result->vendorVersion = described.vendorVersion;
    result->category = described.category;
    return result;
}

std::string CVTXChildProcessProber::DefaultProgramPath()
{
    std::error_code ec;
    // /proc/self/exe is the link to the running executable. If it cannot be read, the path is
    // empty.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return std::string();
    return (self.parent_path() / kPlugInProbeProgramName).string();
}

// ----------------------------------------------------------- probe program

void RunPlugInProbe(int argc, char** argv)
{
    // Expects exactly argv[0] plus the kind and the library path.
    if (argc != 3)
        _exit(2);
    EVTXPlugInKind kind = EVTXPlugInKind::None;
    if (std::strcmp(argv[1], kVST2Argument) == 0)
        kind = EVTXPlugInKind::VST2;
    else if (std::strcmp(argv[1], kVST3Argument) == 0)
        kind = EVTXPlugInKind::VST3;
    else
        _exit(2);

    // The plug-in gets nothing of what the engine had open but the standard
    // streams; standard output is kept for the answer, and the plug-in's own
    // prints go to standard error.
    close_range(3, ~0u, 0);
    // Flushed before descriptor 1 is redirected, so no bytes buffered for standard output are
    // written later to standard error.
    std::fflush(stdout);
    // `answer` keeps the original standard output open. dup2 then points descriptor 1 at standard
    // error, so the plug-in's own prints go there while the item is written to `answer`.
    const int answer = dup(STDOUT_FILENO);
    if (answer < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        _exit(2);

    CVTXVSTModuleListItemCfg item;
    item.modulePath = argv[2];
    CVTXVSTModuleListItemPtr result = DescribePlugInLibrary(kind, argv[2], item);
    std::string text;
    // Exit code 1 covers both no plug-in and text that could not be saved.
    if (!result || result->getDictionary()->SaveToString(text) != 0)
        _exit(1);
    // _exit does not flush stdio buffers, which is why the answer goes out through write() on the
    // raw descriptor.
    _exit(WriteAll(answer, text) ? 0 : 1);
}

}  // namespace Veltrix

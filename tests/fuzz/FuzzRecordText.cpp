// Records of every class read from text, as a one-line string or as a file.
// Whatever loads is saved, and the saved text loads and saves again to the
// same bytes.

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSupport.h"
#include "RecordClasses.h"
#include "VTXDictionary.h"

using namespace Veltrix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto& classes = AllRecordClasses();
    const SRecordClass& c = classes[data[0] % classes.size()];
    const bool asFile = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CVTXSerializablePtr first(c.create());
    int status;
    if (asFile) {
        if (!WriteFuzzFile(FuzzScratchFile(".plist"), text.data(), text.size()))
            return 0;
        status = first->getDictionary()->LoadFromFile(FuzzScratchFile(".plist"));
    } else {
        status = first->getDictionary()->LoadFromString(text);
    }
    KALX_FUZZ_CHECK(status == 0 || status == 1, c.name);

    std::string once;
    KALX_FUZZ_CHECK(first->getDictionary()->SaveToString(once) == 0, c.name);
    CVTXSerializablePtr second(c.create());
    second->getDictionary()->LoadFromString(once);
    std::string twice;
    KALX_FUZZ_CHECK(second->getDictionary()->SaveToString(twice) == 0, c.name);
    CVTXSerializablePtr third(c.create());
    third->getDictionary()->LoadFromString(twice);
    std::string thrice;
    KALX_FUZZ_CHECK(third->getDictionary()->SaveToString(thrice) == 0, c.name);
    KALX_FUZZ_CHECK(thrice == twice, std::string(c.name) + "\n" + twice + "\n" + thrice);

    if (asFile) {
        KALX_FUZZ_CHECK(second->getDictionary()->SaveToFile(FuzzScratchFile(".plist")) == 0, c.name);
        CVTXSerializablePtr fromFile(c.create());
        fromFile->getDictionary()->LoadFromFile(FuzzScratchFile(".plist"));
        std::string back;
        KALX_FUZZ_CHECK(fromFile->getDictionary()->SaveToString(back) == 0, c.name);
        KALX_FUZZ_CHECK(back == twice, std::string(c.name) + "\n" + twice + "\n" + back);
    }
    return 0;
}

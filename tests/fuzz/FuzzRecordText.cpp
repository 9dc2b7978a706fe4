// Records of every class read from text, as a one-line string or as a file.
// Whatever loads is saved, and the saved text loads and saves again to the
// same bytes.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "FuzzSeeds.h"
#include "FuzzSupport.h"
#include "NestingTexts.h"
#include "RecordClasses.h"
#include "VTXDictionary.h"
#include "VTXUtf8.h"

using namespace Veltrix;

// The first byte picks the class; with 0x80 the text is read as a file.
std::vector<std::string> GeneratedSeeds()
{
    return {
        std::string(1, '\x00') + AttributeTrickNesting(40000),
        std::string(1, '\x81') + AttributeTrickPlistFile(40000),
        std::string(1, '\x02') + StrayClosingNesting(40000),
        std::string(1, '\x83') + AttributeTrickPlistFile(kMaxPlistNesting),
    };
}

namespace {

// Text the nesting check lets through nests no deeper in the XML library
// than the check counted.
void CheckNestingCount(const std::string& text)
{
    if (!utf8util::IsValidUtf8(text))
        return;
    for (const int encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
        if (!NestingWithinLimit(text, encoding))
            continue;
        KeepPlistWhiteSpace();
        TiXmlDocument doc;
        doc.Parse(text.c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
        const int depth = XmlTreeDepth(doc);
        // The innermost element may be a self-closing one, which the check does not count.
        KALX_FUZZ_CHECK(depth <= kMaxPlistNesting + 1 && (depth <= 1 || !NestingWithinLimit(text, encoding, depth - 2)),
                        "nesting counted below " + std::to_string(depth - 1) + "\n" + text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto& classes = AllRecordClasses();
    const SRecordClass& c = classes[data[0] % classes.size()];
    const bool asFile = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckNestingCount(text);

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

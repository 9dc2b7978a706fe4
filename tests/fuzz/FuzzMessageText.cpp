// Messages of every kind read from text. Whatever reads is written, and the
// written text reads and writes again to the same bytes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "FuzzSeeds.h"
#include "FuzzSupport.h"
#include "NestingTexts.h"
#include "VTXMessage.h"
#include "VTXProgramCfg.h"

using namespace Veltrix;

namespace {

using MakeMessage = std::function<boost::shared_ptr<CVTXMessage>()>;

// Built on the first call and returned unchanged after, so a given first byte maps to the same
// factory for the whole run; each factory makes a fresh object of its kind.
const std::vector<MakeMessage>& Kinds()
{
    static const std::vector<MakeMessage> kinds = {
        [] { return boost::make_shared<CVTXMessage>("", "", ""); },
        [] { return boost::make_shared<CVTXEvent>("", "", "", "", ""); },
        [] { return boost::make_shared<CVTXDataEvent<std::string>>("", "", "", "", ""); },
        [] { return boost::make_shared<CVTXDataEvent<VTXLong>>("", "", "", "", ""); },
        [] { return boost::make_shared<CVTXDataEvent<VTXLongPair>>("", "", "", "", ""); },
        [] {
            auto e = boost::make_shared<CVTXDataEvent<CVTXSerializablePtr>>("", "", "", "", "");
            // Gives the data event a program configuration record to read into, so the text has an
            // object of a known class to fill.
            e->SetData(boost::make_shared<CVTXProgramCfg>());
            return e;
        },
        [] { return boost::make_shared<CVTXConfigMessage>(); },
        [] {
            // Unlike the default-constructed configuration message above, this one starts with the
            // set command and its own record.
            return boost::make_shared<CVTXConfigMessage>("", "", "", "", CmdSet,
                                                         CVTXSerializablePtr(boost::make_shared<CVTXProgramCfg>()));
        },
        [] { return boost::make_shared<CVTXMessageEvent>("", "", "", "", "", IVTXMessagePtr()); },
    };
    return kinds;
}

}  // namespace

// The first byte picks the kind: a plain message, a configuration message with a record.
std::vector<std::string> GeneratedSeeds()
{
    return {std::string(1, '\x00') + AttributeTrickNesting(40000), std::string(1, '\x07') + StrayClosingNesting(40000)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // Worked example: with nine kinds, a first byte of 0x0B gives 11 % 9 = 2, the data event
    // carrying a string.
    const MakeMessage& make = Kinds()[data[0] % Kinds().size()];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    auto first = make();
    const int status = first->DeserializeFromString(text);
    // Text that does not read is not a failure; only text that reads must be written and read
    // back.
    if (status != 0)
        return 0;
    // Asks for the configuration text once on fuzzed content to run that path; the result is not
    // used.
    if (auto* config = dynamic_cast<CVTXConfigMessage*>(first.get()))
        config->GetConfigText();
    std::string once;
    KALX_FUZZ_CHECK(first->SerializeToString(once) == 0, text);
    auto second = make();
    KALX_FUZZ_CHECK(second->DeserializeFromString(once) == 0, once);
    std::string twice;
    KALX_FUZZ_CHECK(second->SerializeToString(twice) == 0, once);
    auto third = make();
    KALX_FUZZ_CHECK(third->DeserializeFromString(twice) == 0, twice);
    std::string thrice;
    KALX_FUZZ_CHECK(third->SerializeToString(thrice) == 0, twice);
    // The first write may differ from the input, so the fixed point is checked between the second
    // and third writes.
    KALX_FUZZ_CHECK(thrice == twice, twice + "\n" + thrice);
    return 0;
}

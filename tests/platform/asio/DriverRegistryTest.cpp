/*
 * Tests the process-wide driver registry and the host functions built on it: the built-in names
 * and their order, registering, replacing and removing names, a driver list that copies the
 * registry when constructed and loads drivers by name, driver names cut to a buffer, and host
 * calls with no driver loaded. The fixture copies the registry's entries before each test and
 * writes them back after, because the tests change shared state that later tests read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsioDriver.h"

using namespace Veltrix;

namespace {

// Restores the installed drivers after each test.
class DriverRegistryTest : public testing::Test {
protected:
    void SetUp() override { m_saved = CVTXAsioDriverRegistry::Entries(); }
    void TearDown() override { CVTXAsioDriverRegistry::SetEntries(m_saved); }

private:
    std::vector<CVTXAsioDriverRegistry::Entry> m_saved;
};

// Returns a factory rather than a driver: each call to it makes a new null driver reporting the
// given number of inputs, with its manual clock setting on.
VTXAsioDriverFactory Null(long inputs)
{
    return [inputs] {
        CVTXNullAsioDriver::Settings s;
        s.inputs = inputs;
        s.manualClock = true;
        return std::unique_ptr<IVTXAsioDriver>(new CVTXNullAsioDriver(s));
    };
}

TEST_F(DriverRegistryTest, InstalledFromTheStartInOrder)
{
    EXPECT_EQ(CVTXAsioDriverRegistry::Names(), (std::vector<std::string>{"JackRouter", "Dummy"}));
    EXPECT_NE(CVTXAsioDriverRegistry::Create("Dummy"), nullptr);
    EXPECT_EQ(CVTXAsioDriverRegistry::Create("dummy"), nullptr);  // names are exact
    EXPECT_EQ(CVTXAsioDriverRegistry::Create("Nope"), nullptr);
}

TEST_F(DriverRegistryTest, RegisterAppendsOrReplacesInPlaceAndUnregisterRemoves)
{
    // Registering a new name appends it; registering an existing name swaps the factory but keeps
    // the position, so JackRouter stays first.
    CVTXAsioDriverRegistry::Register("Test A", Null(3));
    CVTXAsioDriverRegistry::Register("JackRouter", Null(5));
    EXPECT_EQ(CVTXAsioDriverRegistry::Names(), (std::vector<std::string>{"JackRouter", "Dummy", "Test A"}));

    long in = 0, out = 0;
    // Create goes through the replacing factory, so the driver reports 5 inputs.
    CVTXAsioDriverRegistry::Create("JackRouter")->getChannels(&in, &out);
    EXPECT_EQ(in, 5);

    // Unregister reports true only when the name was there to remove.
    EXPECT_TRUE(CVTXAsioDriverRegistry::Unregister("Dummy"));
    EXPECT_FALSE(CVTXAsioDriverRegistry::Unregister("Dummy"));
    EXPECT_EQ(CVTXAsioDriverRegistry::Names(), (std::vector<std::string>{"JackRouter", "Test A"}));
}

TEST_F(DriverRegistryTest, DriverListReadsTheRegistryOnceAndLoadsByName)
{
    CVTXAsioDriverRegistry::SetEntries({{"Only", Null(2)}});
    CVTXAsioDriverList list;
    CVTXAsioDriverRegistry::Register("Later", Null(2));
    // The list was built before Later was registered and still counts one device.
    EXPECT_EQ(list.asioGetNumDev(), 1);

    EXPECT_TRUE(list.loadDriver("Only"));
    long in = 0, out = 0;
    // Loading makes that driver the one the global host functions reach, so it reports the 2
    // inputs of its factory.
    EXPECT_EQ(ASIOGetChannels(&in, &out), ASE_OK);
    EXPECT_EQ(in, 2);

    // Not in the list read at construction: fails, and the loaded driver is released.
    EXPECT_FALSE(list.loadDriver("Later"));
    EXPECT_EQ(ASIOGetChannels(&in, &out), ASE_NotPresent);
    EXPECT_FALSE(list.loadDriver(nullptr));
}

TEST_F(DriverRegistryTest, DriverNamesAreCutWholeCharacters)
{
    // 30 ASCII bytes and a two-byte character: a 32-byte field holds only the ASCII part.
    const std::string name = std::string(30, 'a') + "\xC3\xA9";
    // Worked example: the second name is 30 + 2 = 32 bytes; a size of 32 leaves 31 bytes before
    // the terminator, which would split the character, so only the 30 ASCII bytes are copied,
    // while 33 fits all 32.
    CVTXAsioDriverRegistry::SetEntries({{"Short", Null(1)}, {name, Null(1)}});
    CVTXAsioDriverList list;
    char buf[40];
    ASSERT_EQ(list.asioGetDriverName(0, buf, 32), ASE_OK);
    EXPECT_STREQ(buf, "Short");
    ASSERT_EQ(list.asioGetDriverName(1, buf, 32), ASE_OK);
    EXPECT_EQ(std::string(buf), std::string(30, 'a'));
    ASSERT_EQ(list.asioGetDriverName(1, buf, 33), ASE_OK);
    EXPECT_EQ(std::string(buf), name);
    // Rejected: an index past the end, a negative index and a null buffer.
    EXPECT_EQ(list.asioGetDriverName(2, buf, 32), ASE_InvalidParameter);
    EXPECT_EQ(list.asioGetDriverName(-1, buf, 32), ASE_InvalidParameter);
    EXPECT_EQ(list.asioGetDriverName(0, nullptr, 32), ASE_InvalidParameter);
}

TEST(AsioHostFunctions, WithoutADriverEveryCallAnswersNotPresent)
{
    // Exits first so no driver loaded by an earlier test remains; the exit in the array then also
    // answers not-present.
    ASIOExit();
    long a = 0, b = 0, c = 0, d = 0;
    ASIOSampleRate rate = 0;
    ASIOSamples pos = 0;
    ASIOTimeStamp stamp = 0;
    ASIOChannelInfo ci;
    ASIOBufferInfo bi;
    ASIOCallbacks cb;
    ASIODriverInfo info;
    const ASIOError results[] = {
        ASIOInit(&info),           ASIOExit(),
        ASIOStart(),               ASIOStop(),
        ASIOGetChannels(&a, &b),   ASIOGetLatencies(&a, &b),
        ASIOGetBufferSize(&a, &b, &c, &d),
        ASIOCanSampleRate(48000),  ASIOGetSampleRate(&rate),
        ASIOSetSampleRate(48000),  ASIOGetSamplePosition(&pos, &stamp),
        ASIOGetChannelInfo(&ci),   ASIOCreateBuffers(&bi, 1, 512, &cb),
        ASIODisposeBuffers(),      ASIOControlPanel(),
        ASIOOutputReady(),
    };
    for (size_t i = 0; i < sizeof results / sizeof results[0]; ++i)
        EXPECT_EQ(results[i], ASE_NotPresent) << "call " << i;
}

TEST(AsioHostFunctions, SampleTypeWidths)
{
    const std::pair<ASIOSampleType, int> widths[] = {
        {ASIOSTInt16LSB, 2}, {ASIOSTInt16MSB, 2}, {ASIOSTInt24LSB, 3}, {ASIOSTInt24MSB, 3}, {ASIOSTInt32LSB, 4},
        {ASIOSTFloat32LSB, 4}, {ASIOSTInt32LSB16, 4}, {ASIOSTInt32MSB24, 4}, {ASIOSTFloat64LSB, 8}, {31, 0}, {5, 0},
    };
    for (const auto& w : widths)
        EXPECT_EQ(ASIOSampleTypeWidth(w.first), w.second) << w.first;
}

}  // namespace

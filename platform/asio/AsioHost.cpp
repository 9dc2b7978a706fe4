/*
 * Implements the host functions over one process-wide driver pointer, which the driver list fills
 * through loadDriver and empties through removeCurrentDriver, its destructor or ASIOExit. Each
 * host function first answers ASE_NotPresent when no driver is loaded, then rejects null
 * out-pointers with ASE_InvalidParameter, and only then forwards to the driver. A host therefore
 * loads a driver through a list before ASIOInit, and after ASIOExit every call answers
 * ASE_NotPresent until a list loads one again.
 */
#include "AsioHost.h"

#include <cstring>
#include <memory>

#include "AsioDriver.h"

namespace {

// The one loaded driver of the process.
std::unique_ptr<Veltrix::IVTXAsioDriver> g_driver;

// Copies at most size - 1 bytes and always ends the text with a zero; strncpy fills the rest with
// zeros when the source is shorter, so a 20-byte message in the 124-byte field leaves no stale
// bytes behind it.
void CopyText(char* dst, std::size_t size, const char* src)
{
    std::strncpy(dst, src, size - 1);
    dst[size - 1] = '\0';
}

}  // namespace

// The packed 32-bit types such as ASIOSTInt32LSB24 hold fewer significant bits in a 4-byte
// container, so their width is 4; numbers such as 5 to 7 that name no type fall to 0.
int ASIOSampleTypeWidth(ASIOSampleType type)
{
    switch (type) {
    case ASIOSTInt16MSB:
    case ASIOSTInt16LSB:
        return 2;
    case ASIOSTInt24MSB:
    case ASIOSTInt24LSB:
        return 3;
    case ASIOSTInt32MSB:
    case ASIOSTFloat32MSB:
    case ASIOSTInt32MSB16:
    case ASIOSTInt32MSB18:
    case ASIOSTInt32MSB20:
    case ASIOSTInt32MSB24:
    case ASIOSTInt32LSB:
    case ASIOSTFloat32LSB:
    case ASIOSTInt32LSB16:
    case ASIOSTInt32LSB18:
    case ASIOSTInt32LSB20:
    case ASIOSTInt32LSB24:
        return 4;
    case ASIOSTFloat64MSB:
    case ASIOSTFloat64LSB:
        return 8;
    default:
        return 0;
    }
}

ASIOError ASIOInit(ASIODriverInfo* info)
{
    // Without a driver the message is still written when the caller gave an info block, so the
    // host can show why loading failed.
    if (!g_driver) {
        if (info)
            CopyText(info->errorMessage, sizeof info->errorMessage, "No ASIO Driver Found");
        return ASE_NotPresent;
    }
    if (!info)
        return ASE_InvalidParameter;
    // On a failed init the driver writes its own message into the 124-byte field.
    if (!g_driver->init(info->sysRef)) {
        g_driver->getErrorMessage(info->errorMessage);
        return ASE_NotPresent;
    }
    // The name field keeps the name the driver was installed under.
    info->driverVersion = g_driver->getDriverVersion();
    // Success overwrites any earlier message in the field.
    CopyText(info->errorMessage, sizeof info->errorMessage, "No ASIO Driver Error");
    return ASE_OK;
}

ASIOError ASIOExit()
{
    if (!g_driver)
        return ASE_NotPresent;
    // Destroying the driver runs its destructor; for the JACK driver that disposes the buffers,
    // stops and closes the client.
    g_driver.reset();
    return ASE_OK;
}

ASIOError ASIOStart() { return g_driver ? g_driver->start() : ASE_NotPresent; }
ASIOError ASIOStop() { return g_driver ? g_driver->stop() : ASE_NotPresent; }

ASIOError ASIOGetChannels(long* numInputChannels, long* numOutputChannels)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!numInputChannels || !numOutputChannels)
        return ASE_InvalidParameter;
    return g_driver->getChannels(numInputChannels, numOutputChannels);
}

ASIOError ASIOGetLatencies(long* inputLatency, long* outputLatency)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!inputLatency || !outputLatency)
        return ASE_InvalidParameter;
    return g_driver->getLatencies(inputLatency, outputLatency);
}

ASIOError ASIOGetBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!minSize || !maxSize || !preferredSize || !granularity)
        return ASE_InvalidParameter;
    return g_driver->getBufferSize(minSize, maxSize, preferredSize, granularity);
}

ASIOError ASIOCanSampleRate(ASIOSampleRate sampleRate)
{
    return g_driver ? g_driver->canSampleRate(sampleRate) : ASE_NotPresent;
}

ASIOError ASIOGetSampleRate(ASIOSampleRate* currentRate)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!currentRate)
        return ASE_InvalidParameter;
    return g_driver->getSampleRate(currentRate);
}

ASIOError ASIOSetSampleRate(ASIOSampleRate sampleRate)
{
    return g_driver ? g_driver->setSampleRate(sampleRate) : ASE_NotPresent;
}

ASIOError ASIOGetSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!sPos || !tStamp)
        return ASE_InvalidParameter;
    return g_driver->getSamplePosition(sPos, tStamp);
}

ASIOError ASIOGetChannelInfo(ASIOChannelInfo* info)
{
    if (!g_driver)
        return ASE_NotPresent;
    if (!info)
        return ASE_InvalidParameter;
    return g_driver->getChannelInfo(info);
}

ASIOError ASIOCreateBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                            ASIOCallbacks* callbacks)
{
    if (!g_driver)
        return ASE_NotPresent;
    // A channel count of zero or less is refused here; the buffer size is left to the driver's
    // AcceptBufferSize.
    if (!bufferInfos || numChannels <= 0 || !callbacks)
        return ASE_InvalidParameter;
    return g_driver->createBuffers(bufferInfos, numChannels, bufferSize, callbacks);
}

ASIOError ASIODisposeBuffers() { return g_driver ? g_driver->disposeBuffers() : ASE_NotPresent; }
ASIOError ASIOControlPanel() { return g_driver ? g_driver->controlPanel() : ASE_NotPresent; }
ASIOError ASIOOutputReady() { return g_driver ? g_driver->outputReady() : ASE_NotPresent; }

namespace Veltrix {

// The names are a snapshot: drivers registered after this list is built are not listed and cannot
// be loaded through it.
CVTXAsioDriverList::CVTXAsioDriverList() : m_names(CVTXAsioDriverRegistry::Names()) {}

CVTXAsioDriverList::~CVTXAsioDriverList()
{
    // Releases the loaded driver when this list's loadDriver succeeded and removeCurrentDriver has
    // not run since.
    if (m_loadedHere)
        removeCurrentDriver();
}

long CVTXAsioDriverList::asioGetNumDev() const { return static_cast<long>(m_names.size()); }

long CVTXAsioDriverList::asioGetDriverName(long index, char* name, long maxLength) const
{
    if (!name || maxLength <= 0 || index < 0 || index >= asioGetNumDev())
        return ASE_InvalidParameter;
    const std::string& text = m_names[static_cast<std::size_t>(index)];
    // For maxLength 5 and the 5-byte name "Café" (C, a, f, then a 2-byte é), n starts at 4, byte 4
    // is a continuation byte, so n drops to 3 and "Caf" is copied.
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxLength - 1));
    // Never cut inside a UTF-8 sequence.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(name, text.data(), n);
    name[n] = '\0';
    return ASE_OK;
}

bool CVTXAsioDriverList::loadDriver(const char* name)
{
    // The current driver is released before any check, so a failed load leaves no driver loaded at
    // all.
    removeCurrentDriver();
    if (!name)
        return false;
    bool installed = false;
    // Checks against the snapshot taken at construction; Create below can still answer null when
    // the registry has dropped the name since.
    for (const std::string& n : m_names)
        installed = installed || n == name;
    if (!installed)
        return false;
    std::unique_ptr<IVTXAsioDriver> driver = CVTXAsioDriverRegistry::Create(name);
    if (!driver)
        return false;
    g_driver = std::move(driver);
    m_loadedHere = true;
    return true;
}

void CVTXAsioDriverList::removeCurrentDriver()
{
    g_driver.reset();
    m_loadedHere = false;
}

}  // namespace Veltrix

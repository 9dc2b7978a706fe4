/*
 * Keeps a process-wide list of named driver factories behind one mutex, seeded with the router and
 * dummy drivers, and implements the ASIO calls drivers share. The base class owns a two-half
 * buffer per requested channel and hands the halves to the host in createBuffers. On each
 * RunBufferSwitch it silences the output half, calls the host and advances the sample position.
 * The null driver runs those switches from its own clock thread, or from Step when its settings
 * ask for a manual clock.
 */
#include "AsioDriver.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "JackRouterDriver.h"

namespace Veltrix {

namespace {

// Function-local statics are built on first use, so registry calls made during other static
// initialisation still find them ready.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CVTXAsioDriverRegistry::Entry>& RegistryEntries()
{
    static std::vector<CVTXAsioDriverRegistry::Entry> entries = {
        {kJackRouterDriverName, [] { return std::unique_ptr<IVTXAsioDriver>(new CVTXJackRouterDriver()); }},
        {kDummyDriverName, [] { return std::unique_ptr<IVTXAsioDriver>(new CVTXNullAsioDriver()); }},
    };
    return entries;
}

// Copies at most size - 1 bytes and always terminates. When the cut lands inside a UTF-8 sequence,
// it backs up to that sequence's lead byte. With size 5 and "abcé" (five bytes, é taking two), n
// starts at 4 on é's second byte, steps back to 3 and copies "abc".
void CopyText(char* dst, std::size_t size, const std::string& src)
{
    std::size_t n = std::min(src.size(), size - 1);
    while (n > 0 && n < src.size() && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

std::vector<std::string> CVTXAsioDriverRegistry::Names()
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    std::vector<std::string> names;
    for (const Entry& e : RegistryEntries())
        names.push_back(e.name);
    return names;
}

// The factory is copied under the lock and called after release, so a factory may use the registry
// itself without deadlocking on the mutex. An unknown name gives nullptr; with duplicate names the
// last wins.
std::unique_ptr<IVTXAsioDriver> CVTXAsioDriverRegistry::Create(const std::string& name)
{
    VTXAsioDriverFactory create;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        for (const Entry& e : RegistryEntries())
            if (e.name == name)
                create = e.create;
    }
    return create ? create() : nullptr;
}

// A known name keeps its place in the list and gets the new factory; a new name is appended.
void CVTXAsioDriverRegistry::Register(const std::string& name, VTXAsioDriverFactory create)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    for (Entry& e : RegistryEntries()) {
        if (e.name == name) {
            e.create = std::move(create);
            return;
        }
    }
    RegistryEntries().push_back({name, std::move(create)});
}

bool CVTXAsioDriverRegistry::Unregister(const std::string& name)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto& entries = RegistryEntries();
    auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; });
    if (it == entries.end())
        return false;
    entries.erase(it);
    return true;
}

// Returns a copy; together with SetEntries this lets a caller save the whole list and put it back
// later.
std::vector<CVTXAsioDriverRegistry::Entry> CVTXAsioDriverRegistry::Entries()
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    return RegistryEntries();
}

void CVTXAsioDriverRegistry::SetEntries(std::vector<Entry> entries)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    RegistryEntries() = std::move(entries);
}

ASIOTimeStamp VTXAsioNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ASIOTimeStamp>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---------------------------------------------------------------------------

CVTXAsioDriverBase::CVTXAsioDriverBase(std::string name, long version) : m_name(std::move(name)), m_version(version) {}

CVTXAsioDriverBase::~CVTXAsioDriverBase() = default;

void CVTXAsioDriverBase::getDriverName(char* name)
{
    if (name)
        CopyText(name, 32, m_name);
}

void CVTXAsioDriverBase::getErrorMessage(char* text)
{
    if (text)
        CopyText(text, 124, m_error);
}

void CVTXAsioDriverBase::SetError(const std::string& text) { m_error = text; }

ASIOError CVTXAsioDriverBase::getChannels(long* numInputChannels, long* numOutputChannels)
{
    *numInputChannels = InputCount();
    *numOutputChannels = OutputCount();
    return ASE_OK;
}

// Position counts the frames handed to the host so far and rises after each switch; the timestamp
// is taken at this call, not at the switch.
ASIOError CVTXAsioDriverBase::getSamplePosition(ASIOSamples* sPos, ASIOTimeStamp* tStamp)
{
    *sPos = m_samplePosition.load();
    *tStamp = VTXAsioNow();
    return ASE_OK;
}

// Channels are shown 1-based: input 0 is "in_1", output 3 is "out_4".
std::string CVTXAsioDriverBase::ChannelName(bool input, long channel) const
{
    return (input ? "in_" : "out_") + std::to_string(channel + 1);
}

// Active only when createBuffers made a buffer for that channel; an out-of-range channel fails
// before any field is written.
ASIOError CVTXAsioDriverBase::getChannelInfo(ASIOChannelInfo* info)
{
    const bool input = info->isInput != ASIOFalse;
    if (info->channel < 0 || info->channel >= (input ? InputCount() : OutputCount()))
        return ASE_InvalidParameter;
    info->isActive = ASIOFalse;
    for (const Buffer& b : m_buffers)
        if (b.input == input && b.channel == info->channel)
            info->isActive = ASIOTrue;
    info->channelGroup = 0;
    info->type = SampleType();
    CopyText(info->name, sizeof info->name, ChannelName(input, info->channel));
    return ASE_OK;
}

// Every check runs before anything is allocated or changed. These are: buffers already present,
// missing callbacks (asioMessage plus at least one switch callback), and any channel number
// outside its direction's count.
ASIOError CVTXAsioDriverBase::createBuffers(ASIOBufferInfo* bufferInfos, long numChannels, long bufferSize,
                                            ASIOCallbacks* callbacks)
{
    if (HasBuffers())
        return ASE_InvalidMode;
    if (!callbacks || !callbacks->asioMessage || (!callbacks->bufferSwitch && !callbacks->bufferSwitchTimeInfo))
        return ASE_InvalidParameter;
    for (long i = 0; i < numChannels; ++i) {
        const ASIOBufferInfo& info = bufferInfos[i];
        const long count = info.isInput ? InputCount() : OutputCount();
        if (info.channelNum < 0 || info.channelNum >= count)
            return ASE_InvalidParameter;
    }
    ASIOError accepted = AcceptBufferSize(bufferSize);
    if (accepted != ASE_OK)
        return accepted;

    // One zeroed block of two halves per channel. For example, 512 frames of a 4-byte sample type
    // give 2,048-byte halves in a 4,096-byte block.
    const std::size_t halfBytes = static_cast<std::size_t>(bufferSize) * ASIOSampleTypeWidth(SampleType());
    std::vector<Buffer> buffers(static_cast<std::size_t>(numChannels));
    for (long i = 0; i < numChannels; ++i) {
        Buffer& b = buffers[static_cast<std::size_t>(i)];
        b.input = bufferInfos[i].isInput != ASIOFalse;
        b.channel = bufferInfos[i].channelNum;
        b.data.reset(new (std::nothrow) unsigned char[2 * halfBytes]());
        if (!b.data)
            return ASE_NoMemory;
        b.halves[0] = b.data.get();
        b.halves[1] = b.data.get() + halfBytes;
    }
    // Moved in only after every allocation succeeded, so a failed allocation leaves the driver as
    // it was.
    m_buffers = std::move(buffers);
    m_bufferFrames = bufferSize;
    m_callbacks = callbacks;
    // The time-info callback is used only when the host supplies it and answers 1 to the support
    // query; otherwise the plain bufferSwitch runs.
    m_timeInfo = callbacks->bufferSwitchTimeInfo && callbacks->asioMessage(kAsioSupportsTimeInfo, 0, nullptr, nullptr) == 1;
    m_samplePosition = 0;

    // A failing driver hook drops the new buffers, size and callbacks again, and the host's buffer
    // pointers stay unwritten.
    ASIOError created = OnBuffersCreated();
    if (created != ASE_OK) {
        m_buffers.clear();
        m_bufferFrames = 0;
        m_callbacks = nullptr;
        return created;
    }
    for (long i = 0; i < numChannels; ++i) {
        bufferInfos[i].buffers[0] = m_buffers[static_cast<std::size_t>(i)].halves[0];
        bufferInfos[i].buffers[1] = m_buffers[static_cast<std::size_t>(i)].halves[1];
    }
    return ASE_OK;
}

ASIOError CVTXAsioDriverBase::disposeBuffers()
{
    // Refused on the switch thread because stop would wait for that same thread; otherwise
    // switches stop before the hook runs and the buffers are freed.
    if (!HasBuffers() || OnCallbackThread())
        return ASE_InvalidMode;
    stop();
    OnBuffersDisposing();
    m_buffers.clear();
    m_bufferFrames = 0;
    m_callbacks = nullptr;
    return ASE_OK;
}

void* CVTXAsioDriverBase::BufferHalf(bool input, long channel, long index) const
{
    if (index < 0 || index > 1)
        return nullptr;
    for (const Buffer& b : m_buffers)
        if (b.input == input && b.channel == channel)
            return b.halves[index];
    return nullptr;
}

void CVTXAsioDriverBase::RunBufferSwitch(long index)
{
    // A host that skips a period leaves silence, not the previous period again.
    const std::size_t halfBytes = static_cast<std::size_t>(m_bufferFrames) * ASIOSampleTypeWidth(SampleType());
    for (Buffer& b : m_buffers)
        if (!b.input)
            std::memset(b.halves[index], 0, halfBytes);

    // The host sees the position before this period; it rises by one buffer of frames after the
    // callback returns.
    if (m_timeInfo) {
        ASIOTime time;
        time.timeInfo.speed = 1.0;
        time.timeInfo.systemTime = VTXAsioNow();
        time.timeInfo.samplePosition = m_samplePosition.load();
        time.timeInfo.sampleRate = CurrentRate();
        time.timeInfo.flags = kSystemTimeValid | kSamplePositionValid;
        m_callbacks->bufferSwitchTimeInfo(&time, index, ASIOTrue);
    } else {
        m_callbacks->bufferSwitch(index, ASIOTrue);
    }
    m_samplePosition.fetch_add(m_bufferFrames);
}

// Reads m_callbacks once, so the checks and the call use the same pointer; the selector is sent
// only after the host says it supports it.
void CVTXAsioDriverBase::NotifyHost(long selector)
{
    ASIOCallbacks* callbacks = m_callbacks;
    if (callbacks && callbacks->asioMessage && callbacks->asioMessage(kAsioSelectorSupported, selector, nullptr, nullptr))
        callbacks->asioMessage(selector, 0, nullptr, nullptr);
}

// ---------------------------------------------------------------------------

CVTXNullAsioDriver::CVTXNullAsioDriver() : CVTXNullAsioDriver(Settings()) {}

CVTXNullAsioDriver::CVTXNullAsioDriver(Settings settings)
    : CVTXAsioDriverBase(kDummyDriverName, 1), m_settings(std::move(settings)), m_rate(m_settings.sampleRate)
{
}

CVTXNullAsioDriver::~CVTXNullAsioDriver()
{
    if (!OnCallbackThread())
        stop();
}

ASIOBool CVTXNullAsioDriver::init(void*) { return ASIOTrue; }

// Needs buffers; starting again while running does nothing. Under a manual clock no thread starts,
// and each Step runs one switch.
ASIOError CVTXNullAsioDriver::start()
{
    if (!HasBuffers())
        return ASE_InvalidMode;
    if (m_running.load())
        return ASE_OK;
    m_running = true;
    if (!m_settings.manualClock) {
        m_quit = false;
        m_clock = std::thread(&CVTXNullAsioDriver::ClockLoop, this);
    }
    return ASE_OK;
}

// Joining the clock thread ends timed switches. Taking the step lock then waits for a Step already
// in progress before clearing m_running.
ASIOError CVTXNullAsioDriver::stop()
{
    if (OnCallbackThread())
        return ASE_InvalidMode;
    if (m_clock.joinable()) {
        m_quit = true;
        m_clock.join();
    }
    // Waits for a manual step in progress.
    std::lock_guard<std::mutex> guard(m_stepLock);
    m_running = false;
    return ASE_OK;
}

// Marks the calling thread as the callback thread for the length of the switch. A stop or
// disposeBuffers made from inside the host callback is then refused rather than blocking on the
// step lock it holds. Returns false when stopped or without buffers.
bool CVTXNullAsioDriver::Step()
{
    std::lock_guard<std::mutex> guard(m_stepLock);
    if (!m_running.load() || !HasBuffers())
        return false;
    m_callbackThread = std::this_thread::get_id();
    RunBufferSwitch(m_index);
    m_index ^= 1;
    m_callbackThread = std::thread::id();
    return true;
}

// Period is 1e9 × frames / rate; 512 frames at 48,000 Hz give 10,666,666 ns. Deadlines are
// absolute, so a late wake-up does not shift the ones after it.
void CVTXNullAsioDriver::ClockLoop()
{
    m_callbackThread = std::this_thread::get_id();
    const auto period = std::chrono::nanoseconds(static_cast<long long>(1e9 * m_bufferFrames / m_rate));
    auto next = std::chrono::steady_clock::now();
    while (!m_quit.load()) {
        next += period;
        std::this_thread::sleep_until(next);
        if (m_quit.load())
            break;
        RunBufferSwitch(m_index);
        m_index ^= 1;
        // When more than one period behind, the next deadline counts from now instead of firing
        // the missed periods back to back.
        const auto now = std::chrono::steady_clock::now();
        if (now - next > period)
            next = now;  // fell behind: keep the period, drop the backlog
    }
    m_callbackThread = std::thread::id();
}

// The stored id is the clock thread for its whole run, or the thread inside Step during a step,
// and is empty otherwise.
bool CVTXNullAsioDriver::OnCallbackThread() const { return m_callbackThread.load() == std::this_thread::get_id(); }

ASIOError CVTXNullAsioDriver::getLatencies(long* inputLatency, long* outputLatency)
{
    *inputLatency = m_settings.bufferSize;
    *outputLatency = m_settings.bufferSize;
    return ASE_OK;
}

ASIOError CVTXNullAsioDriver::getBufferSize(long* minSize, long* maxSize, long* preferredSize, long* granularity)
{
    *minSize = *maxSize = *preferredSize = m_settings.bufferSize;
    *granularity = 0;
    return ASE_OK;
}

// Accepts the current rate, the configured rate or any rate in otherRates; anything else is
// ASE_NoClock.
ASIOError CVTXNullAsioDriver::canSampleRate(ASIOSampleRate sampleRate)
{
    if (sampleRate == m_rate || sampleRate == m_settings.sampleRate)
        return ASE_OK;
    for (ASIOSampleRate r : m_settings.otherRates)
        if (r == sampleRate)
            return ASE_OK;
    return ASE_NoClock;
}

ASIOError CVTXNullAsioDriver::getSampleRate(ASIOSampleRate* sampleRate)
{
    *sampleRate = m_rate;
    return ASE_OK;
}

ASIOError CVTXNullAsioDriver::setSampleRate(ASIOSampleRate sampleRate)
{
    if (canSampleRate(sampleRate) != ASE_OK)
        return ASE_NoClock;
    if (m_running.load() && sampleRate != m_rate)
        return ASE_InvalidMode;
    m_rate = sampleRate;
    return ASE_OK;
}

ASIOError CVTXNullAsioDriver::AcceptBufferSize(long bufferSize) const
{
    return bufferSize == m_settings.bufferSize ? ASE_OK : ASE_InvalidParameter;
}

}  // namespace Veltrix

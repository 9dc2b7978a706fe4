/*
 * Hosts one ASIO driver for the program. It loads a driver from a process-wide driver list,
 * creates a buffer for every input and output channel, and on each buffer switch turns the
 * driver's samples into float blocks, runs ProcessBuffers on them and turns the output blocks back
 * into the driver's format. Driver operations run directly only on the creating thread outside a
 * callback; from anywhere else MustDefer sends them into a fixed ring of slots that
 * PerformDeferredRequests later drains on that thread. The callback and StopNow coordinate through
 * m_inCallback and m_processEnabled, and callback durations, summed over roughly one second of
 * audio, feed GetCPULoad.
 */
#include "VTXAsioHost.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstring>

#include "AsioDriver.h"
#include "VTXSampleFormats.h"
#include "VTXUtf8.h"

namespace Veltrix {

namespace {

// The process-wide list of installed drivers and the host that made it.
CVTXAsioDriverList* g_driverList = nullptr;
// Only the host recorded here may delete g_driverList, so destroying an older host does not free a
// list that a newer host made.
const CVTXAsioHost* g_driverListOwner = nullptr;

// Qt translation context for every text this file passes through AsioText or
// QCoreApplication::translate.
const char* const kTranslationContext = "Veltrix::CVTXAsioInterface";

// Copies UTF-8 text into a fixed field, cut at a character boundary so that
// the terminator always fits.
void CopyUtf8(char* dst, std::size_t size, const std::string& src)
{
    // Requires size > 0. Backing off while the byte at the cut is a continuation byte (10xxxxxx)
    // keeps multi-byte sequences whole: with size 4 and "ab" followed by a 3-byte character, n
    // starts at 3, lands on a continuation byte and drops to 2, so only "ab" is copied.
    std::size_t n = std::min(src.size(), size - 1);
    while (n > 0 && n < src.size() && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

void CopyWide(char16_t* dst, std::size_t size, const std::u16string& src)
{
    // Requires size > 0. A low surrogate at the cut means the unit before it is the high half of a
    // pair, so the cut moves back one unit and drops the whole pair.
    std::size_t n = std::min(src.size(), size - 1);
    if (n > 0 && n < src.size() && src[n] >= 0xDC00 && src[n] <= 0xDFFF)
        --n;  // keep surrogate pairs whole
    std::memcpy(dst, src.data(), n * sizeof(char16_t));
    dst[n] = 0;
}

// UTF-16 to UTF-8 into a fixed buffer, without allocating (used off the
// creating thread).
void WideToFixedUtf8(const std::u16string& src, char* dst, std::size_t size)
{
    // o counts output bytes. A sequence is written only if it leaves room for the terminator, so
    // the text ends at a whole character and dst[o] always lies inside the buffer when size > 0.
    std::size_t o = 0;
    for (std::size_t i = 0; i < src.size(); ++i) {
        char32_t cp = src[i];
        // A valid high/low pair becomes one code point, e.g. D801 DC02 gives 0x10000 + (1 << 10) +
        // 2 = 0x10402, which takes the four-byte branch. A surrogate without its partner becomes
        // U+FFFD.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < src.size() && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (src[++i] - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        char enc[4];
        std::size_t len;
        if (cp < 0x80) {
            enc[0] = static_cast<char>(cp);
            len = 1;
        } else if (cp < 0x800) {
            enc[0] = static_cast<char>(0xC0 | (cp >> 6));
            enc[1] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 2;
        } else if (cp < 0x10000) {
            enc[0] = static_cast<char>(0xE0 | (cp >> 12));
            enc[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            enc[2] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 3;
        } else {
            enc[0] = static_cast<char>(0xF0 | (cp >> 18));
            enc[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            enc[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            enc[3] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 4;
        }
        // >= rather than > keeps one byte free for the terminator written after the loop.
        if (o + len >= size)
            break;
        std::memcpy(dst + o, enc, len);
        o += len;
    }
    dst[o] = '\0';
}

// Candidate rates only. GetSupportedSampleRates reports those among them that the loaded driver
// accepts.
const long kSupportedRateTable[] = {8000, 11025, 22050, 32000, 44100, 48000, 88200, 96000, 132300, 144000, 176400, 192000};

}  // namespace

// Translates an ASIO message in this file's context and returns it as UTF-8.
std::string AsioText(const char* sourceText)
{
    return QCoreApplication::translate(kTranslationContext, sourceText).toUtf8().toStdString();
}

std::string GetAsioErrorDescription(int code)
{
    // Entries are indexed by code - kAsioDriverFailedToStop, so their order must follow the error
    // codes from kAsioDriverFailedToStop to kAsioDriverFailedToOpenControlPanel.
    static const char* const texts[] = {
        "ASIO Driver failed to Stop",
        "ASIO Driver failed to Start",
        "ASIO Driver failed to dispose buffers",
        "ASIO Driver failed to Exit",
        "ASIO Driver failed to remove",
        "Unexpected ASIO Driver failure",
        "ASIO Driver invalid argument",
        "ASIO Driver failed to return its name",
        "ASIO Driver failed to return its channel name",
        "ASIO Driver not ready",
        "ASIO Driver canot handle the Sample Rate",
        "ASIO Driver failed to load",
        "ASIO Driver failed to initialize",
        "ASIO Driver failed to load static data",
        "ASIO Driver failed to create buffers",
        "ASIO Driver failed to open the Control Panel",
    };
    // Codes outside that range, 0 included, have no text and give an empty string.
    if (code < kAsioDriverFailedToStop || code > kAsioDriverFailedToOpenControlPanel)
        return std::string();
    return AsioText(texts[code - kAsioDriverFailedToStop]);
}

CVTXAsioHost::CVTXAsioHost() : m_creatingThread(std::this_thread::get_id())
{
    // Read here: finding the processors may read files, which the callback must not.
    SetProcessorCount(static_cast<int>(std::thread::hardware_concurrency()));
    // Slot i starts with sequence i, which marks it free for the producer whose position is i on
    // the first lap round the ring.
    for (std::size_t i = 0; i < kSlots; ++i)
        m_slots[i].sequence.store(i);
    // Each new host replaces the driver list and becomes its owner.
    delete g_driverList;
    g_driverList = new CVTXAsioDriverList();
    g_driverListOwner = this;
}

CVTXAsioHost::~CVTXAsioHost()
{
    // The driver is exited before the float blocks it fed are freed.
    if (m_loaded.load())
        UnloadNow();
    FreeFloatBuffers();
    if (g_driverListOwner == this) {
        delete g_driverList;
        g_driverList = nullptr;
        g_driverListOwner = nullptr;
    }
}

// --- requests of other threads -----------------------------------------------

bool CVTXAsioHost::MustDefer() const
{
    // Deferral is needed on any thread other than the creator, and also on the creator while it is
    // inside a buffer-switch callback, which a driver may run on that thread.
    const std::thread::id me = std::this_thread::get_id();
    return me != m_creatingThread || (m_inCallback.load() && m_callbackThread.load() == me);
}

bool CVTXAsioHost::Defer(Request kind, double value, const std::u16string* name, int index)
{
    // Producer side of a bounded multi-producer ring. A position is claimed by compare-exchange
    // only when its slot's sequence equals it. For example, at pos 3 the slot holds 3, the claim
    // moves m_enqueue to 4, the fields are filled in, and storing 4 publishes the slot to the
    // consumer.
    std::size_t pos = m_enqueue.load(std::memory_order_relaxed);
    Slot* slot;
    while (true) {
        slot = &m_slots[pos % kSlots];
        const std::size_t seq = slot->sequence.load(std::memory_order_acquire);
        // diff < 0 means the consumer has not yet freed this slot from the previous lap. diff > 0
        // means another producer claimed the position first, so the current position is reloaded.
        const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
        if (diff == 0) {
            if (m_enqueue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false;  // full: the request is dropped
        } else {
            pos = m_enqueue.load(std::memory_order_relaxed);
        }
    }
    slot->kind = kind;
    slot->index = index;
    slot->value = value;
    if (name)
        WideToFixedUtf8(*name, slot->name, sizeof slot->name);
    else
        slot->name[0] = '\0';
    // The release store makes the fields above visible to the PopRequest that sees this sequence.
    slot->sequence.store(pos + 1, std::memory_order_release);
    RequestDeferred();
    return true;
}

bool CVTXAsioHost::PopRequest(Request& kind, int& index, double& value, std::string& name)
{
    // Consumer side: a slot is ready when its sequence is pos + 1, set by Defer. A lower value
    // means the ring is empty.
    std::size_t pos = m_dequeue.load(std::memory_order_relaxed);
    Slot* slot;
    while (true) {
        slot = &m_slots[pos % kSlots];
        const std::size_t seq = slot->sequence.load(std::memory_order_acquire);
        const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos + 1);
        if (diff == 0) {
            if (m_dequeue.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                break;
        } else if (diff < 0) {
            return false;
        } else {
            pos = m_dequeue.load(std::memory_order_relaxed);
        }
    }
    kind = slot->kind;
    index = slot->index;
    value = slot->value;
    name = slot->name;
    // Storing pos + kSlots frees the slot for the producer that reaches it one lap later.
    slot->sequence.store(pos + kSlots, std::memory_order_release);
    return true;
}

int CVTXAsioHost::PerformDeferredRequests()
{
    // Returns 0 without touching the queue when called from a place that would itself have to
    // defer.
    if (MustDefer())
        return 0;
    int performed = 0;
    Request kind;
    int index;
    double value;
    std::string name;
    // Drains every queued request in order and returns how many ran, including ones that failed.
    while (PopRequest(kind, index, value, name)) {
        ++performed;
        switch (kind) {
        case Request::Start: StartDriver(); break;
        case Request::Stop: StopDriver(); break;
        case Request::SetSampleRate: SetSampleRate(value); break;
        case Request::Reset: ResetDriver(); break;
        case Request::Load:
            // Load failures are reported as a message because no caller is left to receive the
            // code.
            if (LoadDriver(utf8util::AnsiToWide(name)) != 0)
                SendReloadFailureReport();
            break;
        case Request::Unload: UnloadDriver(); break;
        case Request::Parameter: PerformParameterChange(index, value); break;
        }
    }
    return performed;
}

// Parameter changes are always queued, whatever the calling thread.
bool CVTXAsioHost::DeferParameterChange(int index, double value) { return Defer(Request::Parameter, value, nullptr, index); }

// --- callback ----------------------------------------------------------------

bool CVTXAsioHost::BeginCallback()
{
    // In-callback is raised before process-enabled is read, and StopDriver
    // clears process-enabled before it reads in-callback: one of them sees the other.
    m_callbackThread.store(std::this_thread::get_id());
    // The callback thread is recorded first, so MustDefer on that thread sees the flag and its
    // thread id.
    m_inCallback.store(true);
    if (!m_processEnabled.load()) {
        EndCallback();
        return false;
    }
    return true;
}

// Cleared in reverse order of BeginCallback. StopNow waits on m_inCallback.
void CVTXAsioHost::EndCallback()
{
    m_inCallback.store(false);
    m_callbackThread.store(std::thread::id());
}

void CVTXAsioHost::OnBufferSwitch(long index)
{
    if (!BeginCallback())
        return;
    // A driver stepped on the creating (GUI) thread leaves that thread as it is.
    if (std::this_thread::get_id() != m_creatingThread && TakeThreadPreparation()) {
        const VTXAudioThreadPreparation prepare = m_prepare.load();
        if (prepare) {
            const SVTXAudioThreadSetup setup = prepare();
            int none = 0;
            if (setup.error != 0)
                m_threadRefusal.compare_exchange_strong(none, setup.error);
        }
    }
    // Only the conversion and output-ready steps are timed, not the thread preparation.
    const ASIOTimeStamp start = VTXAsioNow();
    ConvertBuffers(index);
    if (m_state.outputReady)
        ASIOOutputReady();
    CountCallbackTime(VTXAsioNow() - start);
    EndCallback();
}

void CVTXAsioHost::ConvertBuffers(long index)
{
    // Without buffers (driver not loaded, or OpenDriver failed part way) or with an index other
    // than the two ASIO halves, nothing is touched.
    if (!m_loaded.load() || m_floatStore.empty() || (index != 0 && index != 1))
        return;
    const long frames = m_state.preferredSize;
    const std::size_t bytes = static_cast<std::size_t>(frames) * sizeof(float);
    const std::size_t inputs = m_floatInputs.size();
    const std::size_t outputs = m_floatOutputs.size();
    // Each output block starts as a copy of the input block with the same index, and outputs
    // without a matching input start silent. The input blocks at this point still hold what the
    // previous callback converted, because driver inputs are converted only after ProcessBuffers.
    for (std::size_t c = 0; c < outputs; ++c) {
        if (c < inputs)
            std::memcpy(m_floatOutputs[c], m_floatInputs[c], bytes);
        else
            std::memset(m_floatOutputs[c], 0, bytes);
    }

    ProcessBuffers();

    const bool jackRouter = m_jackRouterMode.load();
    std::size_t nextInput = 0, nextOutput = 0;
    // Buffer entries are paired with float blocks by order of appearance, separately for inputs
    // and outputs. A null half still consumes its block, so later channels keep their pairing.
    for (const ASIOBufferInfo& info : m_state.bufferInfos) {
        void* half = info.buffers[index];
        if (info.isInput) {
            if (nextInput >= inputs)
                continue;
            float* block = m_floatInputs[nextInput++];
            if (!half)
                continue;
            ConvertInput(half, block);
            // In JackRouter mode, gain is applied to inputs after conversion to float and to
            // outputs before conversion back.
            if (jackRouter)
                GainBlock(block, frames, kJackRouterInputGain);
        } else {
            if (nextOutput >= outputs)
                continue;
            float* block = m_floatOutputs[nextOutput++];
            if (jackRouter)
                GainBlock(block, frames, kJackRouterOutputGain);
            if (half)
                ConvertOutput(block, half);
        }
    }
}

void CVTXAsioHost::CountCallbackTime(std::int64_t nanoseconds)
{
    // Once m_rtLoadWindow callbacks are summed, the CPU seconds per processor go to m_load. For
    // example, at 48000 Hz with 480-frame buffers the window is 100 callbacks. If they take 0.2 s
    // in total on 4 processors, the load is 0.05 against a threshold of 1.0 s, and GetCPULoad
    // reports 5.
    m_loadTicks += nanoseconds;
    if (++m_loadCallbacks < m_rtLoadWindow.load())
        return;
    const double load = static_cast<double>(m_loadTicks) / (1e9 * m_processors.load());
    m_load = load;
    m_loadTicks = 0;
    // m_overload is only ever set here, never cleared.
    if (load > m_rtLoadThreshold.load())
        m_overload = true;
    m_loadCallbacks = 0;
}

// Counts below 1, such as a hardware_concurrency of 0, are treated as one processor so the
// division in CountCallbackTime stays defined.
void CVTXAsioHost::SetProcessorCount(int processors) { m_processors = processors > 0 ? processors : 1; }

int CVTXAsioHost::TakeThreadRefusal()
{
    // A refusal is handed out at most once for the host's lifetime. After the first nonzero
    // result, the call returns 0.
    if (m_threadRefusalReported)
        return 0;
    const int error = m_threadRefusal.exchange(0);
    if (error != 0)
        m_threadRefusalReported = true;
    return error;
}

void CVTXAsioHost::ConvertInput(void* half, float* block) const
{
    // All channels are converted with the sample type of the first channel entry. -1 is passed
    // when there are no entries.
    const long type = m_state.channelInfos.empty() ? -1 : m_state.channelInfos[0].type;
    ConvertSampleTypeToFloat(type, half, block, m_state.preferredSize);
}

void CVTXAsioHost::ConvertOutput(const float* block, void* half) const
{
    const long type = m_state.channelInfos.empty() ? -1 : m_state.channelInfos[0].type;
    ConvertFloatToSampleType(type, block, half, m_state.preferredSize);
}

// --- driver operations ---------------------------------------------------------

int CVTXAsioHost::LoadDriver(const std::u16string& name)
{
    // Queues the load under the same name and returns 0, so a deferred load's failure shows only
    // through SendReloadFailureReport.
    if (MustDefer()) {
        Defer(Request::Load, 0.0, &name);
        return 0;
    }
    StopDriver();
    UnloadDriver();
    // An empty name reopens whatever driver name is already stored in driverInfo.
    if (!name.empty())
        CopyUtf8(m_state.driverInfo.name, sizeof m_state.driverInfo.name, utf8util::WideToUtf8(name));
    if (OpenDriver() != 0)
        return kAsioDriverFailedToLoad;

    // The configuration is filled in from the running driver only after OpenDriver succeeds. On
    // failure it keeps the previous values.
    SetConfiguredDriverName(name.empty() ? std::string(m_state.driverInfo.name) : utf8util::WideToUtf8(name));
    m_jackRouterMode = GetConfiguredDriverName() == kJackRouterDriverName;

    ASIOSampleRate rate = 0.0;
    ASIOGetSampleRate(&rate);
    SetConfiguredSampleRate(rate);
    long minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
    SetConfiguredBufferSize(static_cast<VTXLong>(preferred));

    ClearConfiguredChannels();
    SetConfiguredLatencies(static_cast<VTXLong>(m_state.inputLatency), static_cast<VTXLong>(m_state.outputLatency));
    SetConfiguredSampleFormat(GetSampleTypeName());
    m_currentDriverName = GetConfiguredDriverName();

    // Inputs are listed first (input = 1), then outputs. The 64-unit buffer matches the size
    // GetChannelName writes.
    for (int input = 1; input >= 0; --input) {
        const long count = input ? GetInputChannelCount() : GetOutputChannelCount();
        for (long i = 0; i < count; ++i) {
            char16_t buffer[64] = {};
            GetChannelName(i, input != 0, buffer);
            SetConfiguredChannelName(input != 0, static_cast<VTXLong>(i), utf8util::WideToUtf8(buffer));
        }
    }
    SendDriverPropsChanged();
    SendConfiguration();
    return 0;
}

void CVTXAsioHost::FreeFloatBuffers()
{
    m_floatInputs.clear();
    m_floatOutputs.clear();
    m_floatStore.clear();
}

void CVTXAsioHost::SetLoadWindow(double rate, long preferredSize)
{
    // The window is about one second of callbacks, truncated. The threshold is that window's
    // length in seconds: 44100 Hz with 512 frames gives 86 callbacks and 86 * 512 / 44100 ≈ 0.9985
    // s. A zero rate or size gives a window of 1 and a threshold of 0, and GetCPULoad then reports
    // 0.
    long window = (rate > 0.0 && preferredSize > 0) ? static_cast<long>(rate / preferredSize) : 1;
    if (window < 1)
        window = 1;
    m_state.loadWindow = static_cast<int>(window);
    m_state.loadThreshold = rate > 0.0 ? static_cast<double>(window) * preferredSize / rate : 0.0;
    m_rtLoadWindow = m_state.loadWindow;
    m_rtLoadThreshold = m_state.loadThreshold;
}

int CVTXAsioHost::OpenDriver()
{
    // m_loaded is raised only on the last line, so any failure below leaves the host unloaded with
    // no float blocks.
    m_loaded = false;
    FreeFloatBuffers();
    // The buses must not keep pointing at the freed blocks.
    AttachFloatBuffers(nullptr, 0, nullptr, 0, 0);

    if (!g_driverList || !g_driverList->loadDriver(m_state.driverInfo.name))
        return kAsioDriverFailedToLoad;
    // The ASIO version is set before ASIOInit reads driverInfo.
    m_state.driverInfo.asioVersion = 2;
    if (ASIOInit(&m_state.driverInfo) != ASE_OK)
        return kAsioDriverFailedToInitialize;
    if (ASIOGetChannels(&m_state.inputChannels, &m_state.outputChannels) != ASE_OK)
        return kAsioDriverFailedToLoadStaticData;
    if (ASIOGetBufferSize(&m_state.minSize, &m_state.maxSize, &m_state.preferredSize, &m_state.granularity) != ASE_OK)
        return kAsioDriverFailedToLoadStaticData;

    ASIOSampleRate rate = 0.0;
    ASIOGetSampleRate(&rate);
    SetConfiguredSampleRate(rate);
    // When the driver's current rate is refused, 44100 is tried instead. If that is refused too,
    // loading fails.
    if (ASIOCanSampleRate(GetConfiguredSampleRate()) != ASE_OK) {
        m_state.sampleRate = 44100.0;
        SetConfiguredSampleRate(44100.0);
    }
    if (ASIOCanSampleRate(GetConfiguredSampleRate()) != ASE_OK || ASIOSetSampleRate(GetConfiguredSampleRate()) != ASE_OK)
        return kAsioDriverFailedToLoadStaticData;

    // Remembers whether the driver takes ASIOOutputReady, so that OnBufferSwitch calls it only
    // then.
    m_state.outputReady = ASIOOutputReady() == ASE_OK;

    for (int pass = 0; pass < 2; ++pass) {
        ASIOSampleRate current = 0.0;
        long minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
        ASIOGetSampleRate(&current);
        ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
        SetLoadWindow(current, preferred);
    }

    m_callbacks = HostCallbacks();
    if (CreateBuffers() != ASE_OK)
        return kAsioDriverFailedToCreateBuffers;

    // One zero-filled block per created buffer, inputs first, in the same order as bufferInfos.
    // m_floatStore owns the blocks and the input and output lists only point into them.
    const std::size_t frames = static_cast<std::size_t>(m_state.preferredSize);
    for (long i = 0; i < m_state.inputBuffers + m_state.outputBuffers; ++i) {
        m_floatStore.emplace_back(new float[frames]());
        (i < m_state.inputBuffers ? m_floatInputs : m_floatOutputs).push_back(m_floatStore.back().get());
    }
    AttachFloatBuffers(FloatInputs(), m_state.inputBuffers, FloatOutputs(), m_state.outputBuffers,
                       m_state.preferredSize);
    m_loaded = true;
    return 0;
}

int CVTXAsioHost::CreateBuffers()
{
    // A buffer is created for every channel the driver reported.
    m_state.inputBuffers = m_state.inputChannels;
    m_state.outputBuffers = m_state.outputChannels;
    const std::size_t entries = static_cast<std::size_t>(m_state.inputBuffers + m_state.outputBuffers);
    m_state.bufferInfos.assign(entries, ASIOBufferInfo());
    m_state.channelInfos.assign(entries, ASIOChannelInfo());
    for (std::size_t i = 0; i < entries; ++i) {
        const bool input = static_cast<long>(i) < m_state.inputBuffers;
        m_state.bufferInfos[i].isInput = input ? ASIOTrue : ASIOFalse;
        // Entries run inputs first, then outputs, and output channel numbers restart at 0. With 2
        // inputs and 4 outputs, entry 4 is output channel 2.
        m_state.bufferInfos[i].channelNum = input ? static_cast<long>(i) : static_cast<long>(i) - m_state.inputBuffers;
    }
    // m_callbacks must be filled in before this call, and it stays in use by the driver after it.
    ASIOError result = ASIOCreateBuffers(m_state.bufferInfos.data(), static_cast<long>(entries), m_state.preferredSize,
                                         &m_callbacks);
    if (result != ASE_OK)
        return static_cast<int>(result);
    for (std::size_t i = 0; i < entries; ++i) {
        m_state.channelInfos[i].channel = m_state.bufferInfos[i].channelNum;
        m_state.channelInfos[i].isInput = m_state.bufferInfos[i].isInput;
        result = ASIOGetChannelInfo(&m_state.channelInfos[i]);
        if (result != ASE_OK)
            return static_cast<int>(result);
    }
    // Channel infos and latencies are read only after buffers exist. The first failing step's
    // error is returned as it is.
    return static_cast<int>(ASIOGetLatencies(&m_state.inputLatency, &m_state.outputLatency));
}

int CVTXAsioHost::StartDriver()
{
    // When already running, only processing is re-enabled, which undoes a StopDriver whose actual
    // stop is still queued.
    if (m_running.load()) {
        m_processEnabled = true;
        return 0;
    }
    if (MustDefer()) {
        Defer(Request::Start);
        return 0;
    }
    m_processEnabled = true;
    SetStatusTimerRunning(false);
    // Reloads the driver first when the stored audio properties differ from the current ones.
    if (StoredAudioPropertiesDiffer() && LoadDriver(utf8util::AnsiToWide(GetConfiguredDriverName())) != 0)
        SendReloadFailureReport();

    m_loadTicks = 0;
    m_loadCallbacks = 0;
    m_load = 0.0;
    // The load figures and m_running are reset before ASIOStart, so a start that fails leaves the
    // host marked as stopped.
    m_running = false;
    if (!m_loaded.load())
        return kAsioDriverNotReady;

    SetConfiguredRunning(false);
    m_prepareThread = true;
    // The reload above passed through a stop, which disabled processing.
    m_processEnabled = true;
    if (ASIOStart() != ASE_OK)
        return kAsioDriverFailedToStart;
    m_resyncCount = 0;
    m_running = true;
    SetStatusTimerRunning(true);
    SetConfiguredRunning(true);
    SendConfiguration();
    NotifyRunning(1.0);
    return 0;
}

int CVTXAsioHost::StopDriver()
{
    // Processing is disabled before any deferral, so callbacks stop processing at once even while
    // the actual stop waits for the creating thread.
    m_processEnabled = false;
    if (MustDefer()) {
        Defer(Request::Stop);
        return 0;
    }
    return StopNow();
}

int CVTXAsioHost::StopNow()
{
    // Bounded by the length of the callback in progress; the driver's own stop
    // returns only after its last callback anyway.
    if (m_running.load())
        while (m_inCallback.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    SetStatusTimerRunning(false);
    m_running = false;
    // m_running is cleared before ASIOStop is called. When the driver fails to stop, the buffers
    // are not cleared and no stop is reported.
    if (ASIOStop() != ASE_OK)
        return kAsioDriverFailedToStop;
    ClearBuffers(false);
    SetConfiguredRunning(false);
    SendConfiguration();
    NotifyRunning(0.0);
    return 0;
}

int CVTXAsioHost::UnloadDriver()
{
    if (MustDefer()) {
        Defer(Request::Unload);
        return 0;
    }
    return UnloadNow();
}

int CVTXAsioHost::UnloadNow()
{
    // Driver exceptions come back as kAsioDriverUnexpectedFailure. m_loaded is cleared only when
    // both calls return normally.
    try {
        ASIODisposeBuffers();
        ASIOExit();
    } catch (...) {
        return kAsioDriverUnexpectedFailure;
    }
    m_loaded = false;
    return 0;
}

void CVTXAsioHost::ClearBuffers(bool skip)
{
    // skip leaves the blocks as they are. Outputs are cleared before inputs, and both are zeroed
    // for one preferred-size block.
    if (!m_loaded.load() || skip || m_floatStore.empty())
        return;
    const std::size_t bytes = static_cast<std::size_t>(m_state.preferredSize) * sizeof(float);
    for (float* block : m_floatOutputs)
        std::memset(block, 0, bytes);
    for (float* block : m_floatInputs)
        std::memset(block, 0, bytes);
}

int CVTXAsioHost::SetSampleRate(double rate)
{
    if (MustDefer()) {
        Defer(Request::SetSampleRate, rate);
        return 0;
    }
    long minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
    // The load window follows the requested rate before the driver is asked whether it accepts
    // that rate.
    SetLoadWindow(rate, preferred);
    if (ASIOCanSampleRate(rate) != ASE_OK)
        return kAsioDriverCannotHandleSampleRate;
    m_state.sampleRate = rate;
    // Reload failures are reported through a message, not returned, so 0 means only that the rate
    // was accepted.
    InitDriver(GetConfiguredDriverName());
    return 0;
}

void CVTXAsioHost::GetSupportedSampleRates(std::vector<VTXLong>& rates)
{
    // Appends to rates without clearing it first.
    for (long rate : kSupportedRateTable)
        if (ASIOCanSampleRate(static_cast<ASIOSampleRate>(rate)) == ASE_OK)
            rates.push_back(static_cast<VTXLong>(rate));
}

std::string CVTXAsioHost::GetSampleTypeName() const
{
    // The format is that of the first channel entry. A missing entry or an unknown type gives the
    // translated "Unknown Format".
    const char* name = m_state.channelInfos.empty() ? nullptr : SampleTypeName(m_state.channelInfos[0].type);
    return name ? std::string(name) : AsioText("Unknown Format");
}

int CVTXAsioHost::GetChannelName(long index, bool input, char16_t* buffer)
{
    if (!m_loaded.load())
        return kAsioDriverNotReady;
    if (!buffer)
        return kAsioDriverInvalidArgument;
    long entry;
    if (input) {
        // Output indexes are offset by the input count, following the entry order set in
        // CreateBuffers.
        if (index < 0 || index >= GetInputChannelCount())
            return kAsioDriverInvalidArgument;
        entry = index;
    } else {
        if (index < 0 || index >= GetOutputChannelCount())
            return kAsioDriverInvalidArgument;
        entry = GetInputChannelCount() + index;
    }
    if (entry >= static_cast<long>(m_state.channelInfos.size()))
        return kAsioDriverInvalidArgument;
    const ASIOChannelInfo& info = m_state.channelInfos[static_cast<std::size_t>(entry)];
    // A mismatch between the entry's direction and the requested one is refused.
    if ((info.isInput != ASIOFalse) != input)
        return kAsioDriverInvalidArgument;
    // One byte longer than the driver's field and zero-filled, so the name stays terminated even
    // when the driver fills the whole field.
    char name[sizeof info.name + 1] = {};
    std::memcpy(name, info.name, sizeof info.name);
    const std::u16string text =
        info.isActive ? utf8util::AnsiToWide(name) : utf8util::AnsiToWide(AsioText("Not active"));
    // buffer must hold 64 char16_t.
    CopyWide(buffer, 64, text);
    return 0;
}

int CVTXAsioHost::GetDriverName(long index, char16_t* buffer, long size)
{
    if (!buffer || size <= 0)
        return kAsioDriverInvalidArgument;
    if (index < 0 || index >= GetDriverCount())
        return kAsioDriverInvalidArgument;
    // Names are read into 32 bytes. size is the caller's buffer length in char16_t.
    char name[32] = {};
    if (g_driverList->asioGetDriverName(index, name, sizeof name) != ASE_OK)
        return kAsioDriverFailedToReturnName;
    CopyWide(buffer, static_cast<std::size_t>(size), utf8util::AnsiToWide(name));
    return 0;
}

int CVTXAsioHost::OpenControlPanel()
{
    if (!m_loaded.load())
        return kAsioDriverNotReady;
    try {
        // Exceptions from the driver's panel become kAsioDriverUnexpectedFailure instead of
        // propagating.
        return ASIOControlPanel() == ASE_OK ? 0 : kAsioDriverFailedToOpenControlPanel;
    } catch (...) {
        return kAsioDriverUnexpectedFailure;
    }
}

int CVTXAsioHost::GetCPULoad() const
{
    if (!m_loaded.load() || m_state.loadThreshold <= 0.0)
        return 0;
    // The load of the last window as a percentage of the window's length.
    return static_cast<int>(m_load.load() / m_state.loadThreshold * 100.0);
}

long CVTXAsioHost::GetInputChannelCount() const { return m_loaded.load() ? m_state.inputBuffers : 0; }
long CVTXAsioHost::GetOutputChannelCount() const { return m_loaded.load() ? m_state.outputBuffers : 0; }

double CVTXAsioHost::GetSampleRate() const
{
    ASIOSampleRate rate = 0.0;
    ASIOGetSampleRate(&rate);
    return rate;
}

long CVTXAsioHost::GetPreferredBufferSize() const
{
    long minSize = 0, maxSize = 0, preferred = 0, granularity = 0;
    ASIOGetBufferSize(&minSize, &maxSize, &preferred, &granularity);
    return preferred;
}

long CVTXAsioHost::GetChannelSampleType(bool input) const
{
    // Inputs start at entry 0 and outputs at entry inputBuffers. A direction without buffers gives
    // -1.
    const std::size_t entry = input ? 0 : static_cast<std::size_t>(m_state.inputBuffers);
    if ((input && m_state.inputBuffers <= 0) || (!input && m_state.outputBuffers <= 0) ||
        entry >= m_state.channelInfos.size())
        return -1;
    return m_state.channelInfos[entry].type;
}

int CVTXAsioHost::CanSampleRate(int rate, bool quiet)
{
    if (!m_loaded.load())
        return kAsioDriverNotReady;
    const ASIOError result = ASIOCanSampleRate(static_cast<ASIOSampleRate>(rate));
    if (result == ASE_OK)
        return 0;
    // quiet returns the driver's own ASIO error instead of the host's code.
    return quiet ? static_cast<int>(result) : kAsioDriverCannotHandleSampleRate;
}

long CVTXAsioHost::GetDriverCount() const { return g_driverList ? g_driverList->asioGetNumDev() : 0; }

// --- the module's driver steps -------------------------------------------------

void CVTXAsioHost::UpdateDriverList(bool send)
{
    std::vector<std::string> names;
    // Drivers whose name cannot be read are left out of the list.
    for (long i = 0; i < GetDriverCount(); ++i) {
        char16_t buffer[32] = {};
        if (GetDriverName(i, buffer, 32) == 0)
            names.push_back(utf8util::WideToUtf8(buffer));
    }
    SetConfiguredDriverNames(names);
    // With no drivers, the configured name becomes the translated "No ASIO Driver Installed!",
    // which ResetDriver later checks for.
    if (GetDriverCount() == 0) {
        const std::string text = AsioText("No ASIO Driver Installed!");
        SetConfiguredDriverName(text);
        SendErrorMessage(text);
    }
    if (send)
        SendConfiguration();
}

void CVTXAsioHost::FillAudioProperties()
{
    SetConfiguredLatencies(static_cast<VTXLong>(m_state.inputLatency), static_cast<VTXLong>(m_state.outputLatency));
    SetConfiguredSampleFormat(GetSampleTypeName());
    std::vector<VTXLong> rates;
    // Rates are probed on the driver that is loaded now.
    GetSupportedSampleRates(rates);
    SetConfiguredSupportedSampleRates(rates);
}

void CVTXAsioHost::LoadDriverAtStart(IVTXClock& clock, bool withServer)
{
    const std::string configured = GetConfiguredDriverName();
    const bool jackRouter = withServer && configured == kJackRouterDriverName;
    if (GetDriverCount() > 0) {
        // After a successful JackRouter load, 4 s of sleep on the clock gives the server time
        // before anything else runs.
        if (LoadDriver(utf8util::AnsiToWide(configured)) == 0) {
            FillAudioProperties();
            if (jackRouter)
                clock.Sleep(4000);
        } else if (jackRouter) {
            // A server that has just started may not take clients yet.
            for (int attempt = 0; attempt < 10; ++attempt) {
                clock.Sleep(200);
                if (LoadDriver(utf8util::AnsiToWide(configured)) == 0) {
                    FillAudioProperties();
                    m_currentDriverName = GetConfiguredDriverName();
                    clock.Sleep(4000);
                    NotifyInitResult(1.0);
                    return;
                }
            }
            m_currentDriverName = std::string("Unable to init ") + kJackRouterDriverName;
            NotifyInitResult(0.0);
            return;
        } else {
            // This placeholder stays only if none of the listed drivers loads. A successful
            // LoadDriver overwrites it with that driver's name.
            SetConfiguredDriverName(AsioText("No ASIO Driver ready!"));
            for (const std::string& name : GetConfiguredDriverNames()) {
                if (LoadDriver(utf8util::AnsiToWide(name)) == 0) {
                    FillAudioProperties();
                    break;
                }
            }
        }
    }
    m_currentDriverName = GetConfiguredDriverName();
    NotifyInitResult(1.0);
}

// Reloads by name and reports a failure as a message instead of returning it.
void CVTXAsioHost::InitDriver(const std::string& name)
{
    if (LoadDriver(utf8util::AnsiToWide(name)) != 0)
        SendReloadFailureReport();
}

void CVTXAsioHost::ResetDriver()
{
    if (MustDefer()) {
        Defer(Request::Reset);
        return;
    }
    if (GetConfiguredDriverName() == AsioText("No ASIO Driver Installed!"))
        return;
    // The running state is read before the reload, whose internal StopDriver clears it, so that a
    // running driver is started again afterwards.
    const bool ran = m_running.load();
    if (LoadDriver(utf8util::AnsiToWide(GetConfiguredDriverName())) != 0) {
        SendReloadFailureReport();
        return;
    }
    if (ran)
        StartDriver();
}

std::string CVTXAsioHost::ReloadFailureText() const
{
    if (GetDriverCount() == 0)
        return AsioText("No ASIO Driver Installed!");
    // The configured driver name fills %1 and the translated " driver" fills %2.
    const QString text = QCoreApplication::translate(kTranslationContext, "Can't initialize the %1 %2!")
                             .arg(QString::fromUtf8(GetConfiguredDriverName().c_str()),
                                  QCoreApplication::translate(kTranslationContext, " driver"));
    return text.toUtf8().toStdString();
}

// Reports through the same error message path as UpdateDriverList.
void CVTXAsioHost::SendReloadFailureReport() { SendErrorMessage(ReloadFailureText()); }

}  // namespace Veltrix

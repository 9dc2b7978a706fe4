/*
 * Declares the structs and interfaces that pass audio, parameter changes, events and transport
 * data to an audio processor. IAudioProcessor receives a ProcessSetup through setupProcessing and
 * a ProcessData through each process call. ProcessData bundles pointers to bus buffers,
 * parameter-change lists, event lists and a ProcessContext; each pointer defaults to null. The
 * static_asserts at the end fix every struct's size and field offsets, because these structs are
 * shared as raw memory and must match that layout exactly.
 */
#pragma once

// The audio processor side: process set-up and data, parameter changes and
// event lists handed to each process call.

#include "Vst3Base.h"

namespace vst3 {

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using Speaker = uint64;
using BusDirection = int32;
using MediaType = int32;

enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };

namespace SpeakerArr {
constexpr SpeakerArrangement kEmpty = 0;
// Each speaker is one bit of the arrangement. Mono is the single bit 19 and stereo is bits 0 and
// 1, so GetChannelCount gives 1 for kMono and 2 for kStereo.
constexpr SpeakerArrangement kMono = Speaker(1) << 19;
constexpr SpeakerArrangement kStereo = Speaker(1) << 0 | Speaker(1) << 1;

// Counts the set bits, one per speaker. Each pass clears the lowest set bit: for kStereo, 0b11
// becomes 0b10 and then 0, so there are two passes and the result is 2. kEmpty returns 0 without a
// pass.
inline int32 GetChannelCount(SpeakerArrangement arr)
{
    int32 n = 0;
    for (; arr; arr &= arr - 1)
        ++n;
    return n;
}
}  // namespace SpeakerArr

class IParamValueQueue : public FUnknown {
public:
    virtual ParamID getParameterId() = 0;
    virtual int32 getPointCount() = 0;
    // The offset and value come back through the reference arguments; the tresult only tells
    // whether the point was found.
    virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;

    KALX_VST3_IID(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
};

class IParameterChanges : public FUnknown {
public:
    virtual int32 getParameterCount() = 0;
    // The queues belong to the list; no reference is added for the caller.
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // The position of the queue in the list comes back through index.
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;

    KALX_VST3_IID(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
};

// Field order is part of the shared layout. The asserts check only the size (2+2+4+4+4+4 = 20), so
// a reordering would pass them and still break the layout.
struct NoteOnEvent {
    int16 channel;
    int16 pitch;
    float tuning;
    float velocity;
    int32 length;
    int32 noteId;
};

struct NoteOffEvent {
    int16 channel;
    int16 pitch;
    float velocity;
    int32 noteId;
    // Unlike NoteOnEvent, tuning comes after noteId here; the order is kept as it stands.
    float tuning;
};

struct DataEvent {
    enum DataTypes : uint32 { kMidiSysEx = 0 };
    uint32 size;
    uint32 type;
    const uint8* bytes;
};

struct PolyPressureEvent {
    int16 channel;
    int16 pitch;
    float pressure;
    int32 noteId;
};

struct NoteExpressionValueEvent {
    uint32 typeId;
    int32 noteId;
    double value;
};

struct NoteExpressionTextEvent {
    uint32 typeId;
    int32 noteId;
    uint32 textLen;
    const TChar* text;
};

struct ChordEvent {
    int16 root;
    int16 bassNote;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct ScaleEvent {
    int16 root;
    int16 mask;
    uint16 textLen;
    const TChar* text;
};

struct LegacyMIDICCOutEvent {
    uint8 controlNumber;
    int8 channel;
    int8 value;
    int8 value2;
};

// Copied whole by event lists, so its size must match exactly.
struct Event {
    enum EventFlags : uint16 { kIsLive = 1 << 0, kUserReserved1 = 1 << 14, kUserReserved2 = 1 << 15 };
    enum EventTypes : uint16 {
        kNoteOnEvent = 0,
        kNoteOffEvent = 1,
        kDataEvent = 2,
        kPolyPressureEvent = 3,
        kNoteExpressionValueEvent = 4,
        kNoteExpressionTextEvent = 5,
        kChordEvent = 6,
        kScaleEvent = 7,
        // 65535 is the largest value the uint16 type field can hold.
        kLegacyMIDICCOutEvent = 65535,
    };

    int32 busIndex;
    int32 sampleOffset;
    TQuarterNotes ppqPosition;
    uint16 flags;
    uint16 type;
    // The payload union starts at offset 24, not 20. The type field ends at 20, and the union
    // needs 8-byte alignment for its double and pointer members. Its largest member is
    // NoteExpressionTextEvent at 24 bytes, so Event totals 24 + 24 = 48.
    union {
        NoteOnEvent noteOn;
        NoteOffEvent noteOff;
        DataEvent data;
        PolyPressureEvent polyPressure;
        NoteExpressionValueEvent noteExpressionValue;
        NoteExpressionTextEvent noteExpressionText;
        ChordEvent chord;
        ScaleEvent scale;
        LegacyMIDICCOutEvent midiCCOut;
    };
};

class IEventList : public FUnknown {
public:
    virtual int32 getEventCount() = 0;
    virtual tresult getEvent(int32 index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;

    KALX_VST3_IID(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
};

struct ProcessSetup {
    // These defaults mean realtime, 32-bit samples, and zero block size and rate until a setup
    // fills them in.
    int32 processMode = kRealtime;
    int32 symbolicSampleSize = kSample32;
    int32 maxSamplesPerBlock = 0;
    SampleRate sampleRate = 0.0;
};

struct AudioBusBuffers {
    int32 numChannels = 0;
    // Bit c set: channel c is silent.
    uint64 silenceFlags = 0;
    // Both pointers share offset 16. The symbolicSampleSize fields, kSample32 or kSample64, go
    // with reading them as float or double channel arrays.
    union {
        Sample32** channelBuffers32 = nullptr;
        Sample64** channelBuffers64;
    };
};

struct FrameRate {
    enum FrameRateFlags : uint32 { kPullDownRate = 1 << 0, kDropRate = 1 << 1 };
    uint32 framesPerSecond;
    uint32 flags;
};

struct Chord {
    uint8 keyNote;
    uint8 rootNote;
    int16 chordMask;
};

// Transport information handed with each process call. The sample rate and
// the position in samples are always valid; every other field only when its
// flag in state says so.
struct ProcessContext {
    // The state bits run from bit 1 upward, with bits 0, 4 to 7 and 16 unused. The first three
    // bits describe transport state, and the rest mark fields as valid.
    enum StatesAndFlags : uint32 {
        kPlaying = 1 << 1,
        kCycleActive = 1 << 2,
        kRecording = 1 << 3,
        kSystemTimeValid = 1 << 8,
        kProjectTimeMusicValid = 1 << 9,
        kTempoValid = 1 << 10,
        kBarPositionValid = 1 << 11,
        kCycleValid = 1 << 12,
        kTimeSigValid = 1 << 13,
        kSmpteValid = 1 << 14,
        kClockValid = 1 << 15,
        kContTimeValid = 1 << 17,
        kChordValid = 1 << 18,
    };

    uint32 state;
    SampleRate sampleRate;
    TSamples projectTimeSamples;
    int64 systemTime;
    TSamples continousTimeSamples;
    TQuarterNotes projectTimeMusic;
    TQuarterNotes barPositionMusic;
    TQuarterNotes cycleStartMusic;
    TQuarterNotes cycleEndMusic;
    double tempo;
    int32 timeSigNumerator;
    int32 timeSigDenominator;
    Chord chord;
    int32 smpteOffsetSubframes;
    FrameRate frameRate;
    int32 samplesToNextClock;
};

// numInputs and numOutputs count the AudioBusBuffers entries at inputs and outputs. With the
// defaults of zero and null, there are no buses.
struct ProcessData {
    int32 processMode = kRealtime;
    int32 symbolicSampleSize = kSample32;
    int32 numSamples = 0;
    int32 numInputs = 0;
    int32 numOutputs = 0;
    AudioBusBuffers* inputs = nullptr;
    AudioBusBuffers* outputs = nullptr;
    IParameterChanges* inputParameterChanges = nullptr;
    IParameterChanges* outputParameterChanges = nullptr;
    IEventList* inputEvents = nullptr;
    IEventList* outputEvents = nullptr;
    ProcessContext* processContext = nullptr;
};

class IAudioProcessor : public FUnknown {
public:
    // inputs and outputs are arrays of numIns and numOuts arrangements, one per bus.
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                       int32 numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
    virtual uint32 getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32 getTailSamples() = 0;

    KALX_VST3_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
};

// Which optional fields of ProcessContext a processor reads; a host need fill
// only those. Asked of the processor before setupProcessing.
class IProcessContextRequirements : public FUnknown {
public:
    // Each bit names one optional ProcessContext field or group that the processor reads.
    enum Flags : uint32 {
        kNeedSystemTime = 1 << 0,
        kNeedContinousTimeSamples = 1 << 1,
        kNeedProjectTimeMusic = 1 << 2,
        kNeedBarPositionMusic = 1 << 3,
        kNeedCycleMusic = 1 << 4,
        kNeedSamplesToNextClock = 1 << 5,
        kNeedTempo = 1 << 6,
        kNeedTimeSignature = 1 << 7,
        kNeedChord = 1 << 8,
        kNeedFrameRate = 1 << 9,
        kNeedTransportState = 1 << 10,
    };

    virtual uint32 getProcessContextRequirements() = 0;

    KALX_VST3_IID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
};

static_assert(sizeof(NoteOnEvent) == 20 && sizeof(NoteOffEvent) == 16, "note event sizes");
static_assert(sizeof(DataEvent) == 16 && offsetof(DataEvent, bytes) == 8, "DataEvent layout");
static_assert(sizeof(NoteExpressionValueEvent) == 16 && offsetof(NoteExpressionValueEvent, value) == 8,
              "NoteExpressionValueEvent layout");
static_assert(sizeof(NoteExpressionTextEvent) == 24 && offsetof(NoteExpressionTextEvent, text) == 16,
              "NoteExpressionTextEvent layout");
static_assert(sizeof(ChordEvent) == 16 && sizeof(ScaleEvent) == 16, "chord and scale event sizes");
// The 48 bytes are 24 for the head (busIndex, sampleOffset, ppqPosition, flags, type and padding)
// plus 24 for the largest payload.
static_assert(sizeof(Event) == 48, "Event size");
static_assert(offsetof(Event, sampleOffset) == 4 && offsetof(Event, ppqPosition) == 8, "Event head");
static_assert(offsetof(Event, flags) == 16 && offsetof(Event, type) == 18, "Event flags and type");
static_assert(offsetof(Event, noteOn) == 24 && offsetof(Event, data) == 24, "Event payload");

// Three int32 fields sit at 0, 4 and 8. Four bytes of padding bring the double to 16, so the
// struct is 24 bytes.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, maxSamplesPerBlock) == 8, "ProcessSetup layout");
static_assert(offsetof(ProcessSetup, sampleRate) == 16, "ProcessSetup sample rate");

// numChannels sits at 0 with 4 bytes of padding, silenceFlags at 8, and the pointer at 16. The
// total of 24 assumes 8-byte pointers.
static_assert(sizeof(AudioBusBuffers) == 24, "AudioBusBuffers size");
static_assert(offsetof(AudioBusBuffers, silenceFlags) == 8, "AudioBusBuffers silence flags");
static_assert(offsetof(AudioBusBuffers, channelBuffers32) == 16 && offsetof(AudioBusBuffers, channelBuffers64) == 16,
              "AudioBusBuffers channels");

static_assert(sizeof(FrameRate) == 8 && sizeof(Chord) == 4, "FrameRate and Chord sizes");
// state is at 0 with 4 bytes of padding. Nine 8-byte fields run from 8 to 72, with tempo at 72.
// The two int32 signature fields follow at 80 and 84, chord at 88 and smpteOffsetSubframes at 92.
// frameRate sits at 96 and samplesToNextClock at 104, and padding brings the struct to 112.
static_assert(sizeof(ProcessContext) == 112, "ProcessContext size");
static_assert(offsetof(ProcessContext, sampleRate) == 8 && offsetof(ProcessContext, projectTimeSamples) == 16,
              "ProcessContext head");
static_assert(offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, chord) == 88, "ProcessContext music");
static_assert(offsetof(ProcessContext, frameRate) == 96 && offsetof(ProcessContext, samplesToNextClock) == 104,
              "ProcessContext tail");

// Five int32 counts fill 0 to 20, and 4 bytes of padding align the seven pointers to start at 24.
// processContext lands at 72, for 80 bytes in all.
static_assert(sizeof(ProcessData) == 80, "ProcessData size");
static_assert(offsetof(ProcessData, numSamples) == 8 && offsetof(ProcessData, numOutputs) == 16, "ProcessData counts");
static_assert(offsetof(ProcessData, inputs) == 24 && offsetof(ProcessData, outputs) == 32, "ProcessData buses");
static_assert(offsetof(ProcessData, inputParameterChanges) == 40 && offsetof(ProcessData, outputParameterChanges) == 48,
              "ProcessData parameter changes");
static_assert(offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, outputEvents) == 64,
              "ProcessData events");
static_assert(offsetof(ProcessData, processContext) == 72, "ProcessData context");

}  // namespace vst3

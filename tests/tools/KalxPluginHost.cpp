// Drives one VST3 plug-in from the command line, as the engine would: loads
// the bundle, lists its classes and parameters, applies a state, feeds a WAV
// file (or silence) block by block with parameter points and configuration
// messages at given blocks, writes the output WAV, and logs what the plug-in
// reports (output parameter changes, messages, its state) as JSON lines.
// It is a Qt application: plug-ins whose engines live on Qt's event loop get
// their events between blocks, while it waits for the pace and while it
// lingers at the end.

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QSettings>
#include <QString>

#include <boost/make_shared.hpp>

#include "VTXDataMessage.h"
#include "VTXEventTypes.h"
#include "VTXMessage.h"
#include "VTXThreadsEnd.h"
#include "VTXUtf8.h"
#include "PluginHosting/VTXVST3EditorConnectionPoint.h"
#include "PluginHosting/VTXVST3HostObjects.h"
#include "PluginHosting/VTXVST3ParameterChanges.h"
#include "Vst3Component.h"
#include "Vst3Controller.h"
#include "Vst3Module.h"
#include "Vst3Uid.h"

using namespace vst3;
using namespace Veltrix;

namespace {

const char kUsage[] =
    "usage: KalxPluginHost --plugin <bundle or library> [options]\n"
    "  --class <name>              processor class (default: the first audio module class)\n"
    "  --list                      log the factory, classes, buses, units and parameters\n"
    "  --state <text>              the component's state: its setState, then the\n"
    "                              controller's setComponentState with the same bytes\n"
    "  --state-file <path>         the same, from a file\n"
    "  --state-out <path>          write the component's state at the end\n"
    "  --in <file.wav>             audio fed block by block\n"
    "  --blocks <n>                without --in: n blocks of silence\n"
    "  --channels <n>              without --in: channels of the silence (2)\n"
    "  --out <file.wav>            the output bus's audio (32-bit float WAV)\n"
    "  --out-channels <n>          channels written (default: as many as fed)\n"
    "  --rate <hz>                 sample rate (default: the file's, else 48000)\n"
    "  --block <frames>            frames per block (512)\n"
    "  --pace <multiple>           run the blocks at this multiple of real time\n"
    "                              (default: as fast as possible)\n"
    "  --out-fill <value>          the value output buffers hold before each block (0)\n"
    "  --param <block>:<id>:<value>[:<offset>]    a parameter point\n"
    "  --config <block>:<command>:<address>[:<data>]  a configuration message\n"
    "  --message <block>:<text>    a message text sent as is\n"
    "  --message-file <block>:<path>\n"
    "  --cycles <n>                the set-up, activation, blocks and messages n times (1);\n"
    "                              with more than one, inactive after each and its state logged\n"
    "  --linger <ms>               after the last block and messages, keep processing\n"
    "                              events this long before the plug-in is terminated\n"
    "  --settings-dir <dir>        Qt's system and user settings files under <dir>\n"
    "                              (machine settings: <dir>/Veltrona/Registry.ini)\n"
    "  --log <path>                JSON lines (default: standard output)\n"
    "  --quiet                     no JSON lines (timing runs: their formatting is\n"
    "                              the host's cost, not the plug-in's)\n"
    "Messages and points go to the plug-in before the block's process call;\n"
    "messages for blocks past the end are sent after the last block.\n";

// ------------------------------------------------------------------ JSON

std::string JsonText(const std::string& raw)
{
    // Bytes that are not valid UTF-8 are read as the system's ANSI code page and converted, so
    // every string logged is UTF-8 that a JSON reader accepts.
    const std::string text = utf8util::IsValidUtf8(raw) ? raw : utf8util::WideToUtf8(utf8util::AnsiToWide(raw));
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                out += esc;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// Builds one JSON object as text: the constructor writes the "event" key first, each call appends
// one key in call order, and Done closes the object. Keys are not checked for repeats.
class JsonLine {
public:
    explicit JsonLine(const char* event) { Str("event", event); }
    JsonLine& Str(const char* key, const std::string& value) { return Raw(key, JsonText(value)); }
    JsonLine& Int(const char* key, long long value) { return Raw(key, std::to_string(value)); }
    JsonLine& Bool(const char* key, bool value) { return Raw(key, value ? "true" : "false"); }
    // JSON has no NaN or infinity, so those are written as null; %.17g gives enough digits for the
    // text to read back as the same double.
    JsonLine& Num(const char* key, double value)
    {
        if (!std::isfinite(value))
            return Raw(key, "null");
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        return Raw(key, text);
    }
    // Takes text that is already JSON (a number, literal or quoted string) and appends it
    // unquoted, which is how Int, Bool, Num and callers passing "null" avoid a second escaping.
    JsonLine& Raw(const char* key, const std::string& json)
    {
        // The first key opens the brace and each later one is preceded by a comma; a line with
        // only its event key comes out as {"event":"name"}.
        m_text += m_text.empty() ? "{" : ",";
        m_text += JsonText(key) + ":" + json;
        return *this;
    }
    // Does not change the line, so it can be called again.
    std::string Done() const { return m_text + "}"; }

private:
    std::string m_text;
};

// Where Log writes: standard output, or the --log file that main opens and puts here; main sets it
// back to stdout before that file is closed.
FILE* g_log = stdout;
bool g_quiet = false;
// Set by Run and SendMessages before they call into the plug-in, so the callbacks that log (taps,
// handler, host events) can say which block they came in.
int g_block = -1;  // the block being run, -1 before the first

// Does nothing under --quiet. Flushing after each line puts it in the log as soon as it is
// written, so a reader can follow a run while it goes on.
void Log(const JsonLine& line)
{
    if (g_quiet)
        return;
    const std::string text = line.Done();
    std::fwrite(text.data(), 1, text.size(), g_log);
    std::fputc('\n', g_log);
    std::fflush(g_log);
}

// Reads the 16-bit string up to its terminator and converts it to UTF-8.
std::string Text16(const char16* s)
{
    return utf8util::WideToUtf8(std::u16string(s, StringLength16(s)));
}

// The fixed-size name arrays of the plug-in info structs need not be zero-terminated when full, so
// the length is bounded by the array's size.
std::string Field(const char* s, std::size_t size)
{
    return std::string(s, strnlen(s, size));
}

// ------------------------------------------------------------- options

struct ParamPoint {
    // The point is added in the block with this index, at this sample offset within it; value is
    // passed as given, with no range check.
    int block;
    ParamID id;
    double value;
    int32 offset;
};

struct Outgoing {
    // Messages with the same block are sent in command-line order, before that block's process
    // call.
    int block;
    std::string text;
};

// The sentinels: blocks -1 means --blocks was not given, rate 0 means the file's rate or 48000,
// pace 0 means no waiting, outChannels 0 means as many channels as are fed.
struct Options {
    std::string plugin, className, stateText, stateOut, in, out, logPath, settingsDir;
    bool list = false, haveState = false, quiet = false;
    long blocks = -1;
    int channels = 2, outChannels = 0, blockSize = 512;
    double rate = 0;
    double pace = 0;
    long lingerMs = 0;
    long cycles = 1;
    float outFill = 0.0f;
    std::vector<ParamPoint> points;
    std::vector<Outgoing> messages;
};

// Reads the whole file as bytes, with no conversion; fails only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    std::ostringstream s;
    s << f.rdbuf();
    text = s.str();
    return true;
}

// Splits "a:b:c..." into at most n parts; the last keeps its colons.
std::vector<std::string> Split(const std::string& text, std::size_t n)
{
    // The loop stops one part short of n so the last part takes the rest: Split("2:a:b:c", 2)
    // gives "2" and "a:b:c", and text with no colon gives one part.
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (parts.size() + 1 < n) {
        const std::size_t colon = text.find(':', from);
        if (colon == std::string::npos)
            break;
        parts.push_back(text.substr(from, colon - from));
        from = colon + 1;
    }
    parts.push_back(text.substr(from));
    return parts;
}

// errno is cleared first so an out-of-range number (ERANGE) is caught; requiring *end to be the
// terminator rejects "12x", and empty text is rejected too.
bool ToLong(const std::string& text, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == 0 && errno == 0;
}

// A value that overflows comes back as infinity and is rejected by the isfinite test, as are "inf"
// and "nan".
bool ToDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == 0 && std::isfinite(value);
}

// Returns false so that callers can write return Fail(...).
bool Fail(const std::string& why)
{
    std::fprintf(stderr, "KalxPluginHost: %s\n", why.c_str());
    return false;
}

// The plug-in's Qt events (replies, timers, queued calls) run here, on the
// thread that created it.
void ProcessEvents()
{
    // Runs the events already queued, without blocking for new ones.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Waits until the given time in short sleeps, processing events meanwhile.
void WaitProcessingEvents(std::chrono::steady_clock::time_point until)
{
    // Events are processed at least once even when the time has already passed, and each sleep is
    // at most 5 ms or the time left, whichever is shorter.
    constexpr auto kStep = std::chrono::milliseconds(5);
    for (;;) {
        ProcessEvents();
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kStep));
    }
}

// Options are taken in order: a repeated single option overwrites the earlier one, while --param,
// --config, --message and --message-file add up. The first bad option ends parsing with false and
// a reason on standard error.
bool ParseOptions(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as the option's value and steps i past it, so that value is not
        // read as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc)
                return Fail(arg + " needs a value");
            v = argv[++i];
            return true;
        };
        // A whole number of at least min; larger numbers are accepted here and some options clamp
        // them afterwards.
        auto number = [&](long& v, long min) {
            std::string t;
            if (!value(t))
                return false;
            if (!ToLong(t, v) || v < min)
                return Fail(arg + ": not a number of at least " + std::to_string(min) + ": " + t);
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--plugin") {
            if (!value(o.plugin))
                return false;
        } else if (arg == "--class") {
            if (!value(o.className))
                return false;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--state") {
            if (!value(o.stateText))
                return false;
            o.haveState = true;
        } else if (arg == "--state-file") {
            if (!value(v))
                return false;
            // The file is read now, while parsing, so a later --state or --state-file replaces its
            // bytes.
            if (!ReadFile(v, o.stateText))
                return Fail("cannot read " + v);
            o.haveState = true;
        } else if (arg == "--state-out") {
            if (!value(o.stateOut))
                return false;
        } else if (arg == "--in") {
            if (!value(o.in))
                return false;
        } else if (arg == "--out") {
            if (!value(o.out))
                return false;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--log") {
            if (!value(o.logPath))
                return false;
        } else if (arg == "--cycles") {
            if (!number(o.cycles, 1))
                return false;
        } else if (arg == "--linger") {
            if (!number(o.lingerMs, 0))
                return false;
        } else if (arg == "--settings-dir") {
            if (!value(o.settingsDir))
                return false;
        } else if (arg == "--blocks") {
            if (!number(o.blocks, 0))
                return false;
        } else if (arg == "--channels") {
            if (!number(n, 1))
                return false;
            // Channels are limited to 64: --channels 100 gives 64.
            o.channels = int(std::min(n, 64L));
        } else if (arg == "--out-channels") {
            if (!number(n, 1))
                return false;
            o.outChannels = int(std::min(n, 64L));
        } else if (arg == "--block") {
            if (!number(n, 1))
                return false;
            // Blocks are limited to 1 << 20, that is 1048576 frames.
            o.blockSize = int(std::min(n, 1L << 20));
        } else if (arg == "--rate") {
            if (!value(v) || !ToDouble(v, o.rate) || o.rate <= 0)
                return Fail("--rate needs a positive number");
        } else if (arg == "--pace") {
            if (!value(v) || !ToDouble(v, o.pace) || o.pace <= 0)
                return Fail("--pace needs a positive number");
        } else if (arg == "--out-fill") {
            double fill = 0;
            if (!value(v) || !ToDouble(v, fill))
                return Fail("--out-fill needs a number");
            // Any finite number is accepted and narrowed to float.
            o.outFill = float(fill);
        } else if (arg == "--param") {
            if (!value(v))
                return false;
            const std::vector<std::string> p = Split(v, 4);
            long block = 0, id = 0, offset = 0;
            double x = 0;
            // "4:1002:0.75" gives block 4, id 1002, value 0.75 and offset 0; a fourth part sets
            // the offset. Block, id and offset must be at least 0.
            if (p.size() < 3 || !ToLong(p[0], block) || block < 0 || !ToLong(p[1], id) || id < 0 ||
                !ToDouble(p[2], x) || (p.size() == 4 && (!ToLong(p[3], offset) || offset < 0)))
                return Fail("--param needs <block>:<id>:<value>[:<offset>]: " + v);
            o.points.push_back({int(block), ParamID(id), x, int32(offset)});
        } else if (arg == "--config") {
            if (!value(v))
                return false;
            const std::vector<std::string> p = Split(v, 4);
            long block = 0, command = 0;
            if (p.size() < 3 || !ToLong(p[0], block) || block < 0 || !ToLong(p[1], command))
                return Fail("--config needs <block>:<command>:<address>[:<data>]: " + v);
            // The configuration message is built and turned into text now, so from here on it is
            // sent like a --message text; the command may be any whole number, and the data is
            // empty without a fourth part.
            CVTXConfigMessage message(kGUIConnection, "KalxPluginHost", p[2], "", int(command),
                                      p.size() == 4 ? p[3] : std::string());
            std::string text;
            // A nonzero result from the serialization rejects the option.
            if (message.SerializeToString(text) != 0)
                return Fail("--config: the data is not plist text: " + v);
            o.messages.push_back({int(block), text});
        } else if (arg == "--message" || arg == "--message-file") {
            if (!value(v))
                return false;
            // Only the first colon separates, so the text or path may contain colons.
            const std::vector<std::string> p = Split(v, 2);
            long block = 0;
            if (p.size() < 2 || !ToLong(p[0], block) || block < 0)
                return Fail(arg + " needs <block>:<...>: " + v);
            std::string text = p[1];
            if (arg == "--message-file" && !ReadFile(p[1], text))
                return Fail("cannot read " + p[1]);
            o.messages.push_back({int(block), text});
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            // Ends the program at once, without loading anything.
            std::exit(0);
        } else {
            return Fail("unknown option " + arg);
        }
    }
    if (o.plugin.empty())
        return Fail("no --plugin given");
    // SendMessages walks this list with one index and stops at the first message of a later block,
    // so it must be in block order; the stable sort keeps command-line order within a block.
    // Points need no sorting because Run scans all of them each block.
    std::stable_sort(o.messages.begin(), o.messages.end(),
                     [](const Outgoing& a, const Outgoing& b) { return a.block < b.block; });
    return true;
}

// ------------------------------------------------------- message taps

// Sits between the plug-in's processor and the host's connection point and
// logs each message as it arrives, bytes and all.
class MessageTap final : public CVTXVST3Object<IConnectionPoint> {
public:
    // The host's connection point must outlive the tap, since every message is forwarded to it;
    // connect and disconnect are accepted and ignored.
    explicit MessageTap(IConnectionPoint* host) : CVTXVST3Object<IConnectionPoint>(100), m_host(host) {}
    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint*) override { return kResultOk; }
    // Logs the message, then forwards it to the host's point and returns that point's answer.
    tresult notify(IMessage* message) override
    {
        if (!message)
            return kInvalidArgument;
        JsonLine line("message");
        line.Int("block", g_block);
        const char* id = message->getMessageID();
        line.Raw("id", id ? JsonText(id) : "null");
        const void* data = nullptr;
        uint32 size = 0;
        IAttributeList* attributes = message->getAttributes();
        // Only messages with the binary data attribute get the byte fields; others are logged with
        // their id alone.
        if (attributes && attributes->getBinary(kDataMessageAttribute, data, size) == kResultOk) {
            // A null data pointer counts as no bytes, whatever size was given.
            const std::string bytes(static_cast<const char*>(data), data ? size : 0);
            line.Int("bytes", long(bytes.size()));
            line.Bool("trailingZero", !bytes.empty() && bytes.back() == '\0');
            int type = 0;
            // type is null when no message type can be read from the bytes.
            line.Raw("type", ReadMessageTypeFromText(bytes, type) ? std::to_string(type) : "null");
            line.Str("text", bytes);
        }
        Log(line);
        return m_host->notify(message);
    }

private:
    IConnectionPoint* m_host;
};

// Only configuration messages carried in a message event are logged; any other event is dropped
// without a line.
void LogHostEvent(const IVTXMessagePtr& event)
{
    auto* carrier = dynamic_cast<CVTXMessageEvent*>(event.get());
    auto* config = carrier ? dynamic_cast<CVTXConfigMessage*>(carrier->GetCarriedMessage().get()) : nullptr;
    if (!config)
        return;
    Log(JsonLine("config")
            .Int("block", g_block)
            .Str("eventType", carrier->GetEventType())
            .Str("eventID", carrier->GetEventID())
            .Str("connection", carrier->GetConnectionID())
            .Str("address", config->GetAddress())
            .Int("command", config->GetCommand())
            .Str("sender", config->GetSenderID())
            .Str("keyAddress", config->GetKeyAddress())
            .Str("data", config->GetConfigText()));
}

// The controller's handler: edits and restart requests are logged; the
// requests are acted on between blocks (Run), where the host may go
// inactive and active again.
class HostHandler final : public CVTXVST3Object<IComponentHandler> {
public:
    // Edits are only logged; nothing is passed on to the processor.
    tresult beginEdit(ParamID id) override
    {
        Log(JsonLine("beginEdit").Int("block", g_block).Int("id", id));
        return kResultOk;
    }
    tresult performEdit(ParamID id, ParamValue value) override
    {
        Log(JsonLine("performEdit").Int("block", g_block).Int("id", id).Num("value", value));
        return kResultOk;
    }
    tresult endEdit(ParamID id) override
    {
        Log(JsonLine("endEdit").Int("block", g_block).Int("id", id));
        return kResultOk;
    }
    tresult restartComponent(int32 flags) override
    {
        Log(JsonLine("restartComponent").Int("block", g_block).Int("flags", flags));
        // Flags from several requests add up until Run takes them all with exchange(0) at the next
        // block; that exchange reads and clears in one step, so a flag set in between is kept for
        // the block after.
        pending.fetch_or(flags);
        return kResultOk;
    }

    std::atomic<int32> pending{0};
};

// --------------------------------------------------------------- plug-in

struct Plugin {
    // The members are released in the destructor in a fixed order, the module last, because the
    // module's code backs every other object here.
    std::unique_ptr<Module> module;  // outlives every object below
    IPtr<IPluginFactory> factory;
    IPtr<IComponent> component;
    IPtr<IAudioProcessor> processor;
    IPtr<IEditController> controller;
    IPtr<IConnectionPoint> componentPoint, controllerPoint;
    std::unique_ptr<CVTXVST3EditorConnectionPoint> hostPoint;
    std::unique_ptr<MessageTap> tap;
    // Created with the struct and handed to the controller in OpenPlugin.
    IPtr<HostHandler> handler = IPtr<HostHandler>::adopt(new HostHandler);
    // True between an activation in Run and the matching deactivation, so the destructor knows
    // whether processing must be stopped first.
    bool processing = false;

    // Teardown runs backwards through the set-up: stop processing and go inactive, disconnect the
    // tap, the controller from the component and back, and the host's point, release the points,
    // take the handler away, then terminate and release the controller and component before the
    // module.
    ~Plugin()
    {
        if (processing && processor) {
            processor->setProcessing(0);
            component->setActive(0);
        }
        if (componentPoint)
            componentPoint->disconnect(tap.get());
        if (controllerPoint && componentPoint) {
            controllerPoint->disconnect(componentPoint.get());
            componentPoint->disconnect(controllerPoint.get());
        }
        if (hostPoint)
            hostPoint->disconnect(controllerPoint.get());
        componentPoint.reset();
        controllerPoint.reset();
        if (controller)
            controller->setComponentHandler(nullptr);
        // With a single component the controller is the component itself, so it is terminated
        // once, through the component.
        if (controller && !singleComponent) {
            controller->terminate();
        }
        if (component)
            component->terminate();
        processor.reset();
        controller.reset();
        component.reset();
        factory.reset();
        module.reset();
    }
    // True only when the controller was obtained from the component instead of being created from
    // its own class.
    bool singleComponent = false;
};

// Takes over the reference createInstance returns; a failed call or a null object gives an empty
// pointer.
template <class I>
IPtr<I> Create(IPluginFactory* factory, const TUID cid)
{
    void* obj = nullptr;
    if (factory->createInstance(cid, I::iid, &obj) != kResultOk || !obj)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(obj));
}

// Each info struct is zeroed first so fields the plug-in leaves unwritten log as empty text or
// zero. The extended class fields come only from factories that also implement IPluginFactory2.
void ListFactory(IPluginFactory* factory)
{
    PFactoryInfo info;
    std::memset(&info, 0, sizeof info);
    if (factory->getFactoryInfo(&info) == kResultOk)
        Log(JsonLine("factory")
                .Str("vendor", Field(info.vendor, sizeof info.vendor))
                .Str("url", Field(info.url, sizeof info.url))
                .Str("email", Field(info.email, sizeof info.email))
                .Int("flags", info.flags)
                .Int("classes", factory->countClasses()));
    IPtr<IPluginFactory2> factory2 = QueryInterface<IPluginFactory2>(factory);
    for (int32 i = 0; i < factory->countClasses(); ++i) {
        PClassInfo c;
        std::memset(&c, 0, sizeof c);
        if (factory->getClassInfo(i, &c) != kResultOk)
            continue;
        JsonLine line("class");
        line.Int("index", i)
            .Str("cid", Uid::FromTuid(c.cid).ToHex())
            .Int("cardinality", c.cardinality)
            .Str("category", Field(c.category, sizeof c.category))
            .Str("name", Field(c.name, sizeof c.name));
        PClassInfo2 c2;
        std::memset(&c2, 0, sizeof c2);
        if (factory2 && factory2->getClassInfo2(i, &c2) == kResultOk)
            line.Int("classFlags", c2.classFlags)
                .Str("subCategories", Field(c2.subCategories, sizeof c2.subCategories))
                .Str("vendor", Field(c2.vendor, sizeof c2.vendor))
                .Str("version", Field(c2.version, sizeof c2.version))
                .Str("sdkVersion", Field(c2.sdkVersion, sizeof c2.sdkVersion));
        Log(line);
    }
}

void ListPlugin(Plugin& p)
{
    // Logs every audio bus in both directions, then, when there is a controller, its units and its
    // parameters.
    for (BusDirection dir : {kInput, kOutput}) {
        for (int32 i = 0; i < p.component->getBusCount(kAudio, dir); ++i) {
            BusInfo bus;
            std::memset(&bus, 0, sizeof bus);
            if (p.component->getBusInfo(kAudio, dir, i, bus) != kResultOk)
                continue;
            SpeakerArrangement arr = 0;
            // The arrangement comes from the processor and is null in the log when there is no
            // processor or it does not answer with success.
            const bool haveArr = p.processor && p.processor->getBusArrangement(dir, i, arr) == kResultOk;
            char hex[24];
            // Printed as hex so the speaker bits are readable: an arrangement of 3 gives "0x3".
            std::snprintf(hex, sizeof hex, "0x%" PRIX64, static_cast<uint64_t>(arr));
            Log(JsonLine("bus")
                    .Str("direction", dir == kInput ? "input" : "output")
                    .Int("index", i)
                    .Str("name", Text16(bus.name))
                    .Int("channels", bus.channelCount)
                    .Int("busType", bus.busType)
                    .Int("flags", bus.flags)
                    .Raw("arrangement", haveArr ? JsonText(hex) : "null"));
        }
    }
    if (!p.controller)
        return;
    // Units and program lists are logged only for controllers that implement IUnitInfo.
    if (IPtr<IUnitInfo> units = QueryInterface<IUnitInfo>(p.controller.get())) {
        for (int32 i = 0; i < units->getUnitCount(); ++i) {
            UnitInfo u;
            std::memset(&u, 0, sizeof u);
            if (units->getUnitInfo(i, u) == kResultOk)
                Log(JsonLine("unit")
                        .Int("id", u.id)
                        .Int("parent", u.parentUnitId)
                        .Str("name", Text16(u.name))
                        .Int("programList", u.programListId));
        }
        Log(JsonLine("programLists").Int("count", units->getProgramListCount()));
    }
    for (int32 i = 0; i < p.controller->getParameterCount(); ++i) {
        ParameterInfo info;
        std::memset(&info, 0, sizeof info);
        if (p.controller->getParameterInfo(i, info) != kResultOk)
            continue;
        // As the engine describes a parameter: plain values of 0, 1 and the default.
        Log(JsonLine("parameter")
                .Int("index", i)
                .Int("id", info.id)
                .Str("title", Text16(info.title))
                .Str("shortTitle", Text16(info.shortTitle))
                .Str("units", Text16(info.units))
                .Int("stepCount", info.stepCount)
                .Num("default", info.defaultNormalizedValue)
                .Int("unitId", info.unitId)
                .Int("flags", info.flags)
                .Num("value", p.controller->getParamNormalized(info.id))
                .Num("min", p.controller->normalizedParamToPlain(info.id, 0.0))
                .Num("max", p.controller->normalizedParamToPlain(info.id, 1.0))
                .Num("defaultPlain", p.controller->normalizedParamToPlain(info.id, info.defaultNormalizedValue)));
    }
}

// Loads the module, picks the processor class, creates and initializes the component and its
// controller, wires the connection points and the handler, applies the given state, and lists when
// asked. Any failure returns false with a reason on standard error; what was already set up is
// left in p for its destructor.
bool OpenPlugin(const Options& o, Plugin& p)
{
    std::string error;
    p.module = Module::Load(o.plugin, error);
    if (!p.module)
        return Fail(error);
    p.factory = p.module->CreateFactory();
    if (!p.factory)
        return Fail("GetPluginFactory gave no factory");
    if (o.list)
        ListFactory(p.factory.get());

    // The processor class.
    Uid processorCid;
    bool found = false;
    // The first class of the audio module category is taken, or the first of them whose name
    // equals --class.
    for (int32 i = 0; i < p.factory->countClasses() && !found; ++i) {
        PClassInfo c;
        std::memset(&c, 0, sizeof c);
        if (p.factory->getClassInfo(i, &c) != kResultOk)
            continue;
        if (Field(c.category, sizeof c.category) != kVstAudioEffectClass)
            continue;
        if (!o.className.empty() && Field(c.name, sizeof c.name) != o.className)
            continue;
        processorCid = Uid::FromTuid(c.cid);
        found = true;
    }
    if (!found)
        return Fail(o.className.empty() ? "no audio module class" : "no audio module class \"" + o.className + "\"");

    p.component = Create<IComponent>(p.factory.get(), processorCid.data);
    if (!p.component)
        return Fail("the processor class cannot be created");
    // The host's shared context object is passed to the component, and below to a separate
    // controller.
    tresult r = p.component->initialize(&CVTXVST3Host::Instance());
    if (r != kResultOk)
        return Fail("the component's initialize answered " + std::to_string(r));
    p.processor = QueryInterface<IAudioProcessor>(p.component.get());

    TUID controllerTuid;
    // When the controller class cannot be created, p.controller stays empty and the component
    // itself is asked for a controller below; a created controller whose initialize fails ends the
    // opening.
    if (p.component->getControllerClassId(controllerTuid) == kResultOk) {
        const Uid controllerCid = Uid::FromTuid(controllerTuid);
        if (o.list)
            Log(JsonLine("controllerClass").Str("cid", controllerCid.ToHex()));
        p.controller = Create<IEditController>(p.factory.get(), controllerCid.data);
        if (p.controller && (r = p.controller->initialize(&CVTXVST3Host::Instance())) != kResultOk)
            return Fail("the controller's initialize answered " + std::to_string(r));
    }
    if (!p.controller) {
        p.controller = QueryInterface<IEditController>(p.component.get());
        // With neither a separate controller nor one on the component, the plug-in runs without a
        // controller and nothing below that needs one is done.
        p.singleComponent = static_cast<bool>(p.controller);
    }
    if (p.controller)
        p.controller->setComponentHandler(p.handler.get());

    // Controller to component, host to controller, component to host (through the tap).
    p.componentPoint = QueryInterface<IConnectionPoint>(p.component.get());
    // A single component has no separate controller point, so the controller-to-component and
    // host-to-controller connections below are skipped and only the component is connected to the
    // tap.
    if (!p.singleComponent)
        p.controllerPoint = QueryInterface<IConnectionPoint>(p.controller.get());
    // The host's point hands configuration messages to LogHostEvent.
    p.hostPoint = std::make_unique<CVTXVST3EditorConnectionPoint>(&LogHostEvent, "KalxPluginHost slot", "test-host");
    p.tap = std::make_unique<MessageTap>(p.hostPoint.get());
    if (p.controllerPoint && p.componentPoint) {
        p.controllerPoint->connect(p.componentPoint.get());
        p.hostPoint->connect(p.controllerPoint.get());
    }
    if (p.componentPoint)
        p.componentPoint->connect(p.tap.get());

    if (o.haveState) {
        // The bytes are the component's state: the component's setState,
        // then the controller's setComponentState with the same bytes.
        const std::vector<char> bytes(o.stateText.begin(), o.stateText.end());
        auto forComponent = IPtr<CVTXStream>::adopt(new CVTXStream(bytes));
        auto forController = IPtr<CVTXStream>::adopt(new CVTXStream(bytes));
        JsonLine line("setState");
        // The answers of setState and setComponentState are logged as numbers; a refusal does not
        // stop the run.
        line.Int("bytes", long(bytes.size())).Int("component", p.component->setState(forComponent.get()));
        if (p.controller)
            line.Int("controller", p.controller->setComponentState(forController.get()));
        Log(line);
    }
    if (o.list)
        ListPlugin(p);
    return true;
}

// ------------------------------------------------------------ processing

struct BusBuffers {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
    AudioBusBuffers bus;

    // Reallocates every channel and zeroes it; a count of 0 gives a bus with no channels.
    void Make(int32 count, int32 frames)
    {
        channels.assign(std::size_t(count), std::vector<float>(std::size_t(frames), 0.0f));
        pointers.resize(std::size_t(count));
        for (int32 c = 0; c < count; ++c)
            pointers[std::size_t(c)] = channels[std::size_t(c)].data();
        bus.numChannels = count;
        bus.silenceFlags = 0;
        bus.channelBuffers32 = pointers.data();
    }
    void Fill(float value)
    {
        for (auto& c : channels)
            std::fill(c.begin(), c.end(), value);
    }
};

// Sends, in order, each message from next on whose block is at most upToBlock, and leaves next
// after the last one sent, so repeated calls with rising blocks send each message once. A message
// that cannot be built, or a component without a connection point, is logged with kResultFalse.
void SendMessages(Plugin& p, const Options& o, std::size_t& next, int upToBlock)
{
    for (; next < o.messages.size() && o.messages[next].block <= upToBlock; ++next) {
        const Outgoing& m = o.messages[next];
        // Replies the plug-in makes during notify are logged with the message's block, not the
        // block being run.
        g_block = m.block;  // answers arrive during the call
        IPtr<IMessage> message = MakeVST3DataMessage(m.text);
        const tresult r = p.componentPoint && message ? p.componentPoint->notify(message.get()) : kResultFalse;
        Log(JsonLine("sent").Int("block", m.block).Int("result", r).Str("text", m.text));
    }
}

// Runs one cycle: opens the input, sets up processing, builds the buses and the output file,
// activates, processes every block and sends the remaining messages. It returns false only when
// something it needs cannot be had; a plug-in that refuses the set-up still gives true.
bool Run(const Options& o, Plugin& p)
{
    if (!p.processor)
        return Fail("the component is no audio processor");

    SNDFILE* in = nullptr;
    SF_INFO inInfo;
    std::memset(&inInfo, 0, sizeof inInfo);
    if (!o.in.empty()) {
        in = sf_open(o.in.c_str(), SFM_READ, &inInfo);
        if (!in)
            return Fail("cannot open " + o.in + ": " + sf_strerror(nullptr));
    }
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> inGuard(in, &sf_close);
    const int fileChannels = in ? inInfo.channels : o.channels;
    // --rate wins over the file's rate, and 48000 is used only without both.
    const double rate = o.rate > 0 ? o.rate : in ? double(inInfo.samplerate) : 48000.0;
    const int32 frames = o.blockSize;
    const long long totalFrames = in ? (long long)inInfo.frames : (long long)std::max(o.blocks, 0L) * frames;
    // Rounded up: 1000 frames in blocks of 512 make 2 blocks, the second of 488 frames. Without
    // --in and --blocks this is 0 blocks.
    const long blocks = long((totalFrames + frames - 1) / frames);

    // As a host should: the context requirements before the set-up, the
    // latency after each activation.
    JsonLine setupLine("setup");
    setupLine.Num("rate", rate).Int("block", frames);
    if (IPtr<IProcessContextRequirements> needs = QueryInterface<IProcessContextRequirements>(p.processor.get()))
        setupLine.Int("contextRequirements", needs->getProcessContextRequirements());
    ProcessSetup setup{kRealtime, kSample32, frames, rate};
    setupLine.Int("canProcess32", p.processor->canProcessSampleSize(kSample32));
    const tresult setupResult = p.processor->setupProcessing(setup);
    setupLine.Int("result", setupResult);
    Log(setupLine);
    // All messages are still sent, with block 0, and true is returned so further cycles and the
    // final state go on.
    if (setupResult != kResultOk) {
        // A refused format: nothing is processed, the rest goes on.
        std::size_t next = 0;
        g_block = 0;
        SendMessages(p, o, next, INT32_MAX);
        return true;
    }

    // A negative bus count is taken as none.
    std::vector<BusBuffers> inputs(std::size_t(std::max(0, p.component->getBusCount(kAudio, kInput))));
    std::vector<BusBuffers> outputs(std::size_t(std::max(0, p.component->getBusCount(kAudio, kOutput))));
    auto make = [&](std::vector<BusBuffers>& buses, BusDirection dir) {
        for (std::size_t i = 0; i < buses.size(); ++i) {
            BusInfo info;
            std::memset(&info, 0, sizeof info);
            p.component->getBusInfo(kAudio, dir, int32(i), info);
            // A bus whose info cannot be read gets no channels, since info stays zeroed.
            buses[i].Make(std::max(0, info.channelCount), frames);
        }
    };
    make(inputs, kInput);
    make(outputs, kOutput);
    // The copies are taken after every Make, and inputs and outputs are not resized afterwards, so
    // the channel pointers these copies hold stay valid for the whole run.
    std::vector<AudioBusBuffers> inBuses, outBuses;
    for (auto& b : inputs)
        inBuses.push_back(b.bus);
    for (auto& b : outputs)
        outBuses.push_back(b.bus);

    // Without --out-channels the output file has as many channels as are fed: the input file's, or
    // --channels for silence.
    int outChannels = o.outChannels ? o.outChannels : fileChannels;
    SNDFILE* out = nullptr;
    if (!o.out.empty()) {
        SF_INFO outInfo;
        std::memset(&outInfo, 0, sizeof outInfo);
        // The WAV header needs a whole rate: 44100.4 becomes 44100.
        outInfo.samplerate = int(std::lround(rate));
        outInfo.channels = outChannels;
        outInfo.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        out = sf_open(o.out.c_str(), SFM_WRITE, &outInfo);
        if (!out)
            return Fail("cannot write " + o.out + ": " + sf_strerror(nullptr));
    }
    // The guards close both files on every return from Run, the early ones included.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> outGuard(out, &sf_close);

    // Main buses the plug-in declares active by default are switched on
    // before it goes active.
    for (BusDirection dir : {kInput, kOutput})
        for (int32 i = 0; i < p.component->getBusCount(kAudio, dir); ++i) {
            // Every audio bus with the default-active flag is switched on, whatever its type.
            BusInfo info;
            std::memset(&info, 0, sizeof info);
            if (p.component->getBusInfo(kAudio, dir, i, info) == kResultOk && (info.flags & BusInfo::kDefaultActive))
                p.component->activateBus(kAudio, dir, i, 1);
        }
    // The latency is read after setActive because it may change with activation; the processing
    // flag is set so the destructor stops processing if Run does not return normally.
    auto activate = [&p](const char* why) {
        const tresult r = p.component->setActive(1);
        Log(JsonLine("activate")
                .Int("block", g_block)
                .Str("why", why)
                .Int("result", r)
                .Int("latency", p.processor->getLatencySamples()));
        p.processor->setProcessing(1);
        p.processing = true;
    };
    activate("start");
    CVTXVST3Transport transport;
    // The transport starts again from zero each cycle.
    transport.Reset(rate);

    // The change lists are reused every block and cleared after each process call; no input events
    // are added.
    auto inChanges = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    auto outChanges = IPtr<CVTXVST3ParameterChanges>::adopt(new CVTXVST3ParameterChanges);
    auto inEvents = IPtr<CVTXVST3EventList>::adopt(new CVTXVST3EventList(1024));
    auto outEvents = IPtr<CVTXVST3EventList>::adopt(new CVTXVST3EventList(1024));
    // One buffer serves both reading and writing, so it is sized for the larger channel count:
    // blocks of 512 with a 2-channel file and 6 output channels take 3072 floats.
    std::vector<float> interleaved(std::size_t(frames) * std::size_t(std::max(fileChannels, outChannels)));
    std::size_t nextMessage = 0;
    const auto started = std::chrono::steady_clock::now();

    for (long b = 0; b < blocks; ++b) {
        g_block = int(b);
        // What the plug-in asked for since the last block.
        if (const int32 flags = p.handler->pending.exchange(0)) {
            if (flags & (kReloadComponent | kIoChanged | kLatencyChanged)) {
                p.processor->setProcessing(0);
                p.component->setActive(0);
                p.processing = false;
                activate("restart");
            }
            if (flags & (kParamValuesChanged | kParamTitlesChanged))
                for (int32 i = 0; p.controller && i < p.controller->getParameterCount(); ++i) {
                    ParameterInfo info;
                    std::memset(&info, 0, sizeof info);
                    if (p.controller->getParameterInfo(i, info) == kResultOk)
                        Log(JsonLine("parameterNow")
                                .Int("block", g_block)
                                .Int("id", info.id)
                                .Str("title", Text16(info.title))
                                .Num("value", p.controller->getParamNormalized(info.id)));
                }
        }
        if (o.pace > 0) {
            // Block b is due when b blocks' worth of audio has played at that pace.
            const double due = double(b) * frames / rate / o.pace;
            WaitProcessingEvents(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(due)));
        } else {
            ProcessEvents();
        }
        const long long done = (long long)b * frames;
        // Every block has the full size except possibly the last, which has only the frames left.
        const int32 n = int32(std::min<long long>(frames, totalFrames - done));
        for (auto& bus : inputs)
            bus.Fill(0.0f);
        // Outputs are filled with --out-fill so samples the plug-in leaves unwritten show in the
        // output file.
        for (auto& bus : outputs)
            bus.Fill(o.outFill);
        if (in && !inputs.empty()) {
            // Only the first input bus is fed. Frames the file cannot give stay zero, file
            // channels beyond the bus are dropped, and bus channels beyond the file stay zero.
            const sf_count_t got = sf_readf_float(in, interleaved.data(), n);
            const int feed = std::min(fileChannels, inputs[0].bus.numChannels);
            for (sf_count_t i = 0; i < got; ++i)
                for (int c = 0; c < feed; ++c)
                    inputs[0].channels[std::size_t(c)][std::size_t(i)] = interleaved[std::size_t(i) * fileChannels + c];
        }
        // Every point is checked against the block each time; all points of a block go into the
        // list before its process call.
        for (const ParamPoint& point : o.points)
            if (point.block == b)
                inChanges->AddPoint(point.id, point.offset, point.value);
        // Messages for this block reach the plug-in before its process call.
        SendMessages(p, o, nextMessage, int(b));

        ProcessData data;
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = n;
        data.numInputs = int32(inBuses.size());
        data.numOutputs = int32(outBuses.size());
        data.inputs = inBuses.empty() ? nullptr : inBuses.data();
        data.outputs = outBuses.empty() ? nullptr : outBuses.data();
        data.inputParameterChanges = inChanges.get();
        data.outputParameterChanges = outChanges.get();
        data.inputEvents = inEvents.get();
        data.outputEvents = outEvents.get();
        data.processContext = transport.Context();
        const tresult r = p.processor->process(data);
        // The transport advances by the frames processed, whatever the process result.
        transport.Advance(n);
        if (r != kResultOk)
            Log(JsonLine("process").Int("block", b).Int("result", r));

        // Under --quiet the output changes are not even read, so no formatting cost is paid for
        // them.
        for (int32 q = 0; !g_quiet && q < outChanges->getParameterCount(); ++q) {
            IParamValueQueue* queue = outChanges->getParameterData(q);
            for (int32 i = 0; queue && i < queue->getPointCount(); ++i) {
                int32 offset = 0;
                ParamValue value = 0;
                if (queue->getPoint(i, offset, value) == kResultOk)
                    Log(JsonLine("output")
                            .Int("block", b)
                            .Int("id", queue->getParameterId())
                            .Int("offset", offset)
                            .Num("value", value));
            }
        }
        inChanges->Clear();
        outChanges->Clear();

        // Only the first output bus is written: with 2 bus channels and 4 output channels,
        // channels 2 and 3 are written as zero.
        if (out) {
            const int have = outputs.empty() ? 0 : outputs[0].bus.numChannels;
            for (int32 i = 0; i < n; ++i)
                for (int c = 0; c < outChannels; ++c)
                    interleaved[std::size_t(i) * outChannels + c] =
                        c < have ? outputs[0].channels[std::size_t(c)][std::size_t(i)] : 0.0f;
            sf_writef_float(out, interleaved.data(), n);
        }
    }
    // Messages for blocks past the end are sent now and logged with the block count.
    g_block = int(blocks);
    SendMessages(p, o, nextMessage, INT32_MAX);
    return true;
}

// Asks the component for its state into a fresh stream, logs it as text, and writes the bytes to
// --state-out when that is given; each call overwrites the file, so the last call's state stays.
void FinalState(const Options& o, Plugin& p)
{
    auto stream = IPtr<CVTXStream>::adopt(new CVTXStream);
    const tresult r = p.component->getState(stream.get());
    const std::string bytes(stream->Bytes().begin(), stream->Bytes().end());
    Log(JsonLine("state").Int("result", r).Int("bytes", long(bytes.size())).Str("text", bytes));
    if (!o.stateOut.empty()) {
        std::ofstream f(o.stateOut, std::ios::binary);
        f.write(bytes.data(), std::streamsize(bytes.size()));
    }
}

}  // namespace

// Exit codes: 1 for bad options or an unwritable log, 2 when the plug-in cannot be opened, 3 when
// a run fails, else 0, each passed through EndProgram.
int main(int argc, char** argv)
{
    Options o;
    if (!ParseOptions(argc, argv, o)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // Before the plug-in is loaded, so that it finds an application and
    // reads its settings from the given folder.
    static int appArgc = 1;
    static char appName[] = "KalxPluginHost";
    static char* appArgv[] = {appName, nullptr};
    QCoreApplication app(appArgc, appArgv);
    if (!o.settingsDir.empty()) {
        const QString dir = QString::fromStdString(o.settingsDir);
        // Both system and user settings in INI form are then read from the given folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, dir);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    }
    g_quiet = o.quiet;
    std::unique_ptr<FILE, int (*)(FILE*)> logFile(nullptr, &std::fclose);
    if (!o.logPath.empty()) {
        logFile.reset(std::fopen(o.logPath.c_str(), "w"));
        if (!logFile) {
            Fail("cannot write " + o.logPath);
            return 1;
        }
        g_log = logFile.get();
    }
    int code = 0;
    {
        Plugin p;
        if (!OpenPlugin(o, p)) {
            code = 2;
        } else {
            // Blocks run only with --in or --blocks; without either, the messages are sent with no
            // processing at all.
            const bool process = !o.in.empty() || o.blocks >= 0;
            for (long cycle = 0; process && code == 0 && cycle < o.cycles; ++cycle) {
                if (!Run(o, p)) {
                    code = 3;
                } else if (o.cycles > 1) {
                    p.processor->setProcessing(0);
                    p.component->setActive(0);
                    p.processing = false;
                    Log(JsonLine("deactivate").Int("cycle", cycle));
                    if (cycle + 1 < o.cycles)
                        FinalState(o, p);
                }
            }
            if (code == 0 && !process) {
                std::size_t next = 0;
                SendMessages(p, o, next, INT32_MAX);
            }
            // Lingering happens only after a successful run, so events the plug-in still has
            // queued are processed before its state is read and it is torn down.
            if (code == 0 && o.lingerMs > 0)
                WaitProcessingEvents(std::chrono::steady_clock::now() + std::chrono::milliseconds(o.lingerMs));
            if (code == 0)
                FinalState(o, p);
        }
    }
    // Restored before the log file closes at the end of main, so no later log writes to a closed
    // file.
    g_log = stdout;
    return Veltrix::EndProgram(code);
}

// The system MIDI layer on the ALSA sequencer. Inputs are the ports others can
// read from, outputs those others can write to, in (client, port) order, without
// the system client and this program's own client. Opening subscribes a port of
// our own to the device; one reader thread turns the events into the data words
// of the callback.

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "VTXMIDIDevices.h"

namespace Veltrix {

namespace {

// Checked with access before opening: a machine without this node has no sequencer, and EnsureOpen
// returns false without marking a failure.
constexpr char kSequencerNode[] = "/dev/snd/seq";
// The client name under which this program's ports appear to others.
constexpr char kClientName[] = "upDeck";

// One device entry: the remote port's sequencer address and its display name.
struct sAlsaDevice {
    snd_seq_addr_t addr;
    std::string name;
};

// "Client Port" names read twice when the port repeats its client's name.
std::string DeviceName(const std::string& client, const std::string& port)
{
    // Client "Synth" with port "Synth MIDI 1" gives "Synth MIDI 1"; with port "Port 0" it gives
    // "Synth Port 0". An empty client name matches every port.
    if (port.compare(0, client.size(), client) == 0)
        return port;
    return client + " " + port;
}

// Packs a channel event as a short MIDI message: status with channel in the low byte, first data
// byte in bits 8 to 14, second in bits 16 to 22. Every other event type returns false and the
// event is dropped.
bool ToDataWord(const snd_seq_event_t& ev, std::uint32_t& word)
{
    auto make = [&](unsigned status, unsigned channel, unsigned d1, unsigned d2) {
        // Controller 7 on channel 2 with value 100 gives 0xB2 | 0x07 << 8 | 0x64 << 16 = 0x6407B2.
        word = (status | (channel & 0x0F)) | ((d1 & 0x7F) << 8) | ((d2 & 0x7F) << 16);
        return true;
    };
    switch (ev.type) {
    case SND_SEQ_EVENT_CONTROLLER:
        return make(0xB0, ev.data.control.channel, ev.data.control.param, ev.data.control.value);
    case SND_SEQ_EVENT_NOTEON:
        return make(0x90, ev.data.note.channel, ev.data.note.note, ev.data.note.velocity);
    case SND_SEQ_EVENT_NOTEOFF:
        return make(0x80, ev.data.note.channel, ev.data.note.note, ev.data.note.velocity);
    case SND_SEQ_EVENT_KEYPRESS:
        // Polyphonic key pressure carries its pressure in the note's velocity field.
        return make(0xA0, ev.data.note.channel, ev.data.note.note, ev.data.note.velocity);
    case SND_SEQ_EVENT_PGMCHANGE:
        // Program change and channel pressure have one data byte; the second is 0.
        return make(0xC0, ev.data.control.channel, ev.data.control.value, 0);
    case SND_SEQ_EVENT_CHANPRESS:
        return make(0xD0, ev.data.control.channel, ev.data.control.value, 0);
    case SND_SEQ_EVENT_PITCHBEND: {
        // ALSA gives pitch bend centred on 0, from -8192 to 8191; adding 8192 gives the 14-bit
        // MIDI value, split into low and high seven bits. Centre 0 becomes 0x2000, so d1 is 0x00
        // and d2 is 0x40.
        const unsigned v = static_cast<unsigned>(ev.data.control.value + 8192);
        return make(0xE0, ev.data.control.channel, v & 0x7F, (v >> 7) & 0x7F);
    }
    default:
        return false;
    }
}

class CVTXAlsaMIDILayer : public IVTXMIDIDeviceLayer {
public:
    ~CVTXAlsaMIDILayer() override
    {
        if (m_reader.joinable()) {
            // The stop flag is set before the wake byte, so the reader, woken from poll, sees it
            // and leaves. The reader is joined before the sequencer is closed below, since it
            // reads from m_seq.
            m_stop.store(true);
            const char wake = 1;
            (void)::write(m_wake[1], &wake, 1);
            m_reader.join();
        }
        // The pipe ends stay -1 when the sequencer never opened, so only opened ends are closed.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_seq)
            snd_seq_close(m_seq);
        for (int fd : m_wake)
            if (fd >= 0)
                ::close(fd);
    }

    // Each count enumerates the sequencer again, so a device index means the same device only
    // while the port list does not change.
    int InputCount() override { return static_cast<int>(Enumerate(true).size()); }
    int OutputCount() override { return static_cast<int>(Enumerate(false).size()); }
    int InputName(int device, std::string& name) override { return Name(true, device, name); }
    int OutputName(int device, std::string& name) override { return Name(false, device, name); }

    int OpenInput(int device, VTXMIDIInputCallback callback, void* instance, VTXMIDIHandle& handle) override
    {
        return Open(true, device, callback, instance, handle);
    }
    int OpenOutput(int device, VTXMIDIHandle& handle) override { return Open(false, device, nullptr, nullptr, handle); }

    int StartInput(VTXMIDIHandle handle) override { return SetStarted(handle, true); }
    int StopInput(VTXMIDIHandle handle) override { return SetStarted(handle, false); }
    // Reset only stops delivery, as StopInput does.
    int ResetInput(VTXMIDIHandle handle) override { return SetStarted(handle, false); }

    int ResetOutput(VTXMIDIHandle handle) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_ports.find(handle);
        if (it == m_ports.end() || it->second.input)
            return kMIDIFailed;
        // Drops the queued output of the whole sequencer client, not only this port's.
        snd_seq_drop_output(m_seq);
        return kMIDIOk;
    }

    int CloseInput(VTXMIDIHandle handle) override { return Close(handle, true); }
    int CloseOutput(VTXMIDIHandle handle) override { return Close(handle, false); }

    int LastError() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastError;
    }

private:
    // An open device: the remote address, the local port subscribed to it and, for inputs, the
    // callback and whether its events are delivered.
    struct Port {
        bool input = true;
        snd_seq_addr_t remote{};
        int local = -1;
        VTXMIDIInputCallback callback = nullptr;
        void* instance = nullptr;
        bool started = false;
    };

    // With m_mutex held. A machine without the sequencer node has no devices and
    // is asked again later; a sequencer that cannot be opened is not tried again.
    bool EnsureOpen()
    {
        if (m_seq)
            return true;
        if (m_openFailed || ::access(kSequencerNode, R_OK | W_OK) != 0)
            return false;
        // Nonblocking duplex open plus the reader's wake-up pipe; when either fails, what was
        // opened is closed and m_openFailed makes every later call return false at once.
        if (snd_seq_open(&m_seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || ::pipe(m_wake) != 0) {
            if (m_seq)
                snd_seq_close(m_seq);
            m_seq = nullptr;
            m_openFailed = true;
            return false;
        }
        snd_seq_set_client_name(m_seq, kClientName);
        // Kept so that enumeration skips this program's own ports.
        m_ownClient = snd_seq_client_id(m_seq);
        // Announcements tell when a device goes away.
        m_announcePort = snd_seq_create_simple_port(m_seq, "announce", SND_SEQ_PORT_CAP_WRITE,
                                                    SND_SEQ_PORT_TYPE_APPLICATION);
        // Without an announce port, a device that goes away is not reported to its callbacks.
        if (m_announcePort >= 0)
            snd_seq_connect_from(m_seq, m_announcePort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        // The reader starts while the caller holds m_mutex; it takes that mutex before touching
        // m_seq, so it waits until the caller is done.
        m_reader = std::thread([this] { ReadEvents(); });
        return true;
    }

    std::vector<sAlsaDevice> Enumerate(bool input)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return EnumerateLocked(input);
    }

    std::vector<sAlsaDevice> EnumerateLocked(bool input)
    {
        std::vector<sAlsaDevice> found;
        if (!EnsureOpen())
            return found;
        // An input needs a remote port that can be read and subscribed to for reading; an output
        // one that can be written and subscribed to for writing.
        const unsigned need = input ? (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ)
                                    : (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE);
        snd_seq_client_info_t* client;
        snd_seq_port_info_t* port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        // Client -1 starts the query before the first client; each query_next call moves to the
        // next existing client, and the same holds for ports below.
        snd_seq_client_info_set_client(client, -1);
        while (snd_seq_query_next_client(m_seq, client) >= 0) {
            const int id = snd_seq_client_info_get_client(client);
            if (id == SND_SEQ_CLIENT_SYSTEM || id == m_ownClient)
                continue;
            snd_seq_port_info_set_client(port, id);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_seq, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                if ((caps & need) != need || (caps & SND_SEQ_PORT_CAP_NO_EXPORT))
                    continue;
                sAlsaDevice d;
                d.addr = *snd_seq_port_info_get_addr(port);
                d.name = DeviceName(snd_seq_client_info_get_name(client), snd_seq_port_info_get_name(port));
                found.push_back(d);
            }
        }
        // Sorted by client, then port, so an index names the same device whatever order the
        // queries returned.
        std::sort(found.begin(), found.end(), [](const sAlsaDevice& a, const sAlsaDevice& b) {
            return a.addr.client != b.addr.client ? a.addr.client < b.addr.client : a.addr.port < b.addr.port;
        });
        return found;
    }

    int Name(bool input, int device, std::string& name)
    {
        const auto devices = Enumerate(input);
        if (device < 0 || device >= static_cast<int>(devices.size()))
            return kMIDIBadDevice;
        name = devices[device].name;
        return kMIDIOk;
    }

    int Open(bool input, int device, VTXMIDIInputCallback callback, void* instance, VTXMIDIHandle& handle)
    {
        handle = kNoMIDIHandle;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Enumerates under the same lock as the port creation, so the index is checked against the
        // same list it picks from.
        const auto devices = EnumerateLocked(input);
        if (device < 0 || device >= static_cast<int>(devices.size()))
            return kMIDIBadDevice;
        const snd_seq_addr_t remote = devices[device].addr;
        // The local port is named after the device index, such as "in 3" or "out 3".
        const std::string portName = std::string(input ? "in " : "out ") + std::to_string(device);
        // The local port has the opposite direction to the remote one: an input is written to by
        // the device, an output is read by it.
        const int local = snd_seq_create_simple_port(
            m_seq, portName.c_str(),
            input ? (SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE)
                  : (SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ),
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (local < 0) {
            // ALSA returns negative errno values; LastError gets the positive errno.
            m_lastError = -local;
            return kMIDIFailed;
        }
        const int result = input ? snd_seq_connect_from(m_seq, local, remote.client, remote.port)
                                 : snd_seq_connect_to(m_seq, local, remote.client, remote.port);
        if (result < 0) {
            snd_seq_delete_simple_port(m_seq, local);
            m_lastError = -result;
            // The local port is deleted before returning, so a failed open leaves no port behind;
            // EBUSY is reported apart as kMIDIBusy.
            return result == -EBUSY ? kMIDIBusy : kMIDIFailed;
        }
        // Handles count up from 1 and are never reused.
        handle = m_nextHandle++;
        // Inputs start stopped; their events reach the callback only after StartInput.
        m_ports[handle] = Port{input, remote, local, callback, instance, false};
        return kMIDIOk;
    }

    int SetStarted(VTXMIDIHandle handle, bool started)
    {
        // Waits for a callback in progress, so that none follows a stop.
        std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
        // Lock order is m_dispatch, then m_mutex, the same as in Dispatch.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_ports.find(handle);
        if (it == m_ports.end() || !it->second.input)
            return kMIDIFailed;
        it->second.started = started;
        return kMIDIOk;
    }

    int Close(VTXMIDIHandle handle, bool input)
    {
        std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_ports.find(handle);
        if (it == m_ports.end() || it->second.input != input)
            return kMIDIFailed;
        const Port& p = it->second;
        // The subscription is removed before the local port is deleted.
        if (input)
            snd_seq_disconnect_from(m_seq, p.local, p.remote.client, p.remote.port);
        else
            snd_seq_disconnect_to(m_seq, p.local, p.remote.client, p.remote.port);
        snd_seq_delete_simple_port(m_seq, p.local);
        m_ports.erase(it);
        return kMIDIOk;
    }

    // Events are copied out as these entries under m_mutex and dispatched after it is released.
    struct Pending {
        int localPort;         // -1: an announcement
        snd_seq_addr_t gone;   // announcements: the port or client that went
        bool wholeClient;
        std::uint32_t word;
    };

    void ReadEvents()
    {
        std::vector<Pending> pending;
        while (!m_stop.load()) {
            std::vector<pollfd> fds;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The sequencer's descriptors are read anew each round under the lock; the pipe's
                // read end is added last, so a byte from the destructor ends the wait.
                const int n = snd_seq_poll_descriptors_count(m_seq, POLLIN);
                fds.resize(static_cast<std::size_t>(n > 0 ? n : 0));
                if (n > 0)
                    snd_seq_poll_descriptors(m_seq, fds.data(), static_cast<unsigned>(n), POLLIN);
            }
            fds.push_back(pollfd{m_wake[0], POLLIN, 0});
            // A signal interrupting poll just starts the next round; any other poll error ends the
            // reader.
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                break;
            if (m_stop.load())
                break;
            pending.clear();
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                snd_seq_event_t* ev = nullptr;
                // The sequencer is nonblocking, so this drains every queued event and stops when
                // input returns a negative value.
                while (snd_seq_event_input(m_seq, &ev) >= 0 && ev) {
                    // The local port the event arrived at picks its targets later.
                    Pending p{ev->dest.port, snd_seq_addr_t{}, false, 0};
                    if (ev->dest.port == m_announcePort) {
                        // Of the announcements only port exits and client exits are kept.
                        if (ev->type != SND_SEQ_EVENT_PORT_EXIT && ev->type != SND_SEQ_EVENT_CLIENT_EXIT)
                            continue;
                        p.localPort = -1;
                        p.gone = ev->data.addr;
                        p.wholeClient = ev->type == SND_SEQ_EVENT_CLIENT_EXIT;
                    } else if (!ToDataWord(*ev, p.word)) {
                        continue;
                    }
                    pending.push_back(p);
                }
            }
            // Callbacks run without m_mutex held, so a callback may call into the layer again;
            // m_dispatch is recursive for the calls that take it again on this thread.
            for (const Pending& p : pending)
                Dispatch(p);
        }
    }

    void Dispatch(const Pending& p)
    {
        // Holding m_dispatch across the callbacks is what makes SetStarted and Close wait for a
        // callback in progress.
        std::lock_guard<std::recursive_mutex> dispatch(m_dispatch);
        std::vector<std::pair<VTXMIDIInputCallback, void*>> targets;
        unsigned message = kMIDIInData;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& entry : m_ports) {
                const Port& port = entry.second;
                if (!port.input || !port.callback)
                    continue;
                // Data goes to a started input on the local port it arrived at. An announcement
                // goes to every input on the gone port, or on any port of a gone client, started
                // or not, as kMIDIInError with word 0.
                if (p.localPort >= 0) {
                    if (port.local == p.localPort && port.started)
                        targets.emplace_back(port.callback, port.instance);
                } else if (port.remote.client == p.gone.client && (p.wholeClient || port.remote.port == p.gone.port)) {
                    message = kMIDIInError;
                    targets.emplace_back(port.callback, port.instance);
                }
            }
        }
        for (const auto& t : targets)
            t.first(t.second, message, p.word);
    }

    std::mutex m_mutex;
    std::recursive_mutex m_dispatch;
    snd_seq_t* m_seq = nullptr;
    // Set once the sequencer or the pipe fails to open, and never cleared.
    bool m_openFailed = false;
    int m_ownClient = -1;
    int m_announcePort = -1;
    // The wake pipe: the reader polls the read end, the destructor writes to the other.
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::thread m_reader;
    std::map<VTXMIDIHandle, Port> m_ports;
    VTXMIDIHandle m_nextHandle = 1;
    int m_lastError = 0;
};

}  // namespace

// The sequencer is opened on the first count, name or open call, not here.
std::shared_ptr<IVTXMIDIDeviceLayer> CreateSystemMIDIDeviceLayer() { return std::make_shared<CVTXAlsaMIDILayer>(); }

}  // namespace Veltrix

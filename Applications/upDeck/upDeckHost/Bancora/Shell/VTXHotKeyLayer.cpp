/*
 * Grabs F1..F12 on the X root window through a separate XCB connection and turns their presses
 * into HotKeyPressed signals. Register first drops any earlier grabs. CImpl::Open then connects,
 * reads the keyboard mapping to learn which X key code carries each function-key keysym, and hooks
 * a QSocketNotifier to the connection's socket. Grab takes each requested code under any modifier.
 * When the socket becomes readable, Drain empties the event queue on the GUI thread. Close
 * releases every grab and disconnects; it also runs on destruction.
 */
#include "VTXHotKeyLayer.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdlib>
#include <map>

#include <xcb/xcb.h>

namespace Veltrix {

namespace {
// X keysyms of F1..F12.
constexpr std::uint32_t kKeysymF1 = 0xffbe;
}  // namespace

// A connection of its own to the X server, read on the GUI thread when it has events.
class CVTXHotKeyLayer::CImpl {
public:
    ~CImpl() { Close(); }

    bool Open(CVTXHotKeyLayer* owner)
    {
        // Only the xcb platform plugin has an X server to grab from, so any other platform fails
        // here before connecting.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return false;
        m_connection = xcb_connect(nullptr, nullptr);
        // xcb_connect can hand back a connection in an error state, so the error flag is checked
        // as well; Close then disconnects it and clears the fields.
        if (!m_connection || xcb_connection_has_error(m_connection)) {
            Close();
            return false;
        }
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        ReadKeyboardMapping(setup);
        m_notifier.reset(new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read));
        // The notifier is owned by CImpl and destroyed in Close, which ends the connection, so
        // Drain is never called after the connection is gone.
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, owner, [this, owner] { Drain(owner); });
        return true;
    }

    void Close()
    {
        m_notifier.reset();
        if (m_connection) {
            for (const auto& grabbed : m_grabbed)
                xcb_ungrab_key(m_connection, grabbed.first, m_root, XCB_MOD_MASK_ANY);
            xcb_flush(m_connection);
            xcb_disconnect(m_connection);
        }
        m_grabbed.clear();
        m_keycodes.clear();
        m_connection = nullptr;
    }

    // Fails when the mapping had no key for this code, or when the checked request, which waits
    // for the server's answer, returns an error, for example because another client holds the key.
    bool Grab(int code)
    {
        const auto found = m_keycodes.find(code);
        if (found == m_keycodes.end())
            return false;
        const xcb_keycode_t keycode = found->second;
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, XCB_MOD_MASK_ANY, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return false;
        }
        m_grabbed[keycode] = code;
        return true;
    }

    bool IsOpen() const { return m_connection != nullptr; }

private:
    void ReadKeyboardMapping(const xcb_setup_t* setup)
    {
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr);
        if (!reply)
            return;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKeycode = reply->keysyms_per_keycode;
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < perKeycode; ++j) {
                const xcb_keysym_t sym = keysyms[i * perKeycode + j];
                // Only the twelve keysyms from F1 up count; for example keysym F1+3 gives code
                // 112+3 = 115 (F4).
                if (sym >= kKeysymF1 && sym < kKeysymF1 + 12) {
                    const int code = kFirstCode + int(sym - kKeysymF1);
                    // When several keys carry the same keysym, the lowest key code wins.
                    if (!m_keycodes.count(code))
                        m_keycodes[code] = xcb_keycode_t(setup->min_keycode + i);
                }
            }
        std::free(reply);
    }

    void Drain(CVTXHotKeyLayer* owner)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The mask clears the top bit that marks events sent by another client, so those
            // presses count too.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                const auto found = m_grabbed.find(press->detail);
                if (found != m_grabbed.end())
                    emit owner->HotKeyPressed(found->second);
            }
            std::free(event);
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::map<int, xcb_keycode_t> m_keycodes;  // desktop code -> X key code
    std::map<xcb_keycode_t, int> m_grabbed;   // X key code -> desktop code
    std::unique_ptr<QSocketNotifier> m_notifier;
};

CVTXHotKeyLayer::CVTXHotKeyLayer() : m_impl(new CImpl) {}

CVTXHotKeyLayer::~CVTXHotKeyLayer() = default;

bool CVTXHotKeyLayer::Register(const QList<int>& codes)
{
    Unregister();
    // A failed Open leaves nothing open; after a successful Open the connection stays open even if
    // some grabs fail, so IsRegistered can be true while Register returned false.
    if (!m_impl->Open(this))
        return false;
    bool all = true;
    // The grab is evaluated before all, so every in-range code is still tried after a failure; for
    // example {112, 200} grabs 112, refuses 200 and returns false.
    for (int code : codes)
        all = (code >= kFirstCode && code <= kLastCode && m_impl->Grab(code)) && all;
    return all;
}

void CVTXHotKeyLayer::Unregister() { m_impl->Close(); }

bool CVTXHotKeyLayer::IsRegistered() const { return m_impl->IsOpen(); }

}  // namespace Veltrix

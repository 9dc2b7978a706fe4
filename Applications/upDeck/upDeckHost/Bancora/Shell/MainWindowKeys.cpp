// FX key mapping and hot keys.

#include "VTXBancoraMainWnd.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include <boost/make_shared.hpp>

#include "Engine/VTXEngineSettings.h"
#include "VTXBancoraMarkerEditDlg.h"
#include "VTXBancoraMarkersControlWdg.h"
#include "VTXBancoraTransportControlWdg.h"
#include "VTXFXkeyMappingCfg.h"
#include "VTXHotKeyLayer.h"
#include "ui_bancoraMainWnd.h"

namespace Veltrix {

namespace {

// Keeps the ShortcutOverride of a menu's shortcut from widgets of the window,
// so the key reaches the menu entry.
class CMenuShortcutGuard : public QObject {
public:
    // The filter is parented to the main window, so it is deleted with the window and stops
    // filtering then.
    explicit CMenuShortcutGuard(CVTXBancoraMainWnd* window) : QObject(window), m_window(window) {}

protected:
    // Qt sends ShortcutOverride to the focused widget before it tries shortcuts, and a widget that
    // accepts it gets the key as an ordinary key press instead. Ignoring the event and returning
    // true stops that claim, so the menu action's shortcut fires. Only widgets inside this window,
    // other than the window itself, are affected, and only for modified keys that some visible,
    // enabled menu entry shows.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget == m_window || widget->window() != m_window)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without any modifier always stay with the widget, so plain typing in fields is
        // never taken away.
        if (key->key() == Qt::Key_unknown || key->modifiers() == Qt::NoModifier)
            return false;
        // The sequence is built from the modifiers and the key together; for example Ctrl held
        // with O gives Ctrl+O, which is compared with each action's shortcut.
        if (!m_window->IsMenuShortcut(QKeySequence(int(key->modifiers()) | key->key())))
            return false;
        event->ignore();
        return true;
    }

private:
    CVTXBancoraMainWnd* m_window;
};

// Walks the menu recursively, skipping hidden or disabled actions, so a disabled submenu hides
// every shortcut beneath it.
bool ShowsShortcut(const QMenu* menu, const QKeySequence& keys)
{
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || !action->isEnabled())
            continue;
        // An action that opens a submenu is judged only by its children; its own shortcut is not
        // compared.
        if (action->menu() ? ShowsShortcut(action->menu(), keys) : action->shortcut() == keys)
            return true;
    }
    return false;
}

}  // namespace

// Installed on the application object, so the filter sees events for every object; each call
// installs one more filter.
void CVTXBancoraMainWnd::GuardMenuShortcuts() { qApp->installEventFilter(new CMenuShortcutGuard(this)); }

// Only top-level menus that are visible and enabled are searched.
bool CVTXBancoraMainWnd::IsMenuShortcut(const QKeySequence& keys) const
{
    for (QAction* entry : menuBar()->actions())
        if (entry->menu() && entry->isVisible() && entry->isEnabled() && ShowsShortcut(entry->menu(), keys))
            return true;
    return false;
}

// Action numbers not listed here give nullptr, which ApplyFxMapping treats as "no menu entry" and
// skips.
QAction* CVTXBancoraMainWnd::ActionForKey(int action) const
{
    Ui::bancoraMainWnd* ui = m_ui.get();
    switch (action) {
    case FXActionPlay: return ui->actionPlay;
    case FXActionStop: return ui->actionStop;
    case FXActionRewind: return ui->actionRewind;
    case FXActionForward: return ui->actionForward;
    case FXActionInsertMarker: return ui->actionInsert_marker;
    case FXActionPreviousMarker: return ui->actionPrevious_Marker;
    case FXActionNextMarker: return ui->actionNext_Marker;
    default: return nullptr;
    }
}

// An empty folder is passed to Load unexpanded. If loading or validation fails, nothing is
// changed: the old shortcuts and hot-key lists stay in place. On success the two lists are rebuilt
// in parallel, so m_hotKeyCodes[i] is the key for action m_hotKeyNumbers[i]. GrabHotKeys must be
// called afterwards for the new codes to be registered.
bool CVTXBancoraMainWnd::ApplyFxMapping(const QString& folder)
{
    QString expanded = folder;
    if (!folder.isEmpty())
        expanded = QString::fromStdString(ExpandUserProfilesFolder(folder.toStdString()));
    if (!m_fxMapping.Load(expanded) || !IsValidFXkeyMapping(m_fxMapping.Mapping()))
        return false;
    m_hotKeyCodes.clear();
    m_hotKeyNumbers.clear();
    for (const sFXkeyShortcut& shortcut : FXkeyShortcuts(m_fxMapping.Mapping())) {
        QAction* action = ActionForKey(shortcut.action);
        if (!action)
            continue;
        // An unassigned action loses any shortcut left from an earlier mapping and gets no hot-key
        // entry.
        if (!shortcut.assigned) {
            action->setShortcut(QKeySequence());
            continue;
        }
        action->setShortcut(QKeySequence(QString::fromStdString(shortcut.keyName)));
        m_hotKeyCodes.append(shortcut.keyCode);
        m_hotKeyNumbers.append(shortcut.action);
    }
    return true;
}

// The loop does not stop at the first hit, so if a key code appears twice the later action wins;
// an unmatched code leaves action at 0.
void CVTXBancoraMainWnd::HandleHotKey(int keyCode)
{
    int action = 0;
    // Using the shorter length keeps indexing inside both lists even if they ever differ in size.
    const int count = std::min(m_hotKeyCodes.size(), m_hotKeyNumbers.size());
    for (int i = 0; i < count; ++i)
        if (m_hotKeyCodes[i] == keyCode)
            action = m_hotKeyNumbers[i];
    // Without the transport widget nothing runs, including the marker actions.
    if (!m_transport)
        return;
    CVTXBancoraTransportControlWdg* transport = m_transport.get();
    CVTXBancoraMarkersControlWdg* markers = m_markers.get();
    switch (action) {
    case FXActionPlay:
        // Each click is posted 10 ms later, so it runs from the event loop after this handler
        // returns; because the widget is the timer's context object, the call is dropped if the
        // widget is destroyed first.
        QTimer::singleShot(10, transport, &CVTXBancoraTransportControlWdg::ClickOnPlayButton);
        break;
    case FXActionStop:
        QTimer::singleShot(10, transport, &CVTXBancoraTransportControlWdg::ClickOnStopButton);
        break;
    case FXActionRewind:
        QTimer::singleShot(10, transport, &CVTXBancoraTransportControlWdg::ClickOnRewindButton0);
        break;
    case FXActionForward:
        QTimer::singleShot(10, transport, &CVTXBancoraTransportControlWdg::ClickOnForwardButton0);
        break;
    case FXActionInsertMarker:
        if (markers)
            QTimer::singleShot(10, markers, &CVTXBancoraMarkersControlWdg::ShowMarkerEditDialog);
        break;
    case FXActionPreviousMarker:
        if (markers)
            QTimer::singleShot(10, markers, &CVTXBancoraMarkersControlWdg::ClickOnPreviousButton);
        break;
    case FXActionNextMarker:
        if (markers)
            QTimer::singleShot(10, markers, &CVTXBancoraMarkersControlWdg::ClickOnNextButton);
        break;
    default:
        break;
    }
}

// The layer is created and connected only once, so repeated grabs never connect HandleHotKey
// twice. The codes registered are whatever ApplyFxMapping last built.
bool CVTXBancoraMainWnd::GrabHotKeys()
{
    if (!m_hotKeyLayer) {
        m_hotKeyLayer = boost::make_shared<CVTXHotKeyLayer>();
        connect(m_hotKeyLayer.get(), &CVTXHotKeyLayer::HotKeyPressed, this, &CVTXBancoraMainWnd::HandleHotKey);
    }
    return m_hotKeyLayer->Register(m_hotKeyCodes);
}

// Does nothing if GrabHotKeys was never called.
void CVTXBancoraMainWnd::ReleaseHotKeys()
{
    if (m_hotKeyLayer)
        m_hotKeyLayer->Unregister();
}

bool CVTXBancoraMainWnd::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // Grabbed function keys come from the hot-key layer through HandleHotKey, not as window messages.
    return QMainWindow::nativeEvent(eventType, message, result);
}

}  // namespace Veltrix

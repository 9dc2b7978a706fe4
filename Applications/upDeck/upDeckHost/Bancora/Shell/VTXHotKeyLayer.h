#pragma once

// System-wide function keys: F1..F12, known by their desktop key codes
// 112..123, are grabbed so that they reach the program while another window
// has the focus. Works on an X11 desktop; elsewhere (offscreen, Wayland)
// Register fails and the keys stay plain shortcuts of the main window.

#include <QList>
#include <QObject>

#include <memory>

namespace Veltrix {

class CVTXHotKeyLayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstCode = 112;  // F1
    static constexpr int kLastCode = 123;   // F12

    CVTXHotKeyLayer();
    ~CVTXHotKeyLayer() override;

    // Grabs every code of 112..123 in the list (others are refused); false
    // when the desktop has no grabs or a key is held by another program.
    bool Register(const QList<int>& codes);
    void Unregister();
    bool IsRegistered() const;

signals:
    // The code (112..123) of a grabbed key that was pressed.
    void HotKeyPressed(int code);

private:
    class CImpl;
    std::unique_ptr<CImpl> m_impl;
};

}  // namespace Veltrix

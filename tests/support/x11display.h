#pragma once
// A private X display (Xvfb) for tests that run the program as a separate process and treat
// its windows as a user's desktop would: wait until a window is mapped or has drawn its first
// frame, then ask it to close with WM_DELETE_WINDOW, as a window manager's close button does.

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace zentrap::test {

class X11Display {
public:
    X11Display();
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isRunning() const { return m_connection != nullptr; }
    // ":<n>", for the DISPLAY of the processes to run on it.
    QString name() const { return m_name; }
    // Makes this display the one the process's own windows go to (X11 platform), for a main()
    // that does so before it creates its application; false when the display is not running.
    bool useForThisProcess() const;

    // Waits until a top-level window with this title (WM_NAME) is mapped; its id, or 0.
    std::uint32_t waitForMappedWindow(const QByteArray& title, int timeoutMs);
    // Waits until a top-level window with this title is mapped and then drawn into, the moment
    // a user sees its content; its id, or 0. The display reports every drawing from its start
    // (X DAMAGE extension), so a frame drawn before the call is not missed, unless an earlier
    // wait read past it.
    std::uint32_t waitForDrawnWindow(const QByteArray& title, int timeoutMs);
    // Asks the window to close, as a window manager's close button does.
    bool requestClose(std::uint32_t window);

private:
    std::uint32_t waitForWindow(const QByteArray& title, int timeoutMs, bool drawn);

    QProcess m_server;
    QString m_name;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_damage = 0;       // on the root window and all it holds; 0 without DAMAGE
    std::uint8_t m_damageEvent = 0;   // event code of DamageNotify
};

} // namespace zentrap::test

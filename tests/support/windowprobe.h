#pragma once
// Asks a window on an X display what a window manager asks to tell a live window from a
// frozen one: the _NET_WM_PING message, every few milliseconds, from a connection and a
// thread of its own. Qt answers it on the window's thread while that thread handles window
// events, so the longest a ping waited for its answer is the longest the window went without
// answering. Also does to the window what a desktop does and the window cannot tell from a
// user: cover and uncover it (it must repaint), press a key in it.

#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>

namespace zentrap {
class WakeSignal;
}

namespace zentrap::test {

class WindowProbe {
public:
    // Connects to `display` (":<n>") and pings `window` every `interval` from now on.
    WindowProbe(const QString& display, std::uint32_t window,
                std::chrono::milliseconds interval = std::chrono::milliseconds(20));
    ~WindowProbe();
    WindowProbe(const WindowProbe&) = delete;
    WindowProbe& operator=(const WindowProbe&) = delete;

    bool isConnected() const;

    // Forgets the pings so far: measuring starts again now.
    void restart();
    // Pings answered since the last restart.
    int answered() const;
    // Notified, from the probe's thread, as each ping is answered: a thread that cannot run
    // events can wait for answers on it. Null: nobody to tell. Outlive the probe or unset.
    void setAnswerWake(WakeSignal* wake);
    // The longest a ping sent since the last restart waited for its answer, in milliseconds; a
    // ping still unanswered counts until now.
    double longestSilenceMs() const;

    // Maps a window over the whole screen and takes it away again: what it covered is exposed
    // and must be drawn anew.
    void coverAndUncover();
    // A key press and release of this Latin-1 character, sent to the window as the X server
    // sends a user's.
    void pressKey(char character);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace zentrap::test

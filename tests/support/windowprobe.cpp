/*
 * Sends numbered pings from a thread of its own, matches each answer to its ping by the number and
 * keeps the longest round trip. The constructor finishes its X setup before it starts the thread,
 * and the destructor joins the thread before it disconnects. In between, callers share the
 * counters and the connection with that thread under one mutex.
 */
#include "windowprobe.h"

#include "core/wait.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace zentrap::test {
namespace {

using Clock = std::chrono::steady_clock;

// Creates the atom if the server does not know it yet. A failed request gives XCB_ATOM_NONE, and
// freeing the null reply is harmless.
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace

// Lives on the heap, because the thread holds a reference to it until it is joined. A null
// connection means that the thread was never started.
struct WindowProbe::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_atom_t protocols = 0;
    xcb_atom_t ping = 0;
    std::chrono::milliseconds interval{20};

    std::mutex mutex; // guards what follows and the connection
    // Serials only grow, so the first entry of the ordered map below is the oldest unanswered
    // ping.
    std::uint32_t nextSerial = 1;
    std::map<std::uint32_t, Clock::time_point> waiting; // sent, not answered
    int answered = 0;
    WakeSignal* answerWake = nullptr;
    double longestAnsweredMs = 0;

    // Read by the thread without the mutex, hence atomic.
    std::atomic<bool> stopping{false};
    std::thread thread;

    void sendPing()
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = protocols;
        // Held over both sending and recording, so a restart() from another thread cannot fall
        // between the two.
        std::lock_guard lock(mutex);
        const std::uint32_t serial = nextSerial++;
        message.data.data32[0] = ping;
        message.data.data32[1] = serial; // stands in for the timestamp; it comes back unchanged
        message.data.data32[2] = window;
        xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
        waiting.emplace(serial, Clock::now());
    }

    void takeAnswers()
    {
        std::lock_guard lock(mutex);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit marks events that another client sent, as these answers are: 161 becomes
            // 33, XCB_CLIENT_MESSAGE.
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == protocols && message->data.data32[0] == ping) {
                    // An answer to a ping from before the last restart() finds no entry and is not
                    // counted.
                    const auto sent = waiting.find(message->data.data32[1]);
                    if (sent != waiting.end()) {
                        longestAnsweredMs = std::max(longestAnsweredMs, msBetween(sent->second, Clock::now()));
                        ++answered;
                        waiting.erase(sent);
                        if (answerWake)
                            answerWake->notify();
                    }
                }
            }
            std::free(event);
        }
    }

    void run()
    {
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        Clock::time_point nextPing = Clock::now();
        while (!stopping.load()) {
            if (Clock::now() >= nextPing) {
                sendPing();
                // Counted from the planned time, not from now, so the rhythm does not drift. If
                // the thread wakes 70 ms late at an interval of 20, it sends the pings due at 0,
                // 20, 40 and 60 ms one right after the other.
                nextPing += interval;
            }
            const auto untilPing = std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - Clock::now());
            // The lower bound matters because poll() takes a negative timeout as no limit. The
            // upper one lets the loop see the stop flag within about 20 ms even when the interval
            // is long.
            poll(&fd, 1, int(std::clamp<std::chrono::milliseconds::rep>(untilPing.count(), 0, 20)));
            takeAnswers();
            if (xcb_connection_has_error(connection))
                return;
        }
    }
};

WindowProbe::WindowProbe(const QString& display, std::uint32_t window, std::chrono::milliseconds interval)
    : m_state(std::make_shared<State>())
{
    State& state = *m_state;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.toLatin1().constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        // xcb_connect returns an object even when it fails, and that has to be released too. The
        // state's connection stays null, which the other methods test.
        xcb_disconnect(connection);
        return;
    }
    state.connection = connection;
    state.root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    state.window = window;
    state.interval = interval;
    state.protocols = internAtom(connection, "WM_PROTOCOLS");
    state.ping = internAtom(connection, "_NET_WM_PING");
    // The answer goes to the root window, to whoever listens there for structure changes.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, state.root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    // Comes last, since run() reads the fields set above without taking the mutex.
    state.thread = std::thread([&state] { state.run(); });
}

WindowProbe::~WindowProbe()
{
    if (!m_state->connection)
        return;
    // The thread uses the connection until it ends, so stop, join and disconnect must keep this
    // order.
    m_state->stopping.store(true);
    m_state->thread.join();
    xcb_disconnect(m_state->connection);
}

bool WindowProbe::isConnected() const { return m_state->connection != nullptr; }

void WindowProbe::restart()
{
    std::lock_guard lock(m_state->mutex);
    // The serial is not reset: a late answer to a forgotten ping could otherwise pass for the
    // answer to a new one.
    m_state->waiting.clear();
    m_state->answered = 0;
    m_state->longestAnsweredMs = 0;
}

int WindowProbe::answered() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->answered;
}

void WindowProbe::setAnswerWake(WakeSignal* wake)
{
    // The thread notifies while it holds this mutex, so once a call with null returns, the old
    // signal is no longer used and may be destroyed.
    std::lock_guard lock(m_state->mutex);
    m_state->answerWake = wake;
}

double WindowProbe::longestSilenceMs() const
{
    std::lock_guard lock(m_state->mutex);
    // The oldest unanswered ping is enough, as the others were sent after it. With 12 ms as the
    // longest answered and one ping open for 300 ms, the result is 300.
    double longest = m_state->longestAnsweredMs;
    if (!m_state->waiting.empty())
        longest = std::max(longest, msBetween(m_state->waiting.begin()->second, Clock::now()));
    return longest;
}

void WindowProbe::coverAndUncover()
{
    State& state = *m_state;
    if (!state.connection)
        return;
    std::lock_guard lock(state.mutex);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(state.connection)).data;
    const xcb_window_t cover = xcb_generate_id(state.connection);
    // The values must follow the order of the mask bits, back pixel before override-redirect.
    // Override-redirect keeps a window manager from placing or framing the cover.
    const std::uint32_t values[] = {screen->black_pixel, 1}; // back pixel, override-redirect
    xcb_create_window(state.connection, XCB_COPY_FROM_PARENT, cover, state.root, 0, 0, screen->width_in_pixels,
                      screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(state.connection, cover);
    // A round trip, so the cover is on the screen before it goes.
    std::free(xcb_get_input_focus_reply(state.connection, xcb_get_input_focus(state.connection), nullptr));
    xcb_destroy_window(state.connection, cover);
    xcb_flush(state.connection);
}

// Looks up the keycode that gives the character without modifiers; when there is none, nothing is
// sent.
void WindowProbe::pressKey(char character)
{
    State& state = *m_state;
    if (!state.connection)
        return;
    std::lock_guard lock(state.mutex);
    const xcb_setup_t* setup = xcb_get_setup(state.connection);
    const xcb_keycode_t first = setup->min_keycode;
    const std::uint8_t count = std::uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        state.connection, xcb_get_keyboard_mapping(state.connection, first, count), nullptr);
    if (!mapping)
        return;
    // One flat table with perCode symbols for each keycode, the unshifted one first. With first 8
    // and perCode 7, a match at index 210 is i = 30, so keycode 38. Latin-1 keysyms equal the
    // character's code; the unsigned cast keeps those above 127 from turning negative.
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perCode = mapping->keysyms_per_keycode;
    // Zero can stand for not found, because X keycodes start at 8.
    xcb_keycode_t code = 0;
    for (int i = 0; i < count && !code; ++i) {
        if (symbols[i * perCode] == xcb_keysym_t(static_cast<unsigned char>(character)))
            code = xcb_keycode_t(first + i);
    }
    std::free(mapping);
    if (!code)
        return;
    for (const std::uint8_t type : {std::uint8_t(XCB_KEY_PRESS), std::uint8_t(XCB_KEY_RELEASE)}) {
        // Press and release events share one layout, so the same struct serves for both.
        xcb_key_press_event_t key{};
        key.response_type = type;
        key.detail = code;
        key.time = XCB_CURRENT_TIME;
        key.root = state.root;
        key.event = state.window;
        key.child = XCB_NONE;
        key.same_screen = 1;
        const std::uint32_t mask = type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(state.connection, 0, state.window, mask, reinterpret_cast<const char*>(&key));
    }
    xcb_flush(state.connection);
}

} // namespace zentrap::test

/*
 * Starts an Xvfb server, connects to it as an ordinary client and finds windows by reading the
 * events that arrive on that connection. The constructor asks for map and damage events on the
 * root window before it returns, so they queue up until a wait reads them. A wait uses up the
 * events it reads, and a later one does not see them again. The connection stays null when the
 * start fails; waits then give 0 and requests false.
 */
#include "x11display.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace zentrap::test {
namespace {

using Reply = std::unique_ptr<void, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name);
    Reply reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? static_cast<xcb_intern_atom_reply_t*>(reply.get())->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Gives an empty name when the window is already gone or has no title. The length of 256 counts
// 32-bit units, so up to 1024 bytes are read.
QByteArray windowName(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256);
    Reply reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return {};
    auto* property = static_cast<xcb_get_property_reply_t*>(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(property)),
                      xcb_get_property_value_length(property));
}

} // namespace

X11Display::X11Display()
{
    // Xvfb picks a free display number itself and writes it to the descriptor we give it.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                            QStringLiteral("tcp")});
    if (!m_server.waitForStarted(10000))
        return;
    QByteArray number;
    QDeadlineTimer deadline(20000);
    // The number may arrive in pieces, and only the newline shows that it is complete: "9" could
    // still become "99".
    while (!number.contains('\n') && !deadline.hasExpired() && m_server.waitForReadyRead(int(deadline.remainingTime())))
        number += m_server.readAllStandardOutput();
    if (!number.contains('\n'))
        return;
    m_name = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(m_name.toLatin1().constData(), &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
    // Damage on the root window reports drawing into every window on the display, in order
    // with the map events, so the first drawing after a window's map is its first frame.
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
    // The server accepts other DAMAGE requests only after the client has negotiated a version.
    Reply version(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr),
                  &std::free);
    if (damage && damage->present && version) {
        // The server assigns extension event codes at run time, so the code is an offset from the
        // first one.
        m_damageEvent = std::uint8_t(damage->first_event + XCB_DAMAGE_NOTIFY);
        m_damage = xcb_generate_id(m_connection);
        // Raw rectangles report each drawing operation, with no need to subtract earlier damage
        // first.
        xcb_damage_create(m_connection, m_damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    }
    // Requests wait in xcb's buffer until flushed; without this, windows could be mapped before
    // the server knows of our interest.
    xcb_flush(m_connection);
}

X11Display::~X11Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
}

std::uint32_t X11Display::waitForMappedWindow(const QByteArray& title, int timeoutMs)
{
    return waitForWindow(title, timeoutMs, false);
}

std::uint32_t X11Display::waitForDrawnWindow(const QByteArray& title, int timeoutMs)
{
    // Without DAMAGE no drawing would ever be reported, so this gives up at once instead of
    // waiting for the timeout.
    return m_damage ? waitForWindow(title, timeoutMs, true) : 0;
}

// Works in two steps: a map event of a window with the right title, then, if `drawn` is set,
// damage that overlaps that window's area.
std::uint32_t X11Display::waitForWindow(const QByteArray& title, int timeoutMs, bool drawn)
{
    if (!m_connection)
        return 0;
    pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
    QDeadlineTimer deadline(timeoutMs);
    xcb_window_t mappedWindow = 0;
    xcb_rectangle_t mappedArea{};
    while (!deadline.hasExpired()) {
        // Empties xcb's own queue before polling. The replies awaited below can pull events into
        // that queue, and poll() on the descriptor would not report those.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::uint8_t type = event->response_type & 0x7F;
            std::uint32_t window = 0;
            if (type == XCB_MAP_NOTIFY && !mappedWindow)
                window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            bool drawnInto = false;
            if (type == m_damageEvent && m_damage && mappedWindow) {
                const xcb_rectangle_t area = reinterpret_cast<xcb_damage_notify_event_t*>(event)->area;
                // True when the rectangles share at least one pixel. A window at x 100 with width
                // 200 ends before 300, so damage that starts at 300 does not count.
                drawnInto = area.x < mappedArea.x + mappedArea.width && mappedArea.x < area.x + area.width
                            && area.y < mappedArea.y + mappedArea.height && mappedArea.y < area.y + area.height;
            }
            // What is needed from the event has been copied by now.
            std::free(event);
            if (drawnInto)
                return mappedWindow;
            // The title is asked for when the event is read, so one set after that is not noticed.
            if (!window || windowName(m_connection, window) != title)
                continue;
            if (!drawn)
                return window;
            // Without a window manager a top-level window lies where it asked to, in root
            // coordinates; the damage on the root window is reported in the same.
            Reply geometry(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr),
                           &std::free);
            // The window vanished in the meantime; another one with this title may still come.
            if (!geometry)
                continue;
            const auto* box = static_cast<xcb_get_geometry_reply_t*>(geometry.get());
            // From here on, map events are ignored and only damage counts.
            mappedWindow = window;
            mappedArea = xcb_rectangle_t{box->x, box->y, box->width, box->height};
        }
        if (xcb_connection_has_error(m_connection))
            return 0;
        poll(&fd, 1, int(std::min<qint64>(deadline.remainingTime(), 100)));
    }
    return 0;
}

bool X11Display::requestClose(std::uint32_t window)
{
    if (!m_connection || !window)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom(m_connection, "WM_PROTOCOLS");
    message.data.data32[0] = atom(m_connection, "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the server delivers the message to the client that created the
    // window.
    xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    // Success means that the request was written out, not that the window has closed.
    return xcb_flush(m_connection) > 0;
}

bool X11Display::useForThisProcess() const
{
    if (!isRunning())
        return false;
    // Processes started later inherit both variables as well.
    qputenv("DISPLAY", m_name.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

} // namespace zentrap::test

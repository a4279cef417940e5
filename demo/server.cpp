// zentrap_demo: the outside services of Zentrap on loopback, so that a fresh build works end to
// end without the internet. Five HTTP services run here on cpp-httplib; the update FTP host
// is pyftpdlib in a child process. Ctrl+C (or SIGTERM) stops everything, the child included.

#include "catalogue.h"
#include "memberservice.h"
#include "pages.h"
#include "signing.h"

#include <zentrap/settings.h>

#include <httplib.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zentrap::demo {
namespace {

constexpr int kExitFailure = 2;

// --- which port each service takes

struct ServiceInfo {
    const char* key;     // name on the command line and in the listing
    const char* label;   // what it stands for
    const char* setting; // the build's address of the real service
    const char* scheme;  // put in front of settings that name only host and port
    int fallbackPort;    // when the build names an outside host
    const char* entry;   // the path the listing shows
};

enum ServiceIndex { Site, Member, Play, Offline, Update, Ftp, ServiceCount };

const ServiceInfo kServices[ServiceCount] = {
    {"site", "resource-index site", settings::resourceSite, nullptr, 18080, "/"},
    {"member", "member service", settings::memberLoginEndpoint, nullptr, 18081, "/"},
    {"play", "cloud play", settings::cloudPlayHost, nullptr, 18082, "/home.html"},
    {"offline", "offline download", settings::offlineHost, nullptr, 18083, "/lixian_login.html"},
    {"update", "update web host", settings::updateHost, "http://", 18084, "/p2pUpdate.htm"},
    {"ftp", "update FTP host", settings::updateFtpHost, "ftp://", 18021, "/Zentrap.rar"},
};

// The loopback port the build's setting names, or 0 when it names an outside host (or a
// scheme the demo does not speak, such as https).
int loopbackPortOfSetting(const ServiceInfo& service)
{
    const QByteArray setting(service.setting);
    const QByteArray address = service.scheme && !setting.contains("://") ? service.scheme + setting : setting;
    if (service.scheme && !address.startsWith(service.scheme))
        return 0;
    const QUrl url(QString::fromUtf8(address));
    const QString host = url.host();
    const bool loopback = host == u"localhost" || host.startsWith(u"127.") || host == u"::1";
    return loopback && url.port() > 0 ? url.port() : 0;
}

int defaultPort(const ServiceInfo& service)
{
    const int port = loopbackPortOfSetting(service);
    return port ? port : service.fallbackPort;
}

// --- Ctrl+C and SIGTERM reach the event loop through a pipe

int g_signalPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

bool installStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // A browser that hangs up early must not end the demo.
    ::signal(SIGPIPE, SIG_IGN);
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0
        && ::sigaction(SIGHUP, &action, nullptr) == 0;
}

// --- HTTP

// The largest request body the services take in.
constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;

// httplib's stop() does nothing until the accept loop runs, so a stop that comes right after
// start would be lost; closing the listening socket ends the loop whether or not it started.
class DemoHttpServer : public httplib::Server {
public:
    DemoHttpServer()
    {
        // A port that another program listens on must stay refused: httplib would otherwise
        // ask for SO_REUSEPORT and share it.
        set_socket_options([](socket_t sock) {
            int yes = 1;
            ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        // Short, so that stopping does not wait long for idle browser connections.
        set_keep_alive_timeout(1);
        set_read_timeout(2);
        // No form of these services comes near this; a larger body is refused (413) as it
        // arrives instead of being held in memory.
        set_payload_max_length(kMaxRequestBodyBytes);
        set_default_headers({{"Server", "zentrap-demo"}});
    }

    void close()
    {
        const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
        if (sock != INVALID_SOCKET) {
            ::shutdown(sock, SHUT_RDWR);
            ::close(sock);
        }
    }
};

void sendHtml(httplib::Response& response, const QByteArray& html, const char* charset = "utf-8")
{
    response.set_content(html.toStdString(), std::string("text/html; charset=") + charset);
}

QString param(const httplib::Request& request, const char* name)
{
    return QString::fromStdString(request.get_param_value(name));
}

QByteArray cookieHeaderOf(const httplib::Request& request)
{
    QByteArray joined;
    const std::size_t count = request.get_header_value_count("Cookie");
    for (std::size_t i = 0; i < count; ++i) {
        if (!joined.isEmpty())
            joined += "; ";
        joined += QByteArray::fromStdString(request.get_header_value("Cookie", i));
    }
    return joined;
}

void sendAnswer(httplib::Response& response, const ServiceAnswer& answer)
{
    for (const QByteArray& cookie : answer.setCookies)
        response.set_header("Set-Cookie", cookie.toStdString());
    sendHtml(response, answer.body);
}

class DemoServices {
public:
    struct Options {
        int ports[ServiceCount] = {};
        QString version;
        QString account;
        QString password;
    };

    explicit DemoServices(const Options& options)
        : m_options(options),
          m_member(options.account, options.password, randomSecret()),
          m_archive(releaseArchive(options.version)),
          m_updatePage(updatePage(options.version,
                                  signFile(demoSecretKey(), m_archive, releaseTrustedComment(options.version))))
    {
    }

    ~DemoServices()
    {
        for (auto& server : m_listeners)
            server->close();
        for (QThread* thread : m_threads)
            thread->wait();
        qDeleteAll(m_threads);
    }

    // Binds every HTTP port and starts the FTP host; false (after saying why) when one fails.
    // The HTTP services answer once the FTP host has said its port, which their pages name.
    bool start() { return bindAll() && startFtp(); }

    void stop(int exitCode)
    {
        if (m_stopping)
            return;
        m_stopping = true;
        m_exitCode = exitCode;
        for (auto& server : m_listeners)
            server->close();
        if (m_ftp.state() != QProcess::NotRunning) {
            m_ftp.terminate();
            QTimer::singleShot(5000, &m_context, [this] {
                if (m_ftp.state() != QProcess::NotRunning)
                    m_ftp.kill();
            });
        }
        quitWhenStopped();
    }

private:
    static QByteArray randomSecret()
    {
        QByteArray secret(32, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(secret.data()), secret.size() / 4);
        return secret;
    }

    QByteArray address(int service) const
    {
        return QByteArray(service == Ftp ? "ftp" : "http") + "://127.0.0.1:" + QByteArray::number(m_ports[service]);
    }

    DemoAddresses addresses() const
    {
        return {address(Site), address(Member), address(Play), address(Offline), address(Update), address(Ftp)};
    }

    // One listener per distinct port: services that one host serves together (the cloud-play
    // and offline hosts, say) share it, and their routes with it.
    bool bindAll()
    {
        for (int i = 0; i < Ftp; ++i) {
            const int wanted = m_options.ports[i];
            const int sharing = int(std::find(m_options.ports, m_options.ports + i, wanted) - m_options.ports);
            if (wanted != 0 && sharing < i) {
                m_servers[i] = m_servers[sharing];
                m_ports[i] = m_ports[sharing];
                continue;
            }
            m_listeners.push_back(std::make_unique<DemoHttpServer>());
            DemoHttpServer& server = *m_listeners.back();
            m_servers[i] = &server;
            errno = 0;
            const int port = wanted == 0 ? server.bind_to_any_port("127.0.0.1")
                                         : (server.bind_to_port("127.0.0.1", wanted) ? wanted : -1);
            if (port <= 0) {
                const int error = errno;
                std::fprintf(stderr, "zentrap_demo: cannot listen on 127.0.0.1:%d for the %s: %s\n", wanted,
                             kServices[i].label, error ? std::strerror(error) : "the port is busy");
                return false;
            }
            m_ports[i] = port;
        }
        return true;
    }

    void logRequests(DemoHttpServer& server, const std::string& keys)
    {
        // The path and query only: the login's form body carries the password digest.
        server.set_logger([keys](const httplib::Request& request, const httplib::Response& response) {
            std::fprintf(stderr, "%-7s %s %s -> %d\n", keys.c_str(), request.method.c_str(), request.target.c_str(),
                         response.status);
        });
        server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
            if (response.status == 404)
                sendHtml(response, notFoundPage());
        });
    }

    void setUpRoutes()
    {
        const DemoAddresses where = addresses();
        // A shared listener logs under the names of all its services ("play/offline"). Where
        // their paths meet ("/"), the service listed first answers.
        for (const auto& listener : m_listeners) {
            std::string keys;
            for (int i = 0; i < Ftp; ++i) {
                if (m_servers[i] != listener.get())
                    continue;
                if (!keys.empty())
                    keys += '/';
                keys += kServices[i].key;
            }
            logRequests(*listener, keys);
        }

        DemoHttpServer& site = *m_servers[Site];
        site.Get("/", [](const httplib::Request&, httplib::Response& response) { sendHtml(response, siteHomePage()); });
        site.Get("/s.php", [where](const httplib::Request& request, httplib::Response& response) {
            bool numeric = false;
            qint64 page = param(request, "page").toLongLong(&numeric);
            if (!numeric)
                page = 0;
            sendHtml(response, resultPage(keywordOfQuery(param(request, "w")), page, where));
        });
        site.Get(R"(/file/(\d+)\.html)", [](const httplib::Request& request, httplib::Response& response) {
            const CatalogueEntry* entry = entryById(QByteArray::fromStdString(request.matches[1].str()).toLongLong());
            if (!entry) {
                response.status = 404;
                return;
            }
            sendHtml(response, detailPage(*entry));
        });

        DemoHttpServer& member = *m_servers[Member];
        member.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
            sendHtml(response, memberHomePage(m_member.signedInAccount(cookieHeaderOf(request))));
        });
        member.Get("/check", [this](const httplib::Request& request, httplib::Response& response) {
            sendAnswer(response, m_member.check(param(request, "u")));
        });
        member.Post("/sec2login/", [this](const httplib::Request& request, httplib::Response& response) {
            LoginResult result = LoginResult::Success;
            sendAnswer(response, m_member.login(param(request, "u"), param(request, "p").toUtf8(),
                                                param(request, "verifycode").toUtf8(), cookieHeaderOf(request),
                                                &result));
            std::fprintf(stderr, "member  login of %s: blogresult=%d\n", request.get_param_value("u").c_str(),
                         int(result));
        });

        DemoHttpServer& play = *m_servers[Play];
        const auto playHome = [this, where](const httplib::Request& request, httplib::Response& response) {
            sendHtml(response, playHomePage(m_member.signedInAccount(cookieHeaderOf(request)), where));
        };
        play.Get("/", playHome);
        play.Get("/home.html", playHome);
        play.Get("/play.html", [this](const httplib::Request& request, httplib::Response& response) {
            sendHtml(response, playPage(param(request, "playAddr"), m_member.signedInAccount(cookieHeaderOf(request))));
        });
        play.Get("/help.html", [](const httplib::Request&, httplib::Response& response) {
            sendHtml(response, playHelpPage());
        });

        DemoHttpServer& offline = *m_servers[Offline];
        const auto offlineLogin = [this](const httplib::Request& request, httplib::Response& response) {
            sendHtml(response, offlineLoginPage(m_member.signedInAccount(cookieHeaderOf(request))));
        };
        offline.Get("/", offlineLogin);
        offline.Get("/lixian_login.html", offlineLogin);
        offline.Get("/task.html", [this](const httplib::Request& request, httplib::Response& response) {
            sendHtml(response, offlineTaskPage(m_member.signedInAccount(cookieHeaderOf(request))));
        });

        DemoHttpServer& update = *m_servers[Update];
        update.Get("/p2pUpdate.htm", [this](const httplib::Request&, httplib::Response& response) {
            sendHtml(response, m_updatePage, "gbk");
        });
        const auto publisher = [this, where](const httplib::Request& request, httplib::Response& response) {
            const std::optional<QByteArray> page =
                publisherPage(QByteArray::fromStdString(request.path), where, m_options.version);
            if (!page) {
                response.status = 404;
                return;
            }
            sendHtml(response, *page);
        };
        update.Get("/", publisher);
        update.Get(R"(/corvel/.*)", publisher);
    }

    bool startFtp()
    {
        if (!m_ftpRoot.isValid()) {
            std::fprintf(stderr, "zentrap_demo: cannot make a folder for the update FTP host\n");
            return false;
        }
        QFile archive(m_ftpRoot.filePath(QStringLiteral("Zentrap.rar")));
        if (!archive.open(QIODevice::WriteOnly) || archive.write(m_archive) != m_archive.size()) {
            std::fprintf(stderr, "zentrap_demo: cannot write %s\n", qPrintable(archive.fileName()));
            return false;
        }
        archive.close();

        const QString script = QCoreApplication::applicationDirPath() + QStringLiteral("/ftpserver.py");
        m_ftp.setProgram(QStringLiteral("/usr/bin/python3"));
        m_ftp.setArguments({QStringLiteral("-u"), script, QStringLiteral("--root"), m_ftpRoot.path(),
                            QStringLiteral("--port"), QString::number(m_options.ports[Ftp])});
        m_ftp.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The FTP host must not outlive this program, however this program ends.
        m_ftp.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        QObject::connect(&m_ftp, &QProcess::readyReadStandardOutput, &m_context, [this] { readFtpOutput(); });
        QObject::connect(&m_ftp, &QProcess::finished, &m_context, [this] {
            if (!m_stopping) {
                std::fprintf(stderr, "zentrap_demo: the update FTP host (pyftpdlib) %s\n",
                             m_ready ? "stopped" : "did not start");
                stop(kExitFailure);
            }
            quitWhenStopped();
        });
        QObject::connect(&m_ftp, &QProcess::errorOccurred, &m_context, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) {
                std::fprintf(stderr, "zentrap_demo: cannot start /usr/bin/python3 for the update FTP host\n");
                stop(kExitFailure);
            }
        });
        m_ftp.start();
        // Credentials travel on standard input, not on a command line that every user can read.
        m_ftp.write(QByteArray(settings::ftpUser) + '\n' + settings::ftpPassword + '\n');
        m_ftp.closeWriteChannel();
        QTimer::singleShot(20000, &m_context, [this] {
            if (!m_ready && !m_stopping) {
                std::fprintf(stderr, "zentrap_demo: the update FTP host did not start in time\n");
                stop(kExitFailure);
            }
        });
        return true;
    }

    void readFtpOutput()
    {
        m_ftpOutput += m_ftp.readAllStandardOutput();
        if (m_ready)
            return;
        const qsizetype start = m_ftpOutput.indexOf("PORT ");
        const qsizetype end = m_ftpOutput.indexOf('\n', start);
        if (start < 0 || end < 0)
            return;
        m_ports[Ftp] = m_ftpOutput.mid(start + 5, end - start - 5).trimmed().toInt();
        m_ready = true;
        if (m_stopping)
            return;
        setUpRoutes();
        for (const auto& server : m_listeners) {
            DemoHttpServer* listening = server.get();
            QThread* thread = QThread::create([listening] { listening->listen_after_bind(); });
            QObject::connect(thread, &QThread::finished, &m_context, [this] { quitWhenStopped(); });
            m_threads.append(thread);
            thread->start();
        }
        announce();
    }

    void announce()
    {
        std::printf("Zentrap demo services (Ctrl+C stops them)\n");
        for (int i = 0; i < ServiceCount; ++i)
            std::printf("  %-8s %-45s %s\n", kServices[i].key, QByteArray(address(i) + kServices[i].entry).constData(),
                        kServices[i].label);
        std::printf("  publishes version %s; Zentrap.rar: %lld bytes, SHA-256 %s\n", qPrintable(m_options.version),
                    static_cast<long long>(m_archive.size()),
                    QCryptographicHash::hash(m_archive, QCryptographicHash::Sha256).toHex().constData());
        std::printf("  signed with the demo key %s (demo/demo-minisign.key, for the demo only)\n",
                    update::minisign::keyIdText(demoSecretKey().keyId).constData());
        std::printf("  member account: %s\n", qPrintable(m_options.account));
        std::printf("ready\n");
        std::fflush(stdout);
    }

    void quitWhenStopped()
    {
        if (!m_stopping || m_ftp.state() != QProcess::NotRunning)
            return;
        for (QThread* thread : m_threads) {
            if (!thread->isFinished())
                return;
        }
        // Queued, because a failure can stop everything before the event loop runs.
        QTimer::singleShot(0, &m_context, [code = m_exitCode] { QCoreApplication::exit(code); });
    }

    Options m_options;
    MemberService m_member;
    QByteArray m_archive;
    QByteArray m_updatePage;
    int m_ports[ServiceCount] = {};
    std::vector<std::unique_ptr<DemoHttpServer>> m_listeners;
    DemoHttpServer* m_servers[Ftp] = {}; // the listener of each HTTP service
    QList<QThread*> m_threads;
    QTemporaryDir m_ftpRoot;
    QProcess m_ftp;
    QByteArray m_ftpOutput;
    QObject m_context;
    bool m_ready = false;
    bool m_stopping = false;
    int m_exitCode = 0;
};

// --- the modes that scripts/run.sh asks about

// True when every service setting of the build names a loopback port, so the demo can stand
// in for all of them.
bool settingsNameTheDemo()
{
    bool all = true;
    for (const ServiceInfo& service : kServices) {
        if (!loopbackPortOfSetting(service)) {
            std::printf("the build names an outside %s: %s\n", service.label, service.setting);
            all = false;
        }
    }
    // Archives the demo signs are refused by a build that trusts another key.
    const QByteArray key(settings::updatePublicKey);
    if (!key.isEmpty() && key != update::minisign::formatPublicKey(publicKeyOf(demoSecretKey()))) {
        std::printf("the build trusts another update key than the demo's: %s\n", key.constData());
        all = false;
    }
    return all;
}

// True when demo services already answer on the given HTTP ports.
bool demoAnswers(const DemoServices::Options& options)
{
    for (int i = 0; i < Ftp; ++i) {
        httplib::Client client("127.0.0.1", options.ports[i]);
        client.set_connection_timeout(1);
        client.set_read_timeout(2);
        const httplib::Result result = client.Get(kServices[i].entry);
        if (!result || result->status != 200 || result->get_header_value("Server") != "zentrap-demo")
            return false;
    }
    return true;
}

} // namespace
} // namespace zentrap::demo

int main(int argc, char* argv[])
{
    using namespace zentrap::demo;
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentrap_demo"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The outside services of Zentrap on loopback ports."));
    parser.addHelpOption();
    const QCommandLineOption versionOption(QStringLiteral("publish-version"),
                                           QStringLiteral("Version text the update page publishes (default %1, the program's own).")
                                               .arg(QString::fromUtf8(zentrap::settings::version)),
                                           QStringLiteral("version"), QString::fromUtf8(zentrap::settings::version));
    const QCommandLineOption accountOption(QStringLiteral("account"),
                                           QStringLiteral("Account of the member service (default %1).")
                                               .arg(QString::fromUtf8(kDemoAccount)),
                                           QStringLiteral("name"), QString::fromUtf8(kDemoAccount));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
                                            QStringLiteral("Password of that account (see README)."),
                                            QStringLiteral("password"), QString::fromUtf8(kDemoPassword));
    const QCommandLineOption checkSettingsOption(
        QStringLiteral("check-settings"),
        QStringLiteral("Exit with 0 when the build's service settings all name loopback ports."));
    const QCommandLineOption probeOption(QStringLiteral("probe"),
                                         QStringLiteral("Exit with 0 when demo services already answer."));
    parser.addOptions({versionOption, accountOption, passwordOption, checkSettingsOption, probeOption});
    QList<QCommandLineOption> portOptions;
    for (const ServiceInfo& service : kServices) {
        portOptions.append(QCommandLineOption(QString::fromUtf8(service.key) + QStringLiteral("-port"),
                                              QStringLiteral("Port of the %1 (default %2; 0: any free port).")
                                                  .arg(QString::fromUtf8(service.label))
                                                  .arg(defaultPort(service)),
                                              QStringLiteral("port")));
        parser.addOption(portOptions.last());
    }
    parser.process(app);

    if (parser.isSet(checkSettingsOption))
        return settingsNameTheDemo() ? 0 : 1;

    DemoServices::Options options;
    options.version = parser.value(versionOption);
    options.account = parser.value(accountOption);
    options.password = parser.value(passwordOption);
    for (int i = 0; i < ServiceCount; ++i) {
        options.ports[i] = defaultPort(kServices[i]);
        if (parser.isSet(portOptions[i])) {
            bool ok = false;
            options.ports[i] = parser.value(portOptions[i]).toInt(&ok);
            if (!ok || options.ports[i] < 0 || options.ports[i] > 65535) {
                std::fprintf(stderr, "zentrap_demo: not a port: %s\n", qPrintable(parser.value(portOptions[i])));
                return kExitFailure;
            }
        }
    }
    if (parser.isSet(probeOption))
        return demoAnswers(options) ? 0 : 1;

    if (const QString problem = versionProblem(options.version); !problem.isEmpty()) {
        std::fprintf(stderr, "zentrap_demo: cannot publish version \"%s\": %s\n", qPrintable(options.version),
                     qPrintable(problem));
        return kExitFailure;
    }
    if (options.account.isEmpty()) {
        std::fprintf(stderr, "zentrap_demo: the account name is empty\n");
        return kExitFailure;
    }
    if (!installStopSignals()) {
        std::fprintf(stderr, "zentrap_demo: cannot handle Ctrl+C\n");
        return kExitFailure;
    }

    catalogue(); // made before the server threads read it
    DemoServices services(options);
    QSocketNotifier stopNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, &app, [&services] {
        char bytes[16];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        services.stop(0);
    });
    if (!services.start())
        return kExitFailure;
    return app.exec();
}

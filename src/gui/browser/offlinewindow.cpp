#include "gui/browser/offlinewindow.h"

#include "gui/browser/browsercontrol.h"

namespace zentrap::gui {

OfflineWindow::OfflineWindow(const QString& offlineHost, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_offlineHost(offlineHost)
{
    setObjectName(QStringLiteral("离线任务窗口"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString());
    resize(800, 600);

    browser = new BrowserControl(this);
    browser->setObjectName(QStringLiteral("超文本浏览框1"));
    browser->setGeometry(0, 0, 780, 580);
    browser->setInitialAddress(QUrl(m_offlineHost + QStringLiteral("/task.html")));

    // The window's created event.
    openOfflineLogin();
}

OfflineWindow::~OfflineWindow() = default;

void OfflineWindow::openOfflineLogin() { browser->navigate(QUrl(m_offlineHost + QStringLiteral("/lixian_login.html"))); }

void OfflineWindow::fitBrowserToWindow() { browser->resize(width(), height()); }

void OfflineWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitBrowserToWindow();
}

} // namespace zentrap::gui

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

    超文本浏览框1 = new BrowserControl(this);
    超文本浏览框1->setObjectName(QStringLiteral("超文本浏览框1"));
    超文本浏览框1->setGeometry(0, 0, 780, 580);
    超文本浏览框1->setInitialAddress(QUrl(m_offlineHost + QStringLiteral("/task.html")));

    // The window's created event.
    openOfflineLogin();
}

OfflineWindow::~OfflineWindow() = default;

void OfflineWindow::openOfflineLogin() { 超文本浏览框1->navigate(QUrl(m_offlineHost + QStringLiteral("/lixian_login.html"))); }

void OfflineWindow::fitBrowserToWindow() { 超文本浏览框1->resize(width(), height()); }

void OfflineWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitBrowserToWindow();
}

} // namespace zentrap::gui

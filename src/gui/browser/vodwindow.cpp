#include "gui/browser/vodwindow.h"

#include "account/pageautomation.h"
#include "core/text.h"
#include "gui/browser/browsercontrol.h"
#include "platform/desktop.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

namespace zentrap::gui {
namespace {

const QString kPlayField = QStringLiteral("playAddr");
const QString kPlayLink = QStringLiteral("7");

} // namespace

VodWindow::VodWindow(account::PageAutomation* automation, const QString& cloudPlayHost, QWidget* parent)
    : QMainWindow(parent)
    , m_automation(automation)
{
    setObjectName(QStringLiteral("点播窗口"));
    setWindowTitle(caption());
    resize(800, 600);

    playMenu = menuBar()->addMenu(uiText("点我播放"));
    playMenu->setObjectName(QStringLiteral("点我播放"));
    playAction = playMenu->addAction(uiText("播放"));
    playAction->setObjectName(QStringLiteral("playAction"));
    connect(playAction, &QAction::triggered, this, &VodWindow::playAddress);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("客户区"));
    setCentralWidget(client);
    browser = new BrowserControl(client);
    browser->setObjectName(QStringLiteral("超文本浏览框1"));
    browser->setGeometry(8, 0, 780, 580);
    browser->setInitialAddress(QUrl(cloudPlayHost + QStringLiteral("/home.html")));
}

VodWindow::~VodWindow() = default;

QString VodWindow::caption() { return uiText("迅雷云点播") + QString(31, u' ') + uiText("Corvel工作室"); }

void VodWindow::playAddress()
{
    if (!m_automation)
        return;
    account::PageAutomation& automation = *m_automation;
    ++m_playing;
    automation.attachToBrowser(browser);
    const QString address = platform::desktop().clipboardText();
    // Each step waits for the page with the window handling events; nothing reaches the user
    // whatever the page answers.
    automation.setFieldValue(kPlayField, address);
    automation.clickLink(kPlayLink);
    --m_playing;
    if (m_closedWhilePlaying && m_playing == 0)
        deleteLater();
}

void VodWindow::fitBrowserToWindow() { browser->resize(width(), height()); }

void VodWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitBrowserToWindow();
}

void VodWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    // A play command still waiting for the page deletes the window once it has unwound.
    if (m_playing > 0)
        m_closedWhilePlaying = true;
    else
        deleteLater();
}

} // namespace zentrap::gui

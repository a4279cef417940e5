#include "gui/browser/browsercontrol.h"

#include "account/browser/browsersession.h"

#include <QWebEnginePage>

namespace zentrap::gui {

BrowserControl::BrowserControl(QWidget* parent)
    : QWebEngineView(parent)
{
    // The page is a child of the control, so whoever looks for the page inside the window
    // (the play command) finds it, and it goes with the control.
    setPage(account::newServicePage(this));
}

BrowserControl::~BrowserControl() = default;

void BrowserControl::setInitialAddress(const QUrl& address) { m_initialAddress = address; }

void BrowserControl::navigate(const QUrl& address)
{
    m_navigated = true;
    account::BrowserSession::instance().handOverNow();
    setUrl(address);
}

void BrowserControl::showEvent(QShowEvent* event)
{
    QWebEngineView::showEvent(event);
    if (!m_navigated && m_initialAddress.isValid())
        navigate(m_initialAddress);
}

} // namespace zentrap::gui

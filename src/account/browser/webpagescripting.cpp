#include "account/browser/webpagescripting.h"

#include <QWebEnginePage>
#include <QWebEngineScript>

namespace zentrap::account {

WebPageScripting::WebPageScripting(QWebEnginePage* page)
    : ScriptablePage(page)
    , m_page(page)
{
}

WebPageScripting::~WebPageScripting() = default;

void WebPageScripting::runScript(const QString& script, Answer answered)
{
    if (!m_page)
        return;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [answered = std::move(answered)](const QVariant& value) { answered(value); });
}

} // namespace zentrap::account

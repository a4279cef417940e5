#include "account/pageautomation.h"

#include "account/logging.h"
#include "core/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace zentrap::account {
namespace {

ScriptablePage* firstPageIn(QObject* object)
{
    if (auto* page = qobject_cast<ScriptablePage*>(object))
        return page;
    for (QObject* child : object->children())
        if (ScriptablePage* page = firstPageIn(child))
            return page;
    return nullptr;
}

// The arguments as a JSON array literal, which script reads as data. The two line separators
// that older script grammars refuse inside strings are escaped as well.
QString jsonArguments(const QJsonArray& arguments)
{
    QString json = QString::fromUtf8(QJsonDocument(arguments).toJson(QJsonDocument::Compact));
    json.replace(QChar(0x2028), QStringLiteral("\\u2028"));
    json.replace(QChar(0x2029), QStringLiteral("\\u2029"));
    return json;
}

// Running counts start at 1, so 0 (no number) never matches one.
constexpr char kFieldScript[] = R"JS(
(function (identifier, number, value) {
    var body = document.body;
    if (!body)
        return false;
    var inputs = body.getElementsByTagName('input');
    var count = 0;
    for (var i = 0; i < inputs.length; ++i) {
        var input = inputs[i];
        if ('text|password|file'.indexOf(input.type) < 0)
            continue;
        ++count;
        if (input.name === identifier || input.id === identifier || input.title === identifier || count === number) {
            try {
                input.value = value;
            } catch (refused) {
                return false;
            }
            return true;
        }
    }
    return false;
}).apply(null, )JS";

constexpr char kLinkScript[] = R"JS(
(function (identifier, number) {
    var body = document.body;
    if (!body)
        return false;
    var links = body.getElementsByTagName('a');
    for (var i = 0; i < links.length; ++i) {
        var link = links[i];
        if (link.href === identifier || link.id === identifier || link.title === identifier
            || link.innerText === identifier || link.className === identifier || i + 1 === number) {
            link.click();
            return true;
        }
    }
    return false;
}).apply(null, )JS";

} // namespace

double identifierNumber(const QString& identifier)
{
    static const QRegularExpression leadingNumber(QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = leadingNumber.match(identifier);
    if (!match.hasMatch())
        return 0;
    const double number = match.captured(1).toDouble();
    return std::isfinite(number) ? number : 0;
}

QString fieldScript(const QString& identifier, const QString& value)
{
    return QString::fromLatin1(kFieldScript) + jsonArguments({identifier, identifierNumber(identifier), value})
        + QStringLiteral(");");
}

QString linkScript(const QString& identifier)
{
    return QString::fromLatin1(kLinkScript) + jsonArguments({identifier, identifierNumber(identifier)})
        + QStringLiteral(");");
}

PageAutomation::PageAutomation() = default;
PageAutomation::~PageAutomation() = default;

ScriptablePage* PageAutomation::attachedPage() const { return m_page; }

bool PageAutomation::attachToBrowser(QObject* window)
{
    if (!window)
        return false;
    ScriptablePage* page = firstPageIn(window);
    if (!page) {
        qCDebug(lcAccount) << "no browser page inside" << window->objectName();
        return false;
    }
    m_page = page;
    return true;
}

bool PageAutomation::setFieldValue(const QString& identifier, const QString& value)
{
    return askPage(fieldScript(identifier, value)).value_or(false);
}

bool PageAutomation::clickLink(const QString& identifier)
{
    return askPage(linkScript(identifier)).value_or(false);
}

std::optional<bool> PageAutomation::askPage(const QString& script)
{
    if (!m_page)
        return std::nullopt;

    // Shared with the page's callback, which may come after this call has given up (or never).
    struct Answer {
        WakeSignal arrived;
        std::optional<bool> value;
    };
    auto answer = std::make_shared<Answer>();
    m_page->runScript(script, [answer](const QVariant& result) {
        answer->value = result.typeId() == QMetaType::Bool && result.toBool();
        answer->arrived.notify();
    });

    waitUntil(answer->arrived, [&answer] { return answer->value.has_value(); }, Deadline::in(m_answerLimitMs),
              WhileWaiting::DispatchEvents);
    if (!answer->value)
        qCDebug(lcAccount) << "the page did not answer within" << m_answerLimitMs << "ms";
    return answer->value;
}

} // namespace zentrap::account

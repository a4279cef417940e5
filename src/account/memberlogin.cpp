#include "account/memberlogin.h"

#include "account/logging.h"
#include "http/percentencoding.h"

#include <zentrap/settings.h>

#include <QCryptographicHash>
#include <QElapsedTimer>

namespace zentrap::account {
namespace {

Text md5Hex(const Text& bytes)
{
    return Text(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()); // lower-case digits
}

// Upper-cases the ASCII letters of GBK text. The second byte of a two-byte character may look
// like a letter and stays as it is.
Text asciiUpper(Text text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (static_cast<unsigned char>(c) >= 0x81)
            ++i;
        else if (c >= 'a' && c <= 'z')
            text[i] = char(c - 'a' + 'A');
    }
    return text;
}

} // namespace

Text checkUrl(const Text& endpoint, const Text& account)
{
    return endpoint + kCheckPath + http::encodeLoginField(account) + kCheckCacheTime;
}

Text verificationCode(const Text& checkHeaders)
{
    // The cookie value ends at its ";" or, for a cookie without attributes, at the end of its
    // line: a ";" on a later line is not its end.
    const qsizetype at = checkHeaders.indexOf(kVerificationMarker);
    if (at < 0)
        return {};
    const qsizetype start = at + qsizetype(sizeof kVerificationMarker) - 1;
    for (qsizetype end = start; end < checkHeaders.size(); ++end) {
        const char c = checkHeaders.at(end);
        if (c == ';' || c == '\r' || c == '\n')
            return checkHeaders.mid(start, end - start);
    }
    return {};
}

Text passwordDigest(const Text& password, const Text& code)
{
    const Text first = md5Hex(password);
    const Text second = md5Hex(first);
    return md5Hex(second + asciiUpper(code));
}

Text loginFormBody(const Text& account, const Text& digest, const Text& code)
{
    return "u=" + http::encodeLoginField(account) + "&p=" + digest + "&verifycode=" + code
        + "&login_enable=0&login_hour=720";
}

Text statusSucceeded() { return gbk("登录成功！"); }
Text statusWrongAccountOrPassword() { return gbk("密码或用户名错！"); }
Text statusWrongCode() { return gbk("验证码错误！"); }

LoginVerdict evaluateLoginAnswer(const Text& loginHeaders)
{
    LoginVerdict verdict;
    if (loginHeaders.contains("blogresult=0")) {
        verdict.succeeded = true;
        verdict.status = statusSucceeded();
    }
    if (loginHeaders.contains("blogresult=2"))
        verdict.status = statusWrongAccountOrPassword();
    if (loginHeaders.contains("blogresult=4"))
        verdict.status = statusWrongAccountOrPassword();
    if (loginHeaders.contains("blogresult=1"))
        verdict.status = statusWrongCode();
    return verdict;
}

Text signedInCaption(const Text& account, const Text& status)
{
    return "Zentrap" + Text(10, ' ') + gbk("当前用户") + account + status;
}

MemberLoginSetup MemberLoginSetup::fromSettings() { return MemberLoginSetup{gbk(settings::memberLoginEndpoint)}; }

std::optional<Text> runMemberLogin(const MemberLoginSetup& setup, const Text& account, const Text& password,
                                   const std::function<bool()>& stillWanted, std::stop_token stop)
{
    QElapsedTimer clock;
    clock.start();

    Text checkHeaders;
    http::loginRequest(checkUrl(setup.endpoint, account), {.rawHeaders = &checkHeaders}, setup.timeouts, stop);
    if (!stillWanted() || stop.stop_requested()) {
        qCDebug(lcAccount) << "login dropped after the check: its window was closed";
        return std::nullopt;
    }
    const Text code = verificationCode(checkHeaders);
    if (checkHeaders.isEmpty())
        qCDebug(lcAccount) << "check request: no answer from the member service after" << clock.elapsed() << "ms";
    else if (code.isEmpty())
        qCDebug(lcAccount) << "check answer carries no verification code; going on without one";

    Text method = "POST";
    Text loginHeaders;
    http::loginRequest(setup.endpoint + kLoginPath,
                       {.method = &method, .body = loginFormBody(account, passwordDigest(password, code), code),
                        .rawHeaders = &loginHeaders},
                       setup.timeouts, stop);
    if (!stillWanted() || stop.stop_requested()) {
        qCDebug(lcAccount) << "login answer dropped: its window was closed";
        return std::nullopt;
    }
    if (loginHeaders.isEmpty())
        qCDebug(lcAccount) << "login request: no answer from the member service after" << clock.elapsed() << "ms";
    else if (evaluateLoginAnswer(loginHeaders).status.isEmpty())
        qCDebug(lcAccount) << "login answer without a result cookie in" << loginHeaders.size() << "header bytes";
    return loginHeaders;
}

} // namespace zentrap::account

#include "memberservice.h"

#include "core/text.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

namespace zentrap::demo {
namespace {

QByteArray md5Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Only ASCII letters change, whatever the locale: the code is compared as the program
// upper-cases it.
QByteArray asciiUpper(QByteArray text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

// Lower-case letters so that upper-casing the code changes what the digest is taken over.
QByteArray freshCode()
{
    static constexpr char alphabet[] = "abcdefghjkmnpqrstuvwxyz23456789";
    QByteArray code;
    for (int i = 0; i < 4; ++i)
        code += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet) - 1)];
    return code;
}

QByteArray page(const QString& title, const QString& text)
{
    return "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>" + title.toHtmlEscaped().toUtf8()
        + "</title></head>\r\n<body><p>" + text.toHtmlEscaped().toUtf8() + "</p></body></html>\r\n";
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Signatures are compared in time that does not depend on where they differ.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

MemberService::MemberService(const QString& account, const QString& password, const QByteArray& secret)
    : m_account(account), m_passwordBytes(gbk(password.toStdString())), m_secret(secret)
{
}

QByteArray MemberService::signature(const QByteArray& purpose, const QByteArray& data) const
{
    return QMessageAuthenticationCode::hash(purpose + '\n' + data, m_secret, QCryptographicHash::Sha256)
        .toHex()
        .left(32);
}

QByteArray MemberService::passwordDigest(const QByteArray& passwordBytes, const QByteArray& verifyCode)
{
    return md5Hex(md5Hex(md5Hex(passwordBytes)) + asciiUpper(verifyCode));
}

ServiceAnswer MemberService::check(const QString& account) const
{
    const QByteArray code = freshCode();
    ServiceAnswer answer;
    answer.setCookies << "check_result=0:" + code + "; Path=/";
    answer.setCookies << "VERIFY_KEY=" + signature("verify", account.toUtf8() + '\n' + asciiUpper(code))
            + "; Path=/; HttpOnly";
    answer.body = page(QStringLiteral("check"), QStringLiteral("check_result=0"));
    return answer;
}

ServiceAnswer MemberService::login(const QString& account, const QByteArray& digest, const QByteArray& verifyCode,
                                   const QByteArray& cookieHeader, LoginResult* result) const
{
    const QByteArray key = cookieValue(cookieHeader, "VERIFY_KEY");
    LoginResult outcome = LoginResult::Success;
    if (verifyCode.isEmpty() || key.isEmpty()
        || !sameBytes(key, signature("verify", account.toUtf8() + '\n' + asciiUpper(verifyCode))))
        outcome = LoginResult::WrongCode;
    else if (account != m_account)
        outcome = LoginResult::UnknownAccount;
    else if (!sameBytes(digest.toLower(), passwordDigest(m_passwordBytes, verifyCode)))
        outcome = LoginResult::WrongPassword;
    if (result)
        *result = outcome;

    ServiceAnswer answer;
    answer.setCookies << "blogresult=" + QByteArray::number(int(outcome)) + "; Path=/";
    if (outcome == LoginResult::Success) {
        const QByteArray name = account.toUtf8();
        answer.setCookies << "sessionid=" + name.toHex() + '.' + signature("session", name) + "; Path=/; HttpOnly";
        answer.body = page(QStringLiteral("登录成功"), QStringLiteral("登录成功：") + account);
    } else {
        answer.body = page(QStringLiteral("登录失败"), QStringLiteral("登录失败"));
    }
    return answer;
}

QString MemberService::signedInAccount(const QByteArray& cookieHeader) const
{
    const QByteArray session = cookieValue(cookieHeader, "sessionid");
    const qsizetype dot = session.indexOf('.');
    if (dot < 0)
        return {};
    const QByteArray name = QByteArray::fromHex(session.left(dot));
    if (name.isEmpty() || !sameBytes(session.mid(dot + 1), signature("session", name)))
        return {};
    return QString::fromUtf8(name);
}

QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name)
{
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray pair = part.trimmed();
        const qsizetype equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals).trimmed() == name)
            return pair.mid(equals + 1).trimmed();
    }
    return {};
}

} // namespace zentrap::demo

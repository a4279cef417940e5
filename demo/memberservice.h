#pragma once
// The demo member service: the two exchanges of the member login and the session that the
// cloud-play and offline pages read back.
//
// It keeps no state per visitor, so no number of visitors can make it grow: the
// verification code it hands out travels with a signed key cookie, and the session cookie
// carries the account name with a signature. Signatures use a secret drawn at start, so a
// restart signs everyone out.

#include <QByteArray>
#include <QList>
#include <QString>

namespace zentrap::demo {

inline constexpr char kDemoAccount[] = "demo";
inline constexpr char kDemoPassword[] = "demo1234";

// The result cookie of a login.
enum class LoginResult { Success = 0, WrongCode = 1, UnknownAccount = 2, WrongPassword = 4 };

struct ServiceAnswer {
    QList<QByteArray> setCookies; // values of Set-Cookie header lines, in order
    QByteArray body;              // UTF-8 HTML
};

class MemberService {
public:
    // `password` is UTF-8; the digest is taken over its GBK bytes, as the program takes it.
    MemberService(const QString& account, const QString& password, const QByteArray& secret);

    // "/check?u=": hands out a fresh verification code in "check_result=0:<code>".
    ServiceAnswer check(const QString& account) const;
    // "/sec2login/": decides from the digest and the code whether the account signs in.
    ServiceAnswer login(const QString& account, const QByteArray& digest, const QByteArray& verifyCode,
                        const QByteArray& cookieHeader, LoginResult* result = nullptr) const;
    // The account that a request's Cookie header shows signed in; empty when none.
    QString signedInAccount(const QByteArray& cookieHeader) const;

    // What a client must send as the password digest: MD5 over the lower-case hexadecimal
    // MD5 of the lower-case hexadecimal MD5 of the password, followed by the verification
    // code in upper case.
    static QByteArray passwordDigest(const QByteArray& passwordBytes, const QByteArray& verifyCode);

private:
    QByteArray signature(const QByteArray& purpose, const QByteArray& data) const;

    QString m_account;
    QByteArray m_passwordBytes;
    QByteArray m_secret;
};

// The value of the named cookie in a Cookie header ("a=1; b=2"); empty when absent.
QByteArray cookieValue(const QByteArray& cookieHeader, const QByteArray& name);

} // namespace zentrap::demo

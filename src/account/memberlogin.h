#pragma once
// The member login of the Thunder service, without its window: a check request whose answer
// carries a verification code in a cookie, then a form POST with the account name, a salted
// password digest and that code; the service answers in a result cookie. Both exchanges run
// on the login engine (the window keeps handling events) and share the process-wide cookie
// store, which is how the check's cookies reach the login request.

#include "core/text.h"
#include "http/loginrequest.h"

#include <functional>
#include <optional>
#include <stop_token>

namespace zentrap::account {

// Fixed by the service.
inline constexpr char kCheckPath[] = "/check?u=";
inline constexpr char kCheckCacheTime[] = "&cachetime=1312036157753";
inline constexpr char kLoginPath[] = "/sec2login/";
inline constexpr char kVerificationMarker[] = "check_result=0:";

// The check request's URL: endpoint + "/check?u=" + encoded account + "&cachetime=…".
Text checkUrl(const Text& endpoint, const Text& account);

// The verification code the check answer's header block carries; empty when it has none.
Text verificationCode(const Text& checkHeaders);

// MD5(MD5(MD5(password)) + code in upper case), each MD5 over GBK bytes and written as 32
// lower-case hexadecimal digits. Only ASCII letters of the code change case.
Text passwordDigest(const Text& password, const Text& code);

// "u=" + encoded account + "&p=" + digest + "&verifycode=" + code as received + the fixed tail.
Text loginFormBody(const Text& account, const Text& digest, const Text& code);

// What the login answer's header block says. The four result tests are independent and run in
// order: "blogresult=0" succeeds, then "=2" and "=4" (wrong name or password) and "=1" (wrong
// code) each set the status line, so the last one present decides what it shows.
struct LoginVerdict {
    bool succeeded = false; // "blogresult=0" was present
    Text status;            // what the status line ends up showing; empty: left as it was
};
LoginVerdict evaluateLoginAnswer(const Text& loginHeaders);

// Status texts (GBK).
Text statusSucceeded(); // "登录成功！"
Text statusWrongAccountOrPassword(); // "密码或用户名错！"
Text statusWrongCode(); // "验证码错误！"

// The main window's caption after a successful login: "Zentrap", ten blanks, "当前用户",
// the account name and the status line's text.
Text signedInCaption(const Text& account, const Text& status);

struct MemberLoginSetup {
    Text endpoint;              // scheme and host of the member-login service
    http::LoginTimeouts timeouts{};

    // The build's endpoint with the engine's own time-outs.
    static MemberLoginSetup fromSettings();
};

// Runs the check and the login exchanges. `stillWanted` is asked after each exchange: once it
// says no, the remaining steps are dropped and nothing is returned. A stop requested through
// `stop` ends the running exchange at once (the window closed); `stillWanted` should then say
// no. Otherwise returns the login answer's raw header block (empty when the service did not
// answer).
std::optional<Text> runMemberLogin(const MemberLoginSetup& setup, const Text& account, const Text& password,
                                   const std::function<bool()>& stillWanted = [] { return true; },
                                   std::stop_token stop = {});

} // namespace zentrap::account

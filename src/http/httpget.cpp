#include "http/httpget.h"

#include "http/exchange.h"
#include "http/logging.h"
#include "http/pool.h"

#include <memory>
#include <utility>

namespace zentrap::http {

namespace {

ExchangeSpec getSpec(const QByteArray& url)
{
    ExchangeSpec spec;
    spec.url = url;
    spec.headerLines = {"Accept: */*"};
    spec.cookies = CookieUse::None;
    spec.maxBodyBytes = kHttpGetMaxBodyBytes;
    return spec;
}

} // namespace

struct PendingGet::Shared {
    ExchangeResult result;
};

PendingGet::PendingGet(const Text& url, std::chrono::milliseconds timeLimit)
    : m_url(url)
    , m_timeLimit(timeLimit)
    , m_deadline(Deadline::in(timeLimit))
    , m_shared(std::make_shared<Shared>())
{
    m_job = runInPool([spec = getSpec(url), shared = m_shared](const Job& job) {
        ExchangeSpec withCancel = spec;
        withCancel.cancel = &job.cancelFlag();
        shared->result = performExchange(withCancel);
    });
}

PendingGet::~PendingGet()
{
    if (m_job)
        m_job->cancel();
}

Bytes PendingGet::body()
{
    const std::shared_ptr<Job> job = std::exchange(m_job, nullptr);
    if (!job)
        return {};
    if (!waitFor(*job, m_deadline, WhileWaiting::BlockEvents)) {
        job->cancel();
        qCWarning(lcHttp).noquote() << "GET" << loggableUrl(m_url) << "passed its limit of" << m_timeLimit.count() << "ms";
        return {};
    }
    const ExchangeResult& result = m_shared->result;
    if (result.failed())
        return {};
    if (result.status >= 400) {
        qCWarning(lcHttp).noquote() << "GET" << loggableUrl(m_url) << "answered" << result.status;
        return {};
    }
    return result.body;
}

Bytes httpGetBody(const Text& url, std::chrono::milliseconds timeLimit)
{
    return PendingGet(url, timeLimit).body();
}

} // namespace zentrap::http

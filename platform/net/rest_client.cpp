#include "platform/net/rest_client.h"

#include "platform/net/http_exchange.h"

namespace tarvokin::net {

RestClient::RestClient(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), maxBodyBytes_(HttpExchange::defaultMaxBodyBytes)
{
}

int RestClient::exchangeDeadline() const
{
    return exchangeDeadline_ > 0 ? exchangeDeadline_ : HttpExchange::deadlineFactor * readTimeout_;
}

void RestClient::resetToDefaults()
{
    baseUrl_.clear();
    contentType_.clear();
    userAgent_ = defaultUserAgent;
    connectTimeout_ = defaultTimeoutMs;
    readTimeout_ = defaultTimeoutMs;
    exchangeDeadline_ = 0;
    maxBodyBytes_ = HttpExchange::defaultMaxBodyBytes;
    followRedirects_ = true;
}

} // namespace tarvokin::net

#include "platform/net/rest_client.h"

namespace tarvokin::net {

RestClient::RestClient(std::string baseUrl) : baseUrl_(std::move(baseUrl)) {}

void RestClient::resetToDefaults()
{
    baseUrl_.clear();
    contentType_.clear();
    userAgent_ = defaultUserAgent;
    connectTimeout_ = defaultTimeoutMs;
    readTimeout_ = defaultTimeoutMs;
    followRedirects_ = true;
}

} // namespace tarvokin::net

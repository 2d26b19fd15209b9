#include "platform/net/rest_request.h"

#include "platform/net/client_exchange.h"
#include "platform/net/http_status_error.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_response.h"
#include "platform/net/url_text.h"

#include <exception>

namespace tarvokin::net {

RestRequest::RestRequest(RestClient &client, RestResponse &response) : client_(&client), response_(&response) {}

void RestRequest::addParameter(std::string name, std::string value, RestParameter::Kind kind)
{
    params_.push_back(RestParameter{std::move(name), std::move(value), kind});
}

void RestRequest::addBody(std::string content, std::string mediaType)
{
    body_ = std::move(content);
    bodyMediaType_ = std::move(mediaType);
}

void RestRequest::clearBody()
{
    body_.reset();
    bodyMediaType_.clear();
}

const std::string &RestRequest::body() const
{
    static const std::string none;
    return body_ ? *body_ : none;
}

bool RestRequest::sendsParametersAsForm() const
{
    bool carriesBody = method_ == RestMethod::Post || method_ == RestMethod::Put || method_ == RestMethod::Patch;
    return carriesBody && !body_;
}

std::string RestRequest::encodedParameters() const
{
    std::string joined;
    for (const RestParameter &p : params_) {
        if (p.kind != RestParameter::Kind::QueryOrForm)
            continue;
        if (!joined.empty())
            joined += '&';
        joined += percentEncode(p.name) + "=" + percentEncode(p.value);
    }
    return joined;
}

std::string RestRequest::requestUrl() const
{
    std::string address = joinAddress(client_->baseUrl(), resource_);
    if (sendsParametersAsForm())
        return address;
    std::string query = encodedParameters();
    if (!query.empty())
        address += (address.find('?') == std::string::npos ? "?" : "&") + query;
    return address;
}

void RestRequest::execute()
{
    HttpExchange exchange = clientExchange(*client_, *this, methodName(method_), requestUrl());
    exchange.followRedirects = client_->followRedirects();
    if (!accept_.empty())
        exchange.headers.emplace_back("Accept", accept_);
    if (!acceptCharset_.empty())
        exchange.headers.emplace_back("Accept-Charset", acceptCharset_);
    exchange.headers.emplace_back("User-Agent", client_->userAgent());
    for (const RestParameter &p : params_)
        if (p.kind == RestParameter::Kind::Header)
            exchange.headers.emplace_back(p.name, p.value);
    bool sendsBody = method_ != RestMethod::Get && method_ != RestMethod::Delete;
    if (sendsBody && body_) {
        const std::string &type = bodyMediaType_.empty() ? client_->contentType() : bodyMediaType_;
        if (!type.empty())
            exchange.headers.emplace_back("Content-Type", type);
        exchange.body = *body_;
    } else if (sendsParametersAsForm()) {
        exchange.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        exchange.body = encodedParameters();
    }

    HttpAnswer answer;
    try {
        answer = exchange.perform(client_->session());
    } catch (const std::exception &failure) {
        std::throw_with_nested(NetError(std::string("REST request failed: ") + failure.what()));
    }
    response_->take(std::move(answer));
    if (response_->statusCode() >= 500)
        throw HttpStatusError(response_->statusLine(), response_->statusCode());
}

void RestRequest::resetToDefaults()
{
    method_ = RestMethod::Get;
    resource_.clear();
    accept_ = defaultAccept;
    acceptCharset_ = defaultAcceptCharset;
    params_.clear();
    clearBody();
}

} // namespace tarvokin::net

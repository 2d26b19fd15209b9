#include "platform/net/rest_response.h"

#include "platform/net/text_decoding.h"

namespace tarvokin::net {

void RestResponse::take(HttpAnswer answer)
{
    answer_ = std::move(answer);
    std::string contentType = answer_.header("Content-Type");
    contentType_ = mediaTypeOf(contentType);
    charset_ = charsetOf(contentType);
    content_.reset();
}

const std::string &RestResponse::content() const
{
    if (!content_)
        content_ = decodeAnswerText(answer_.body, answer_.header("Content-Type"));
    return *content_;
}

void RestResponse::resetToDefaults()
{
    answer_ = HttpAnswer{};
    content_.reset();
    contentType_.clear();
    charset_.clear();
}

} // namespace tarvokin::net

#pragma once

#include "platform/net/rest_method.h"
#include "platform/net/rest_parameter.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvokin::net {

class RestClient;
class RestResponse;

// What to ask of a RestClient's server, and where its answer goes. Settings stay from one
// execute() to the next until changed, cleared or reset.
//
// The address sent is joinAddress(client base address, resource), followed by the query-or-form
// parameters as a query ("?" before the first, "&" when the address already holds a "?") for a
// GET or DELETE and for a request with a body; a POST, PUT or PATCH without a body sends them as
// an "application/x-www-form-urlencoded" body instead. Names and values are percent-encoded.
//
// A body goes out with its media type as Content-Type (the client's content type when it names
// none); a GET or DELETE sends no body. Answers of 500 or above raise HttpStatusError with the
// status line; a failed exchange raises NetError("REST request failed: " + description), with an
// exception thrown by the certificate handler nested in it.
class RestRequest {
public:
    static constexpr const char *defaultAccept = "application/json, text/plain; q=0.9, text/html;q=0.8,";
    static constexpr const char *defaultAcceptCharset = "utf-8, *;q=0.8";

    RestRequest(RestClient &client, RestResponse &response);

    RestClient &client() const { return *client_; }
    void setClient(RestClient &client) { client_ = &client; }
    RestResponse &response() const { return *response_; }
    void setResponse(RestResponse &response) { response_ = &response; }

    RestMethod method() const { return method_; }
    void setMethod(RestMethod method) { method_ = method; }
    const std::string &resource() const { return resource_; }
    void setResource(std::string resource) { resource_ = std::move(resource); }
    const std::string &accept() const { return accept_; }
    void setAccept(std::string accept) { accept_ = std::move(accept); }
    const std::string &acceptCharset() const { return acceptCharset_; }
    void setAcceptCharset(std::string charsets) { acceptCharset_ = std::move(charsets); }

    const std::vector<RestParameter> &params() const { return params_; }
    void addParameter(std::string name, std::string value,
                      RestParameter::Kind kind = RestParameter::Kind::QueryOrForm);
    void clearParameters() { params_.clear(); }

    // Replaces any earlier body; the text is sent as its UTF-8 bytes.
    void addBody(std::string content, std::string mediaType);
    void clearBody();
    bool hasBody() const { return body_.has_value(); }
    const std::string &body() const;
    const std::string &bodyMediaType() const { return bodyMediaType_; }

    // The address execute() sends to, query included.
    std::string requestUrl() const;

    // Blocks until the answer is in the response (see above for what raises).
    void execute();

    // Back to the defaults: GET, no resource, parameters or body, the default accept list and
    // charsets. The client and response it is bound to stay.
    void resetToDefaults();

private:
    bool sendsParametersAsForm() const;
    std::string encodedParameters() const;

    RestClient *client_;
    RestResponse *response_;
    RestMethod method_ = RestMethod::Get;
    std::string resource_;
    std::string accept_ = defaultAccept;
    std::string acceptCharset_ = defaultAcceptCharset;
    std::vector<RestParameter> params_;
    std::optional<std::string> body_;
    std::string bodyMediaType_;
};

} // namespace tarvokin::net

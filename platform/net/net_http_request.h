#pragma once

#include "platform/net/net_http_response.h"

#include <istream>
#include <string>

namespace tarvokin::net {

class NetHttpClient;

// Sends requests through its client; redirects are followed.
class NetHttpRequest {
public:
    explicit NetHttpRequest(NetHttpClient &client) : client_(&client) {}

    NetHttpClient &client() const { return *client_; }
    void setClient(NetHttpClient &client) { client_ = &client; }

    // Posts what is left in `source` to the whole address `url`, with the client's content type.
    NetHttpResponse post(const std::string &url, std::istream &source);
    NetHttpResponse post(const std::string &url, std::string body);

private:
    NetHttpClient *client_;
};

} // namespace tarvokin::net

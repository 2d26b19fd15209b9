#include "platform/net/rest_method.h"

namespace tarvokin::net {

std::string methodName(RestMethod method)
{
    switch (method) {
    case RestMethod::Get:
        return "GET";
    case RestMethod::Post:
        return "POST";
    case RestMethod::Put:
        return "PUT";
    case RestMethod::Delete:
        return "DELETE";
    case RestMethod::Patch:
        return "PATCH";
    }
    return "GET";
}

} // namespace tarvokin::net

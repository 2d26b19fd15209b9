#pragma once

#include <string>

namespace tarvokin::net {

enum class RestMethod { Get, Post, Put, Delete, Patch };

// "GET", "POST", "PUT", "DELETE", "PATCH".
std::string methodName(RestMethod method);

} // namespace tarvokin::net

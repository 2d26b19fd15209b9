#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarvokin::sandbox {

enum class Fault; // sandbox/fault.h

// One HTTP answer as the sandbox gives it, scripted by a test or made by a simulated service.
struct Answer {
    int status = 200;
    // Empty: the standard phrase of the status. Honoured on the https listeners only; the plain
    // http one always sends the standard phrase.
    std::string statusText;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Sent as the Content-Type header unless `headers` names one.
    std::string contentType;
    // Waited before answering (or before dropping the connection).
    std::chrono::milliseconds delay{0};
    // Close the connection without an answer.
    bool dropConnection = false;
    // Send the head and half the body, then close the connection.
    bool cutMidBody = false;
    // Set: the answer is this fault, made for the request it meets (see sandbox/fault.h).
    std::optional<Fault> fault;

    static Answer text(int status, std::string body, std::string contentType = "text/plain");
    static Answer json(int status, const nlohmann::json &body);
    static Answer xml(int status, std::string body);
    static Answer dropped();
    static Answer of(Fault fault);
};

} // namespace tarvokin::sandbox

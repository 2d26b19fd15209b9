#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "sandbox/answer.h"

namespace tarvokin::sandbox {

// Answers shared by the simulated ANAF services.
class AnafAnswers {
public:
    // A JSON answer whose members keep the order written, as ANAF orders them ("stare" first,
    // "eroare" before "titlu", ...).
    static Answer json(int status, const nlohmann::ordered_json &body);
    // 400 in ANAF's gateway shape: {"timestamp","status":400,"error":"Bad Request","message"}.
    static Answer badRequest(const std::string &message);
    // 403 "Access Denied": ANAF's refusal of a call it will not authorise; scripted by tests.
    static Answer forbidden();
    // 401 for a missing, unknown or expired access token, with the Bearer challenge; `invalid`
    // adds error="invalid_token" (a token was sent but is not good).
    static Answer unauthorized(bool invalid);
    // 429 of the gateway, with how long to wait in Retry-After: whole seconds, rounded up and at
    // least one, so that a client that waits this long is admitted.
    static Answer tooManyRequests(std::chrono::nanoseconds wait);
    static Answer notFound(const std::string &path);
    // 404 of the Java application behind a service, in Spring's shape:
    // {"timestamp","status":404,"error":"Not Found","message","path"}.
    static Answer applicationNotFound(const std::string &path);
    static Answer serverError(const std::string &message);
    // A random identifier in the form of a UUID, as ANAF's trace_id.
    static std::string traceId();
    static std::string xmlEscape(const std::string &text);
    // True for a non-empty run of decimal digits (at most 18, so it fits an integer).
    static bool isWholeNumber(const std::string &text);
};

} // namespace tarvokin::sandbox

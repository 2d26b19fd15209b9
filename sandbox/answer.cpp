#include "sandbox/answer.h"

#include <nlohmann/json.hpp>

#include "sandbox/fault.h"

namespace tarvokin::sandbox {

Answer Answer::text(int status, std::string body, std::string contentType)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

Answer Answer::json(int status, const nlohmann::json &body)
{
    return text(status, body.dump(), "application/json");
}

Answer Answer::xml(int status, std::string body)
{
    return text(status, std::move(body), "application/xml");
}

Answer Answer::dropped()
{
    Answer answer;
    answer.dropConnection = true;
    return answer;
}

Answer Answer::of(Fault fault)
{
    Answer answer;
    answer.fault = fault;
    return answer;
}

} // namespace tarvokin::sandbox

// The public time services: the current date-time of Europe/Bucharest.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_json.h"
#include "anaf/date_time_text.h"
#include "common/iso8601.h"

#include <nlohmann/json.hpp>

using namespace tarvokin;

std::optional<DateTime> TfProcAnaf::ReadTimeService(const std::string &address, const char *member)
{
    // Only the address, the empty resource and GET are set: the request keeps whatever else an
    // earlier call left on it.
    RESTClient1.setBaseUrl(address);
    RESTRequest1.setResource("");
    RESTRequest1.setMethod(net::RestMethod::Get);
    RESTRequest1.execute();

    if (RESTResponse1.statusCode() != 200)
        return std::nullopt;
    const auto body = anaf_json::parseBounded<nlohmann::json>(RESTResponse1.content());
    const auto found = body.is_object() ? body.find(member) : body.end();
    if (found == body.end() || !found->is_string())
        return std::nullopt;
    const std::string text = found->get<std::string>();
    if (text.empty())
        return std::nullopt;
    return readIso8601(text);
}

bool TfProcAnaf::GetDateTime_Timeapi(DateTime &pDateTime)
{
    const auto reading = ReadTimeService(
        settings_.address(AnafSettings::Host::Time) + "/api/Time/current/zone?timeZone=Europe/Bucharest", "dateTime");
    if (!reading)
        return false;
    pDateTime = *reading;
    return true;
}

bool TfProcAnaf::GetDateTime_Worldtimeapi(DateTime &pDateTime)
{
    const auto reading =
        ReadTimeService(settings_.address(AnafSettings::Host::WorldTime) + "/api/timezone/Europe/Bucharest", "datetime");
    if (!reading)
        return false;
    pDateTime = *reading;
    if (showMessage_)
        showMessage_("worldtimeapi = " + shortDateLongTime(*reading, true));
    return true;
}

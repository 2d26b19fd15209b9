#include <regex>

#include <gtest/gtest.h>

#include "sandbox/fault.h"
#include "sandbox_fixture.h"

namespace tarvokin::sandbox::test {
namespace {

using Faults = SandboxTest;

struct PageCase {
    Fault fault;
    const char *contentType;
    const char *pattern; // what the body must match
};

// The pages a gateway or a maintenance window puts where the service's answer should be: HTTP
// 200 all the same.
TEST_F(Faults, gateway_pages_and_misdeclared_json_come_with_status_200)
{
    const PageCase cases[] = {
        {Fault::FirewallBlock, "text/html",
         R"(<title>Request Rejected</title>[\s\S]*Your support ID is: \d{19}<)"},
        {Fault::Maintenance, "text/html", R"(<title>Mentenanta sistem</title>)"},
        {Fault::JsonAsText, "text/plain", R"(^\{"eroare":"[^"]+","titlu":"Descarcare mesaj"\}$)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(faultName(c.fault));
        sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/descarcare",
                                   Answer::of(c.fault));
        auto answer = get(Role::Api, "/prod/FCTEL/rest/descarcare?id=3000900001", bearer());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.contentType);
        EXPECT_TRUE(std::regex_search(answer->body, std::regex(c.pattern))) << answer->body;
    }
}

TEST_F(Faults, technical_error_comes_in_each_endpoints_own_shape)
{
    struct Case {
        const char *method;
        const char *path;
        const char *query;
        const char *shape; // "upload", "state", "validation", "etransport", "list"
    };
    const Case cases[] = {
        {"POST", "/prod/FCTEL/rest/upload", "?standard=UBL&cif=12345674", "upload"},
        {"GET", "/prod/FCTEL/rest/stareMesaj", "?id_incarcare=1", "state"},
        {"POST", "/prod/FCTEL/rest/validare/FACT1", "", "validation"},
        {"GET", "/prod/ETRANSPORT/ws/v1/stareMesaj/1", "", "etransport"},
        {"GET", "/prod/FCTEL/rest/listaMesajeFactura", "?zile=5&cif=12345674", "list"},
    };
    const std::regex text(R"(^A aparut o eroare tehnica\. Cod: \d+$)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        sandbox().script().enqueue(Role::Api, c.method, c.path, Answer::of(Fault::TechnicalError));
        std::string target = std::string(c.path) + c.query;
        auto answer = std::string(c.method) == "GET"
                          ? get(Role::Api, target, bearer())
                          : post(Role::Api, target, fixture("invoice.xml"), "application/xml", bearer());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        std::string shape = c.shape;
        std::string message;
        if (shape == "upload" || shape == "state") {
            auto attributes = xmlAttributes(answer->body);
            if (shape == "upload") {
                EXPECT_EQ(attributes["ExecutionStatus"], "1");
            }
            message = attributes["Errors"];
        } else if (shape == "validation") {
            auto body = json(answer);
            EXPECT_EQ(body["stare"], "nok");
            message = body["Messages"][0]["message"];
        } else if (shape == "etransport") {
            auto body = json(answer);
            EXPECT_EQ(body["ExecutionStatus"], 1);
            message = body["Errors"][0]["errorMessage"];
        } else {
            auto body = json(answer);
            EXPECT_EQ(body["titlu"], "Lista Mesaje");
            message = body["eroare"];
        }
        EXPECT_TRUE(std::regex_match(message, text)) << message;
    }
}

TEST_F(Faults, slow_answer_outlasts_a_shorter_client_time_out_and_arrives_whole_otherwise)
{
    sandbox().setSlowAnswerDelay(std::chrono::milliseconds(1500));
    const std::string target = "/prod/FCTEL/rest/stareMesaj?id_incarcare=1";
    sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj",
                               Answer::of(Fault::Slow));
    httplib::Client impatient = client(Role::Api);
    impatient.set_read_timeout(std::chrono::milliseconds(300));
    EXPECT_FALSE(impatient.Get(target, bearer()));

    sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj",
                               Answer::of(Fault::Slow));
    auto patient = get(Role::Api, target, bearer());
    ASSERT_TRUE(patient);
    EXPECT_EQ(xmlAttributes(patient->body)["Errors"], "Nu exista factura cu id_incarcare= 1")
        << "the usual answer, only late";
    sandbox().setSlowAnswerDelay(sandbox().options().slowAnswerDelay);
}

TEST_F(Faults, connection_dropped_mid_body_leaves_the_client_without_an_answer)
{
    sandbox().script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj",
                               Answer::of(Fault::DroppedMidBody));
    EXPECT_FALSE(get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", bearer()));

    // On plain http the head promises more than arrives.
    sandbox().script().enqueue(Role::WorldTime, "GET", "/api/timezone/Europe/Bucharest",
                               Answer::of(Fault::DroppedMidBody));
    EXPECT_FALSE(get(Role::WorldTime, "/api/timezone/Europe/Bucharest"));

    auto after = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", bearer());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

TEST_F(Faults, standing_fault_meets_every_anaf_request_but_not_the_time_services_nor_scripted_answers)
{
    sandbox().script().setStandingFault(Fault::Maintenance);
    auto api = get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", bearer());
    auto taxpayer = post(Role::Taxpayer, "/api/PlatitorTvaRest/v9/tva",
                         R"([{"cui":12345674, "data":"2026-03-29"}])", "application/json");
    auto time = get(Role::Time, "/api/Time/current/zone?timeZone=Europe/Bucharest");
    sandbox().script().enqueue(Role::Public, "POST", "/prod/FCTEL/rest/validare/FACT1",
                               Answer::text(418, "scripted"));
    auto scripted = post(Role::Public, "/prod/FCTEL/rest/validare/FACT1", "x", "text/plain");
    ASSERT_TRUE(api && taxpayer && time && scripted);
    EXPECT_NE(api->body.find("<title>Mentenanta sistem</title>"), std::string::npos);
    EXPECT_NE(taxpayer->body.find("<title>Mentenanta sistem</title>"), std::string::npos);
    EXPECT_NE(time->body.find("\"dateTime\""), std::string::npos);
    EXPECT_EQ(scripted->status, 418);

    sandbox().script().setStandingFault(std::nullopt);
    EXPECT_EQ(get(Role::Api, "/prod/FCTEL/rest/stareMesaj?id_incarcare=1", bearer())
                  ->body.find("Mentenanta"),
              std::string::npos);
}

TEST_F(Faults, command_line_names_name_each_fault_once)
{
    for (Fault fault : allFaults)
        EXPECT_EQ(faultFromName(faultName(fault)), fault) << faultName(fault);
    EXPECT_FALSE(faultFromName("Maintenance"));
    EXPECT_FALSE(faultFromName(""));
}

} // namespace
} // namespace tarvokin::sandbox::test

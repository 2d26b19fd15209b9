// The certificate choice of the ANAF client: digital_certif decides which certificate of the
// personal folder is presented to a server that asks for one.
#include "anaf_fixture.h"

#include "sandbox/certificate_authority.h"

#include <fstream>

using namespace anaf_test;
namespace fs = std::filesystem;

namespace {

class CertificateChoice : public AnafTest {
protected:
    void SetUp() override
    {
        AnafTest::SetUp();
        proc.RESTClientAnaf.setBaseUrl(box.baseUrl(Role::ApiCert));
        proc.RESTRequestAnaf.setResource("/prod/FCTEL/rest/stareMesaj");
    }

    void put(const char *client, const std::string &as) const
    {
        fs::copy_file(box.pki().client(client).pkcs12File, certificates / as);
    }
    void putPem(const char *client, const std::string &stem) const
    {
        fs::copy_file(box.pki().client(client).certificateFile, certificates / (stem + ".crt"));
        fs::copy_file(box.pki().client(client).keyFile, certificates / (stem + ".key"));
    }
    // A certificate of the qualified authority valid between the two local moments.
    void issue(std::uint64_t serial, DateTime from, DateTime to, const std::string &stem) const
    {
        const fs::path state = box.options().stateFolder;
        auto authority = sandbox::CertificateAuthority::load(state / "qualified-ca.crt", state / "qualified-ca.key");
        sandbox::CertificateProfile profile;
        profile.commonName = stem;
        profile.organization = "Tarvokin tests";
        profile.serial = serial;
        profile.clientAuth = true;
        DateTime issued = now();
        profile.notBefore = std::chrono::duration_cast<std::chrono::seconds>(from - issued);
        profile.notAfter = std::chrono::duration_cast<std::chrono::seconds>(to - issued);
        sandbox::IssuedCertificate made = authority.issue(profile);
        sandbox::CertificateAuthority::saveCertificate(made.certificate.get(), certificates / (stem + ".crt"));
        sandbox::CertificateAuthority::saveKey(made.key.get(), certificates / (stem + ".key"));
    }
    void listed(const std::string &values) const
    {
        company.run("DELETE FROM digital_certif");
        if (!values.empty())
            company.run("INSERT INTO digital_certif (serial_no) VALUES " + values);
    }

    // The serial the server saw, or the message of the failure.
    std::string exchange()
    {
        box.script().enqueue(Role::ApiCert, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(200, "ok"));
        try {
            proc.RESTRequestAnaf.execute();
        } catch (const std::exception &e) {
            box.script().clear();
            return e.what();
        }
        return box.script().requests().back().clientCertificateSerial.value_or("(none)");
    }
};

} // namespace

TEST_F(CertificateChoice, the_first_certificate_listed_once_and_valid_today_is_presented)
{
    struct Case {
        const char *what;
        std::vector<const char *> files; // in the folder's order
        const char *rows;
        const char *outcome;
    } cases[] = {
        {"both qualify: the earlier in the folder", {"ion", "ana"}, "('1A2B3C4D01'), ('1A2B3C4D02')", "1A2B3C4D02"},
        {"listed twice: passed over", {"ana", "ion"}, "('1A2B3C4D01'), ('1A2B3C4D01'), ('1A2B3C4D02')", "1A2B3C4D02"},
        {"not listed: passed over", {"ana", "ion"}, "('1A2B3C4D02')", "1A2B3C4D02"},
        {"expired and not yet valid: passed over", {"expired", "future", "ion"},
         "('1A2B3C4D03'), ('1A2B3C4D04'), ('1A2B3C4D02')", "1A2B3C4D02"},
        {"another authority: not offered", {"foreign", "ion"}, "('1A2B3C4D05'), ('1A2B3C4D02')", "1A2B3C4D02"},
        {"none qualifies", {"ana", "expired"}, "('1A2B3C4D03')", "REST request failed: Nu exista nici un certificat valid"},
        {"none listed", {"ana"}, "", "REST request failed: Nu exista nici un certificat valid"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(certificates);
        fs::create_directories(certificates);
        int position = 0;
        for (const char *file : c.files)
            put(file, std::to_string(position++) + "-" + file + ".p12");
        listed(c.rows);
        EXPECT_EQ(exchange(), c.outcome);
        EXPECT_FALSE(proc.dsDigitalCertif.isOpen());
    }
}

TEST_F(CertificateChoice, validity_is_judged_at_todays_midnight)
{
    const DateTime midnight = startOfDay(today());
    const DateTime lastMinute = midnight + std::chrono::hours(23) + std::chrono::minutes(59);
    if (now() > lastMinute - std::chrono::minutes(2))
        GTEST_SKIP() << "too close to midnight for a certificate that starts or ends later today";

    // Starts later today: refused today, so the next one is presented.
    issue(0x1A2B3C4D10, lastMinute, lastMinute + std::chrono::days(30), "a-starts-later-today");
    put("ana", "b-ana.p12");
    listed("('1A2B3C4D10'), ('1A2B3C4D01')");
    EXPECT_EQ(exchange(), "1A2B3C4D01");

    // Expires later today: still valid for the whole of today.
    fs::remove_all(certificates);
    fs::create_directories(certificates);
    issue(0x1A2B3C4D11, midnight - std::chrono::days(30), lastMinute, "a-expires-later-today");
    put("ana", "b-ana.p12");
    listed("('1A2B3C4D11'), ('1A2B3C4D01')");
    EXPECT_EQ(exchange(), "1A2B3C4D11");
}

TEST_F(CertificateChoice, both_bounds_count_and_the_index_is_the_first_qualifying_position)
{
    company.run("DELETE FROM digital_certif; INSERT INTO digital_certif (serial_no) VALUES ('AA01')");
    const DateTime midnight = startOfDay(today());
    const auto second = std::chrono::seconds(1);
    const auto day = std::chrono::days(1);
    struct Case {
        const char *what;
        DateTime from, to;
        bool accepted;
    } cases[] = {
        {"starts and ends at today's midnight", midnight, midnight, true},
        {"starts one second after midnight", midnight + second, midnight + day, false},
        {"ended one second before midnight", midnight - day, midnight - second, false},
        {"starts tomorrow", midnight + day, midnight + 2 * day, false},
        {"a year either side", midnight - 365 * day, midnight + 365 * day, true},
    };
    net::RestClient &sender = proc.RESTClientAnaf;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        net::CertificateList list{{"refused.p12", "AA02", midnight - day, midnight + day, "", ""},
                                  {"candidate.p12", "AA01", c.from, c.to, "", ""}};
        int index = -1;
        if (c.accepted) {
            proc.RESTClientAnafNeedClientCertificate(sender, proc.RESTRequestAnaf, list, index);
            EXPECT_EQ(index, 1);
        } else {
            try {
                proc.RESTClientAnafNeedClientCertificate(sender, proc.RESTRequestAnaf, list, index);
                ADD_FAILURE() << "accepted";
            } catch (const AnafError &e) {
                EXPECT_STREQ(e.what(), "Nu exista nici un certificat valid");
            }
            EXPECT_EQ(index, -1);
        }
        EXPECT_FALSE(proc.dsDigitalCertif.isOpen());
    }
}

TEST_F(CertificateChoice, a_server_that_asks_for_no_certificate_never_reads_digital_certif)
{
    put("ana", "ana.p12");
    company.run("DROP TABLE digital_certif");
    proc.RESTClientAnaf.setBaseUrl(box.baseUrl(Role::Api));
    box.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(200, "ok"));
    proc.RESTRequestAnaf.execute();
    EXPECT_EQ(proc.RESTResponseAnaf.statusCode(), 200);

    // The server that asks does read it, and the database's error ends the exchange.
    proc.RESTClientAnaf.setBaseUrl(box.baseUrl(Role::ApiCert));
    std::string failure = exchange();
    EXPECT_TRUE(failure.starts_with("REST request failed: ")) << failure;
    EXPECT_NE(failure.find("digital_certif"), std::string::npos) << failure;
}

TEST_F(CertificateChoice, the_http_client_chooses_alike_and_passes_the_message_on_unprefixed)
{
    putPem("ana", "a-ana");
    putPem("ion", "b-ion");
    listed("('1A2B3C4D02')");
    const std::string url = box.baseUrl(Role::ApiCert) + "/prod/FCTEL/rest/validare/FACT1";
    box.script().enqueue(Role::ApiCert, "POST", "/prod/FCTEL/rest/validare/FACT1", Answer::text(200, "ok"));
    net::NetHttpResponse answer = proc.NetHTTPRequest1.post(url, std::string("<Invoice/>"));
    EXPECT_EQ(answer.statusCode(), 200);
    EXPECT_EQ(box.script().requests().back().clientCertificateSerial, "1A2B3C4D02");

    listed("");
    try {
        proc.NetHTTPRequest1.post(url, std::string("<Invoice/>"));
        ADD_FAILURE() << "no exception";
    } catch (const AnafError &e) {
        EXPECT_STREQ(e.what(), "Nu exista nici un certificat valid");
    }
    EXPECT_FALSE(proc.dsDigitalCertif.isOpen());
}

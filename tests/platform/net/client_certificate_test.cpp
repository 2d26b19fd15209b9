// Client certificates: the personal store in a folder, and the handshake hook that offers its
// certificates to the handler only when a server asks, narrowed to the authorities it names.
#include "platform/net/certificate_store.h"
#include "platform/net/net_error.h"
#include "platform/net/net_http_client.h"
#include "platform/net/net_http_request.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_request.h"
#include "platform/net/rest_response.h"
#include "tests/support/local_sandbox.h"
#include "tests/support/throws.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace tarvokin;
using namespace tarvokin::net;
using namespace tarvokin::testsupport;
using sandbox::Answer;
using sandbox::Role;
namespace fs = std::filesystem;

namespace {

class CertificateTest : public ::testing::Test {
protected:
    sandbox::Sandbox &box = testsupport::LocalSandbox::get();
    const fs::path folder = fs::temp_directory_path() / ("tvk-net-certs-" + std::to_string(getpid()));

    void SetUp() override
    {
        box.script().clear();
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    const sandbox::ClientCertificate &client(const char *name) const { return box.pki().client(name); }
    void copy(const fs::path &from, const std::string &to) const { fs::copy_file(from, folder / to); }
    // A PEM file holding the certificate and then its key.
    void combine(const char *name, const std::string &to) const
    {
        std::ofstream out(folder / to, std::ios::binary);
        for (const fs::path &part : {client(name).certificateFile, client(name).keyFile})
            out << std::ifstream(part, std::ios::binary).rdbuf();
    }
    TlsSettings tls() const { return TlsSettings{box.caFile(), folder, sandbox::Pki::pkcs12Password}; }
};

struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace

TEST_F(CertificateTest, the_store_reads_pem_pairs_and_pkcs12_in_file_name_order)
{
    copy(client("ion").certificateFile, "b-ion.crt");
    copy(client("ion").keyFile, "b-ion.key");
    copy(client("ana").pkcs12File, "a-ana.p12");
    combine("foreign", "c-foreign.pem");
    copy(box.caFile(), "d-authority-without-key.crt");
    copy(client("expired").certificateFile, "e-expired.crt"); // its key is not beside it

    std::vector<std::string> names, serials;
    for (const StoredCertificate &c : CertificateStore(folder, "tarvokin").certificates()) {
        names.push_back(c.name());
        serials.push_back(c.candidate().serialNumber);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a-ana.p12", "b-ion.crt", "c-foreign.pem"}));
    EXPECT_EQ(serials, (std::vector<std::string>{"1A2B3C4D01", "1A2B3C4D02", "1A2B3C4D05"}));

    // A wrong PKCS#12 password leaves that file out and the others in.
    EXPECT_EQ(CertificateStore(folder, "wrong").certificates().size(), 2u);

    CertificateCandidate ana = CertificateStore(folder, "tarvokin").certificates().front().candidate();
    EXPECT_LT(ana.validFrom, now());
    EXPECT_GT(ana.validTo, now() + std::chrono::days(300));
    EXPECT_NE(ana.subject.find("CN="), std::string::npos) << ana.subject;
    EXPECT_NE(ana.issuer, ana.subject);
}

// A certificate whose end of validity is not a time (found by fuzzing the store) is left out;
// before, describing it threw, which failed every handshake that asked for a certificate.
TEST_F(CertificateTest, a_certificate_whose_validity_cannot_be_read_is_left_out_and_the_others_stay)
{
    // The fuzz input: one byte for the fuzz target, then the certificate and its key.
    std::ifstream in(fs::path(TARVOKIN_FUZZ_CORPUS_DIR) / "client_certificates/regression-unreadable-validity-time.txt",
                     std::ios::binary);
    ASSERT_TRUE(in);
    in.ignore(1);
    std::ofstream(folder / "a-bad-time.pem", std::ios::binary) << in.rdbuf();
    combine("ion", "b-ion.pem");

    std::vector<StoredCertificate> found = CertificateStore(folder, "tarvokin").certificates();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().name(), "b-ion.pem");
    EXPECT_EQ(found.front().candidate().serialNumber, "1A2B3C4D02");
}

TEST_F(CertificateTest, the_handler_sees_only_certificates_of_the_authorities_the_server_names)
{
    combine("foreign", "a-foreign.pem");
    copy(client("ana").pkcs12File, "b-ana.p12");
    copy(client("ion").pkcs12File, "c-ion.p12");

    RestClient rest(box.baseUrl(Role::ApiCert));
    rest.setTls(tls());
    std::vector<CertificateList> offered;
    rest.setOnNeedClientCertificate([&](RestClient &sender, RestRequest &, const CertificateList &list, int &index) {
        EXPECT_EQ(&sender, &rest);
        EXPECT_EQ(index, -1);
        offered.push_back(list);
        index = 1;
    });
    RestResponse response;
    RestRequest request(rest, response);
    request.setResource("/prod/FCTEL/rest/stareMesaj");
    box.script().enqueue(Role::ApiCert, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(200, "ok"));
    request.execute();

    ASSERT_EQ(offered.size(), 1u);
    ASSERT_EQ(offered[0].size(), 2u);
    EXPECT_EQ(offered[0][0].serialNumber, "1A2B3C4D01");
    EXPECT_EQ(offered[0][1].serialNumber, "1A2B3C4D02");
    EXPECT_EQ(box.script().requests().back().clientCertificateSerial, "1A2B3C4D02");

    // A server that asks for no certificate never calls the handler.
    rest.setBaseUrl(box.baseUrl(Role::Api));
    box.script().enqueue(Role::Api, "GET", "/prod/FCTEL/rest/stareMesaj", Answer::text(200, "ok"));
    request.execute();
    EXPECT_EQ(offered.size(), 1u);
}

// The client keeps its connections between requests, but a server that asks for a certificate
// asks on every request, and each request presents the certificate chosen for it.
TEST_F(CertificateTest, every_request_to_a_server_that_asks_chooses_its_certificate_again)
{
    copy(client("ana").pkcs12File, "a-ana.p12");
    copy(client("ion").pkcs12File, "b-ion.p12");
    RestClient rest(box.baseUrl(Role::ApiCert));
    rest.setTls(tls());
    int calls = 0;
    rest.setOnNeedClientCertificate([&](RestClient &, RestRequest &, const CertificateList &, int &index) {
        index = calls++ % 2;
    });
    RestResponse response;
    RestRequest request(rest, response);
    request.setResource("/p");
    std::vector<std::string> presented;
    for (int i = 0; i < 3; ++i) {
        box.script().enqueue(Role::ApiCert, "GET", "/p", Answer::text(200, "ok"));
        request.execute();
        presented.push_back(box.script().requests().back().clientCertificateSerial.value_or("none"));
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(presented, (std::vector<std::string>{"1A2B3C4D01", "1A2B3C4D02", "1A2B3C4D01"}));
    EXPECT_EQ(rest.session().connectionsOpened(), 3);
}

TEST_F(CertificateTest, without_a_choice_or_a_candidate_nothing_is_presented_and_the_server_refuses)
{
    RestClient rest(box.baseUrl(Role::ApiCert));
    rest.setTls(tls());
    int calls = 0;
    rest.setOnNeedClientCertificate([&](RestClient &, RestRequest &, const CertificateList &, int &) { ++calls; });
    RestResponse response;
    RestRequest request(rest, response);
    request.setResource("/p");

    // An empty store: no candidate, so the handler is not asked.
    EXPECT_THROW(request.execute(), NetError);
    EXPECT_EQ(calls, 0);

    // The handler leaves the index at -1.
    copy(client("ana").pkcs12File, "ana.p12");
    EXPECT_THROW(request.execute(), NetError);
    EXPECT_EQ(calls, 1);
}

TEST_F(CertificateTest, a_handler_that_throws_stops_the_exchange_with_its_exception)
{
    copy(client("ana").pkcs12File, "ana.p12");
    RestClient rest(box.baseUrl(Role::ApiCert));
    rest.setTls(tls());
    rest.setOnNeedClientCertificate(
        [](RestClient &, RestRequest &, const CertificateList &, int &) { throw Refused("Nu exista nici un certificat valid"); });
    RestResponse response;
    RestRequest request(rest, response);
    request.setResource("/p");
    try {
        request.execute();
        FAIL() << "the exchange went on";
    } catch (const NetError &e) {
        EXPECT_STREQ(e.what(), "REST request failed: Nu exista nici un certificat valid");
        try {
            std::rethrow_if_nested(e);
            ADD_FAILURE() << "the handler's exception is not nested";
        } catch (const Refused &) {
        }
    }

    // The HTTP client passes the handler's exception on as it was thrown.
    NetHttpClient http;
    http.setTls(tls());
    http.setOnNeedClientCertificate(
        [](NetHttpClient &, NetHttpRequest &, const CertificateList &, int &) { throw Refused("Nu exista nici un certificat valid"); });
    NetHttpRequest post(http);
    EXPECT_THAT([&] { post.post(box.baseUrl(Role::ApiCert) + "/p", std::string("x")); },
                throwsMessage<Refused>("Nu exista nici un certificat valid"));
    EXPECT_TRUE(box.script().requests().empty());
}

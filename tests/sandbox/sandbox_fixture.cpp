#include "sandbox_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <pugixml.hpp>
#include <zip.h>

#include "sandbox/realistic_state.h"
#include "tests/support/temporary_folder.h"

namespace tarvokin::sandbox::test {

namespace {

std::unique_ptr<Sandbox> shared;
std::filesystem::path sharedFolder;

struct ArchiveDiscard {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct SourceFree {
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};

} // namespace

Sandbox &SandboxTest::sandbox()
{
    if (!shared) {
        sharedFolder = tarvokin::testsupport::makeTemporaryFolder("tarvokin-sandbox-test");
        Options options;
        options.stateFolder = sharedFolder;
        options.pageSize = pageSize;
        options.receivedInvoices = receivedInvoices;
        options.processingDelay = std::chrono::milliseconds(300);
        options.callsPerMinute = 0;
        options.companyCif = companyCif;
        shared = std::make_unique<Sandbox>(options);
        shared->start();
    }
    return *shared;
}

void SandboxTest::shutDown()
{
    shared.reset();
    if (!sharedFolder.empty())
        std::filesystem::remove_all(sharedFolder);
}

void SandboxTest::SetUp()
{
    sandbox().script().clear();
    sandbox().setMode(Mode::Realistic);
    sandbox().setCallsPerMinute(0);
    sandbox().state().setLimits(EfacturaLimits{});
}

httplib::Client SandboxTest::client(Role role, const std::string &certificate)
{
    Sandbox &box = sandbox();
    std::string url = box.baseUrl(role);
    if (certificate.empty()) {
        httplib::Client plain(url);
        plain.set_ca_cert_path(box.caFile().c_str());
        plain.enable_server_certificate_verification(true);
        plain.set_read_timeout(std::chrono::seconds(20));
        return plain;
    }
    const ClientCertificate &chosen = box.pki().client(certificate);
    httplib::Client withCertificate(url, chosen.certificateFile.string(), chosen.keyFile.string());
    withCertificate.set_ca_cert_path(box.caFile().c_str());
    withCertificate.enable_server_certificate_verification(true);
    withCertificate.set_read_timeout(std::chrono::seconds(20));
    return withCertificate;
}

httplib::Result SandboxTest::get(Role role, const std::string &target,
                                 const httplib::Headers &headers)
{
    return client(role).Get(target, headers);
}

httplib::Result SandboxTest::post(Role role, const std::string &target, const std::string &body,
                                  const std::string &contentType, const httplib::Headers &headers)
{
    return client(role).Post(target, headers, body, contentType);
}

httplib::Headers SandboxTest::bearer(const std::string &token)
{
    return {{"Authorization", "Bearer " + token}};
}

std::string SandboxTest::fixture(const std::string &name)
{
    std::ifstream in(std::string(TARVOKIN_SANDBOX_FIXTURES) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SandboxTest::freshInvoice()
{
    static int counter = 0;
    std::string xml = fixture("invoice.xml");
    const std::string number = "<cbc:ID>AF-0042</cbc:ID>";
    xml.replace(xml.find(number), number.size(),
                "<cbc:ID>AF-" + std::to_string(nowMillis()) + "-" + std::to_string(++counter) +
                    "</cbc:ID>");
    return xml;
}

std::string SandboxTest::uploadTest(const std::string &query, const std::string &xml,
                                    const std::string &token)
{
    auto answer = post(Role::Api, "/test/FCTEL/rest/upload" + query, xml, "application/xml",
                       bearer(token));
    return answer ? xmlAttributes(answer->body)["index_incarcare"] : std::string();
}

nlohmann::json SandboxTest::json(const httplib::Result &result)
{
    return nlohmann::json::parse(result->body);
}

std::vector<std::string> SandboxTest::keysInOrder(const nlohmann::ordered_json &object)
{
    std::vector<std::string> keys;
    for (const auto &[key, value] : object.items())
        keys.push_back(key);
    return keys;
}

std::vector<std::string> SandboxTest::memberOrder(const httplib::Result &result)
{
    return keysInOrder(nlohmann::ordered_json::parse(result->body));
}

std::map<std::string, std::string> SandboxTest::xmlAttributes(const std::string &xml)
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
    std::map<std::string, std::string> attributes;
    pugi::xml_node root = document.document_element();
    for (pugi::xml_attribute attribute : root.attributes())
        attributes[attribute.name()] = attribute.value();
    if (pugi::xml_node errors = root.child("Errors"))
        attributes["Errors"] = errors.attribute("errorMessage").value();
    return attributes;
}

std::map<std::string, std::string> SandboxTest::unzip(const std::string &bytes)
{
    std::map<std::string, std::string> entries;
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFree> source(
        zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source)
        return entries;
    std::unique_ptr<zip_t, ArchiveDiscard> archive(
        zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    zip_error_fini(&error);
    if (!archive)
        return entries;
    source.release(); // the archive owns the source now
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive.get(), 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat);
        zip_file_t *file = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
        std::string content(stat.size, '\0');
        zip_fread(file, content.data(), stat.size);
        zip_fclose(file);
        entries[stat.name] = content;
    }
    return entries;
}

std::map<std::string, std::string> SandboxTest::settledState(const std::string &environment,
                                                             const std::string &index,
                                                             const std::string &token)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    std::map<std::string, std::string> attributes;
    do {
        auto answer = get(Role::Api,
                          "/" + environment + "/FCTEL/rest/stareMesaj?id_incarcare=" + index,
                          bearer(token));
        if (!answer)
            break;
        attributes = xmlAttributes(answer->body);
        if (attributes["stare"] != "in prelucrare")
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return attributes;
}

long long SandboxTest::nowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace tarvokin::sandbox::test

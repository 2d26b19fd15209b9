#include "sandbox/pki.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include <nlohmann/json.hpp>
#include <openssl/pkcs12.h>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

using namespace std::chrono_literals;
constexpr std::chrono::seconds day = 24h;

struct ClientPlan {
    const char *name;
    const char *commonName;
    std::uint64_t serial;
    bool qualified;
    std::chrono::seconds notBefore;
    std::chrono::seconds notAfter;
};

const ClientPlan clientPlans[] = {
    {"ana", "ANA POPESCU", 0x1A2B3C4D01, true, -1 * day, 365 * day},
    {"ion", "ION IONESCU", 0x1A2B3C4D02, true, -1 * day, 365 * day},
    {"expired", "ANA POPESCU EXPIRAT", 0x1A2B3C4D03, true, -400 * day, -35 * day},
    {"future", "ANA POPESCU VIITOR", 0x1A2B3C4D04, true, 30 * day, 400 * day},
    {"foreign", "ANA POPESCU NECALIFICAT", 0x1A2B3C4D05, false, -1 * day, 365 * day},
};

void writePkcs12(const IssuedCertificate &issued, X509 *authority, const std::string &friendlyName,
                 const std::filesystem::path &file)
{
    STACK_OF(X509) *chain = sk_X509_new_null();
    sk_X509_push(chain, authority);
    Pkcs12Ptr bundle(PKCS12_create(Pki::pkcs12Password, friendlyName.c_str(), issued.key.get(),
                                   issued.certificate.get(), chain, 0, 0, 0, 0, 0));
    sk_X509_free(chain); // the authority stays owned by its caller
    if (!bundle)
        throw SandboxError("cannot build " + file.string());
    BioPtr out(BIO_new_file(file.c_str(), "wb"));
    if (!out || i2d_PKCS12_bio(out.get(), bundle.get()) != 1)
        throw SandboxError("cannot write " + file.string());
}

} // namespace

Pki::Pki(const std::filesystem::path &folder) : folder_(folder)
{
    std::filesystem::create_directories(folder_);
    describeClients();
    bool complete = std::filesystem::exists(caFile()) && std::filesystem::exists(serverKeyFile()) &&
                    std::filesystem::exists(qualifiedCaFile());
    for (const auto &client : clients_)
        complete = complete && std::filesystem::exists(client.pkcs12File);
    if (complete)
        load();
    else
        create();
}

void Pki::describeClients()
{
    for (const auto &plan : clientPlans) {
        ClientCertificate client;
        client.name = plan.name;
        client.commonName = plan.commonName;
        char serial[32];
        std::snprintf(serial, sizeof serial, "%llX", static_cast<unsigned long long>(plan.serial));
        client.serialHex = serial;
        client.qualified = plan.qualified;
        client.certificateFile = folder_ / ("client-" + client.name + ".crt");
        client.keyFile = folder_ / ("client-" + client.name + ".key");
        client.pkcs12File = folder_ / ("client-" + client.name + ".p12");
        clients_.push_back(client);
    }
}

void Pki::create()
{
    CertificateProfile rootProfile;
    rootProfile.commonName = "Tarvokin Sandbox CA";
    rootProfile.organization = "Tarvokin Sandbox";
    rootProfile.serial = 0x1000;
    CertificateAuthority root = CertificateAuthority::create(rootProfile);

    CertificateProfile qualifiedProfile;
    qualifiedProfile.commonName = "Tarvokin Sandbox Qualified CA";
    qualifiedProfile.organization = "Tarvokin Sandbox";
    qualifiedProfile.serial = 0x2000;
    CertificateAuthority qualified = CertificateAuthority::create(qualifiedProfile);

    CertificateProfile serverProfile;
    serverProfile.commonName = "localhost";
    serverProfile.organization = "Tarvokin Sandbox";
    serverProfile.serial = 0x1001;
    serverProfile.notAfter = std::chrono::hours(24 * 825);
    serverProfile.serverAuth = true;
    serverProfile.dnsNames = {"localhost"};
    serverProfile.ipAddresses = {"127.0.0.1"};
    IssuedCertificate server = root.issue(serverProfile);

    nlohmann::json listing = nlohmann::json::array();
    for (std::size_t i = 0; i < clients_.size(); ++i) {
        const ClientPlan &plan = clientPlans[i];
        const ClientCertificate &client = clients_[i];
        CertificateProfile profile;
        profile.commonName = plan.commonName;
        profile.organization = "TARVOKIN DEMO SRL";
        profile.serial = plan.serial;
        profile.notBefore = plan.notBefore;
        profile.notAfter = plan.notAfter;
        profile.clientAuth = true;
        const CertificateAuthority &issuer = plan.qualified ? qualified : root;
        IssuedCertificate issued = issuer.issue(profile);
        CertificateAuthority::saveCertificate(issued.certificate.get(), client.certificateFile);
        CertificateAuthority::saveKey(issued.key.get(), client.keyFile);
        writePkcs12(issued, issuer.certificate(), client.commonName, client.pkcs12File);
        listing.push_back({{"name", client.name},
                           {"common_name", client.commonName},
                           {"serial", client.serialHex},
                           {"qualified", client.qualified},
                           {"certificate", client.certificateFile.filename().string()},
                           {"key", client.keyFile.filename().string()},
                           {"pkcs12", client.pkcs12File.filename().string()},
                           {"pkcs12_password", pkcs12Password}});
    }
    std::ofstream(folder_ / "clients.json") << listing.dump(2) << '\n';

    root.save(caFile(), folder_ / "ca.key");
    qualified.save(qualifiedCaFile(), folder_ / "qualified-ca.key");
    CertificateAuthority::saveCertificate(server.certificate.get(), serverCertificateFile());
    CertificateAuthority::saveKey(server.key.get(), serverKeyFile());
    serverCertificate_ = std::move(server.certificate);
    serverKey_ = std::move(server.key);
    qualifiedAuthority_ = CertificateAuthority::loadCertificate(qualifiedCaFile());
}

void Pki::load()
{
    serverCertificate_ = CertificateAuthority::loadCertificate(serverCertificateFile());
    serverKey_ = CertificateAuthority::loadKey(serverKeyFile());
    qualifiedAuthority_ = CertificateAuthority::loadCertificate(qualifiedCaFile());
}

const ClientCertificate &Pki::client(std::string_view name) const
{
    for (const auto &client : clients_)
        if (client.name == name)
            return client;
    throw SandboxError("no client certificate named " + std::string(name));
}

} // namespace tarvokin::sandbox

#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "sandbox/certificate_authority.h"
#include "sandbox/client_certificate.h"

namespace tarvokin::sandbox {

// The sandbox's certificates, kept in its state folder and created there on first start:
//   ca.crt / ca.key                    the authority every https listener's certificate chains to
//   server.crt / server.key            for localhost and 127.0.0.1
//   qualified-ca.crt / qualified-ca.key  the "qualified" authority that issues client certificates
//   client-<name>.crt / .key / .p12    client certificates, listed with their serials in clients.json
// Client certificates, with fixed serial numbers:
//   ana      1A2B3C4D01  qualified, valid for a year
//   ion      1A2B3C4D02  qualified, valid for a year
//   expired  1A2B3C4D03  qualified, expired 35 days before it was made
//   future   1A2B3C4D04  qualified, valid only from 30 days after it was made
//   foreign  1A2B3C4D05  issued by the ordinary authority: the api-cert listener refuses it
class Pki {
public:
    static constexpr const char *pkcs12Password = "tarvokin";

    explicit Pki(const std::filesystem::path &folder);

    std::filesystem::path caFile() const { return folder_ / "ca.crt"; }
    std::filesystem::path qualifiedCaFile() const { return folder_ / "qualified-ca.crt"; }
    std::filesystem::path serverCertificateFile() const { return folder_ / "server.crt"; }
    std::filesystem::path serverKeyFile() const { return folder_ / "server.key"; }

    X509 *serverCertificate() const { return serverCertificate_.get(); }
    EVP_PKEY *serverKey() const { return serverKey_.get(); }
    X509 *qualifiedAuthority() const { return qualifiedAuthority_.get(); }

    const std::vector<ClientCertificate> &clients() const { return clients_; }
    // Throws SandboxError for an unknown name.
    const ClientCertificate &client(std::string_view name) const;

private:
    void create();
    void load();
    void describeClients();

    std::filesystem::path folder_;
    X509Ptr serverCertificate_;
    EvpPkeyPtr serverKey_;
    X509Ptr qualifiedAuthority_;
    std::vector<ClientCertificate> clients_;
};

} // namespace tarvokin::sandbox

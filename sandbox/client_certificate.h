#pragma once

#include <filesystem>
#include <string>

namespace tarvokin::sandbox {

// A client certificate the sandbox wrote into its state folder, for the certificate-choice tests
// and the demo. `serialHex` is spelled as OpenSSL prints serial numbers (upper case, no leading
// zeros), which is also what the client-certificate listener records.
struct ClientCertificate {
    std::string name;
    std::string commonName;
    std::string serialHex;
    bool qualified = false; // issued by the qualified authority, so accepted by the api-cert role
    std::filesystem::path certificateFile;
    std::filesystem::path keyFile;
    std::filesystem::path pkcs12File; // password Pki::pkcs12Password
};

} // namespace tarvokin::sandbox

#include "sandbox/spv_archive.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include "sandbox/zip_writer.h"

namespace tarvokin::sandbox {

namespace {

std::string base64(const unsigned char *data, std::size_t size)
{
    std::string text(4 * ((size + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), data,
                                  static_cast<int>(size));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

} // namespace

std::string SpvArchive::certificateOf(const std::string &pem)
{
    const std::string begin = "-----BEGIN CERTIFICATE-----";
    auto from = pem.find(begin);
    auto to = pem.find("-----END CERTIFICATE-----");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return {};
    std::string body;
    for (std::size_t i = from + begin.size(); i < to; ++i)
        if (pem[i] != '\n' && pem[i] != '\r')
            body += pem[i];
    return body;
}

std::string SpvArchive::signature(const std::string &messageXml, const std::string &certificate)
{
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(messageXml.data()), messageXml.size(), digest);
    std::string digestText = base64(digest, sizeof digest);
    // A signature value of the digest's digest: not verifiable, but stable for one message.
    unsigned char seal[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(digestText.data()), digestText.size(), seal);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
           "<SignedInfo>"
           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
           "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"/>"
           "<Reference URI=\"\"><DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>"
           "<DigestValue>" +
           digestText +
           "</DigestValue></Reference></SignedInfo>"
           "<SignatureValue>" +
           base64(seal, sizeof seal) +
           "</SignatureValue>"
           "<KeyInfo><X509Data><X509SubjectName>CN=Tarvokin Sandbox SPV, O=Tarvokin Sandbox, C=RO"
           "</X509SubjectName><X509Certificate>" +
           certificate +
           "</X509Certificate></X509Data></KeyInfo>"
           "</Signature>\n";
}

std::string SpvArchive::build(const std::string &index, const std::string &messageXml,
                              const std::string &certificate)
{
    ZipWriter zip;
    zip.add(index + ".xml", messageXml);
    zip.add("semnatura_" + index + ".xml", signature(messageXml, certificate));
    return zip.finish();
}

} // namespace tarvokin::sandbox

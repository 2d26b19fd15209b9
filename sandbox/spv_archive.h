#pragma once

#include <string>

namespace tarvokin::sandbox {

// The ZIP in which ANAF delivers an SPV message: exactly two entries, "<index>.xml" with the
// message and "semnatura_<index>.xml" with ANAF's signature over it, where the index is the
// message's id_solicitare.
//
// `certificate` is the signer's certificate as base64 DER (the body of a PEM file), carried in
// the signature's X509Certificate as ANAF carries the Ministry's.
class SpvArchive {
public:
    static std::string build(const std::string &index, const std::string &messageXml,
                             const std::string &certificate);
    // An XML-DSig document (standalone="no", as ANAF's) whose digest is the SHA-256 of the
    // message, base64.
    static std::string signature(const std::string &messageXml, const std::string &certificate);
    // The base64 body of the first certificate of a PEM file, without line breaks.
    static std::string certificateOf(const std::string &pem);
};

} // namespace tarvokin::sandbox

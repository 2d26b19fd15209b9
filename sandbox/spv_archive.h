#pragma once

#include <string>

namespace tarvokin::sandbox {

// The ZIP in which ANAF delivers an SPV message: exactly two entries, "<index>.xml" with the
// message and "semnatura_<index>.xml" with ANAF's signature over it, where the index is the
// message's id_solicitare.
class SpvArchive {
public:
    static std::string build(const std::string &index, const std::string &messageXml);
    // An XML-DSig document whose digest is the SHA-256 of the message, base64.
    static std::string signature(const std::string &messageXml);
};

} // namespace tarvokin::sandbox

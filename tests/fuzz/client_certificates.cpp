// The candidates of the personal certificate store: the input is cut at lines "=====" into a
// certificate file and, when present, a key file beside it; the first byte picks the kind
// (PKCS#12 or PEM). Unreadable files are left out; every certificate found describes itself.
#include "fuzz_support.h"
#include "platform/net/certificate_store.h"

using namespace tarvokin::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const std::filesystem::path &folder = fuzz::scratchFolder();
    const bool pkcs12 = (data[0] & 1) != 0;
    const std::string_view rest = fuzz::textOf(data + 1, size - 1);
    const size_t cut = rest.find("\n=====\n");
    fuzz::writeFile(folder / (pkcs12 ? "operator.p12" : "operator.pem"), rest.substr(0, cut));
    if (cut != std::string_view::npos)
        fuzz::writeFile(folder / "operator.key", rest.substr(cut + 7));
    for (const StoredCertificate &certificate : CertificateStore(folder, "fuzz").certificates()) {
        const CertificateCandidate candidate = certificate.candidate();
        fuzz::require(!candidate.name.empty());
        (void)certificate.leadsTo(nullptr);
    }
    return 0;
}

// ANAF's validation verdict: the first two bytes of the input are the status code, the rest the
// answer's body. Exactly one of the two outcomes is set, and "valid" only for a 200 answer.
#include "anaf/validation_verdict.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int status = (data[0] << 8 | data[1]) % 700;
    const std::string body(fuzz::textOf(data + 2, size - 2));
    bool validat = false;
    std::string err;
    judgeValidation("Validare_xml_eFactApi", status, "Status", body, validat, err);
    fuzz::require(validat != !err.empty());
    fuzz::require(!validat || (status == 200 && body.find("\"stare\":\"ok\"") != std::string::npos));
    return 0;
}

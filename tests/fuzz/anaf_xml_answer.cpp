// ANAF's XML answers to an upload and a state query: the first line of the input is the answer's
// Content-Type, the rest its body; the first byte picks the operation. Not ANAF's answer must be
// refused with AnafError, and the refusal must name the operation on one line.
#include "anaf/anaf_error.h"
#include "anaf/anaf_xml_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool upload = (data[0] & 1) != 0;
    std::string_view rest = fuzz::textOf(data + 1, size - 1);
    const std::string contentType(fuzz::firstLine(rest));
    const std::string body(rest);
    const std::string_view operation = upload ? "Upload_eFactApi" : "GetStare_eFactApi";
    try {
        AnafXmlAnswer answer(operation, upload ? anaf_answer::uploadNamespace : anaf_answer::stateNamespace, body,
                             contentType);
        for (const char *name : {"index_incarcare", "dateResponse", "ExecutionStatus", "stare", "id_descarcare"})
            (void)answer.rootAttribute(name);
        (void)answer.errorMessage();
    } catch (const AnafError &refused) {
        const std::string message = refused.what();
        fuzz::require(message.rfind("(" + std::string(operation) + ") Eroare : ", 0) == 0);
        fuzz::require(message.find('\n') == std::string::npos && message.find('\r') == std::string::npos);
    }
    return 0;
}

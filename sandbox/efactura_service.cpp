#include "sandbox/efactura_service.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "sandbox/anaf_answers.h"
#include "sandbox/spv_archive.h"

namespace tarvokin::sandbox {

namespace {

const std::regex route(R"(^/(prod|test)/FCTEL/rest/([A-Za-z0-9]+)(?:/([^/]*))?(/DA)?$)");

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

EfacturaService::EfacturaService(RealisticState &state, const Options &options)
    : state_(state), options_(options),
      signingCertificate_(SpvArchive::certificateOf(readFile(options.stateFolder / "ca.crt")))
{
}

std::optional<Answer> EfacturaService::handle(const RequestRecord &request, const Caller *caller)
{
    const bool publicHost = caller == nullptr;
    std::smatch match;
    if (!std::regex_match(request.path, match, route))
        return std::nullopt;
    const std::string environment = match[1];
    const std::string operation = match[2];
    const bool hasStandard = match[3].matched;
    const std::string standard = match[3];
    const bool noValidation = match[4].matched;
    const bool post = request.method == "POST";
    const bool get = request.method == "GET";

    const bool prod = environment == "prod";

    const bool validation = operation == "validare" || operation == "transformare";
    // Without a standard no service of the validation application matches the path.
    if (validation && !hasStandard && prod)
        return AnafAnswers::applicationNotFound(request.path);
    if (operation == "validare" && hasStandard && post && !noValidation && prod)
        return validate(request, standard);
    if (operation == "transformare" && hasStandard && post && prod)
        return transform(request, standard, noValidation);
    if (publicHost || hasStandard || noValidation)
        return std::nullopt;
    if ((operation == "upload" || operation == "uploadb2c") && post)
        return upload(request, *caller, environment, operation == "uploadb2c");
    if (operation == "stareMesaj" && get)
        return state(request, *caller, environment);
    if (operation == "listaMesajePaginatieFactura" && get)
        return listPage(request, *caller, environment);
    if (operation == "listaMesajeFactura" && get)
        return listDays(request, *caller, environment);
    if (operation == "descarcare" && get) {
        // Only the wait of ANAF's download is imitated; the listener's other threads serve
        // other connections meanwhile.
        Answer answer = download(request, *caller, environment);
        answer.delay = options_.downloadLatency;
        return answer;
    }
    return std::nullopt;
}

} // namespace tarvokin::sandbox

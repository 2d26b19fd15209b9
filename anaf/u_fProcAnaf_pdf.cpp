// PDF conversion of the ANAF client: the token-authenticated and the public variant.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "company/u_dmCon.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"

using namespace tarvokin;

namespace {

// Every conversion goes to ANAF's production tree; the standard segment follows.
constexpr const char *kTransformPath = "prod/FCTEL/rest/transformare/";

std::string conversionStandard(const std::string &pTipDocXml)
{
    if (pTipDocXml == "Invoice")
        return "FACT1";
    if (pTipDocXml == "CreditNote")
        return "FCN";
    return {};
}

} // namespace

void TfProcAnaf::Transformare_xml_eFact_pdfApi(const std::string &pXml, const std::string &pIndexIncarcare,
                                               const std::string &pTipDocXml, std::string &pFisier)
{
    pFisier.clear();
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTClientAnaf.setContentType("text/plain");
    RESTRequestAnaf.setMethod(net::RestMethod::Post);
    RESTRequestAnaf.setResource(kTransformPath + conversionStandard(pTipDocXml));
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.clearBody();
    RESTRequestAnaf.addBody(pXml, "text/plain");
    RESTRequestAnaf.execute();

    pFisier = KeepPdf("Transformare_xml_eFact_pdfApi", RESTResponseAnaf, pIndexIncarcare);
}

void TfProcAnaf::Transformare_xml_eFact_pdf(const std::string &pXml, const std::string &pIndexIncarcare,
                                            const std::string &pTipDocXml, std::string &pFisier)
{
    pFisier.clear();

    RESTClient1.setBaseUrl(settings_.address(AnafSettings::Host::Public));
    RESTClient1.setContentType("text/plain");
    RESTRequest1.setMethod(net::RestMethod::Post);
    RESTRequest1.setResource(kTransformPath + conversionStandard(pTipDocXml) + "/DA");
    // The public host gets no parameter, nor a token header that another operation left here.
    RESTRequest1.clearParameters();
    RESTRequest1.clearBody();
    RESTRequest1.addBody(pXml, "text/plain");
    RESTRequest1.execute();

    pFisier = KeepPdf("Transformare_xml_eFact_pdf", RESTResponse1, pIndexIncarcare);
}

std::string TfProcAnaf::KeepPdf(const char *operation, const net::RestResponse &answer,
                                const std::string &pIndexIncarcare)
{
    const std::string prefix = std::string("(") + operation + ") EROARE - ";
    if (answer.statusCode() != 200)
        throw AnafError(prefix + "XML-ul nu s-a putut transforma in PDF. StatusCode =  " +
                        std::to_string(answer.statusCode()) + ", content = " + answer.content());
    // A label is not a PDF: an error page served as application/pdf must not be opened as one.
    if (answer.contentType() != "application/pdf" || !answer.rawBytes().starts_with("%PDF-"))
        throw AnafError(prefix + "content=" + answer.content());

    const std::filesystem::path file =
        os::commonAppDataFolder(settings_.folders) / os::safeFileName(pIndexIncarcare + ".pdf");
    os::writeWholeFile(file, answer.rawBytes());
    return file.string();
}

#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "anaf/anaf_xml_answer.h"
#include "anaf/closed_on_exit.h"
#include "anaf/u_dmProcAnaf.h"
#include "anaf/validation_verdict.h"
#include "platform/db/field_list.h"
#include "company/u_dmCon.h"

#include <sstream>
#include <stdexcept>

using namespace tarvokin;

namespace {

constexpr int kFormTimeoutMs = 60000;


std::string baseOr(const AnafSettings &settings, AnafSettings::Host host)
{
    try {
        return settings.address(host);
    } catch (const os::ConfigError &) {
        return {}; // every operation sets the base address again, and fails there when it is missing
    }
}

} // namespace

TfProcAnaf::TfProcAnaf(TdmCon &dmCon, AnafSettings settings)
    : NetHTTPRequest1(NetHTTPClient1),
      dsDigitalCertif(dmCon.conKesp, "dsDigitalCertif", "select * from digital_certif where serial_no = :pSerialNo",
                      db::parseFieldList("serial_no: text(100), required")),
      RESTRequest1(RESTClient1, RESTResponse1),
      RESTClientAnaf(baseOr(settings, AnafSettings::Host::Api)),
      RESTRequestAnaf(RESTClientAnaf, RESTResponseAnaf),
      PgSQLUpd_oauth2_client(dmCon.conKesp, "PgSQLUpd_oauth2_client",
                             "update oauth2_client set at = :pAccessToken, rt = :pRefreshToken where cid = :pCid"),
      dmCon_(dmCon),
      settings_(std::move(settings))
{
    dsDigitalCertif.param("pSerialNo").setKind(db::FieldKind::LongText);
    for (const char *name : {"pAccessToken", "pRefreshToken", "pCid"})
        PgSQLUpd_oauth2_client.param(name).setKind(db::FieldKind::LongText);

    NetHTTPClient1.setTls(settings_.tls);
    NetHTTPClient1.setOnNeedClientCertificate(
        [this](net::NetHttpClient &sender, net::NetHttpRequest &request, const net::CertificateList &list, int &index) {
            NetHTTPClient1NeedClientCertificate(sender, request, list, index);
        });
    for (net::RestClient *client : {&RESTClient1, &RESTClientAnaf}) {
        client->setConnectTimeout(kFormTimeoutMs);
        client->setReadTimeout(kFormTimeoutMs);
        client->setTls(settings_.tls);
    }
    RESTClient1.setOnNeedClientCertificate(
        [this](net::RestClient &sender, net::RestRequest &request, const net::CertificateList &list, int &index) {
            RESTClient1NeedClientCertificate(sender, request, list, index);
        });
    RESTClientAnaf.setOnNeedClientCertificate(
        [this](net::RestClient &sender, net::RestRequest &request, const net::CertificateList &list, int &index) {
            RESTClientAnafNeedClientCertificate(sender, request, list, index);
        });

    std::string oauth = settings_.oauth;
    while (!oauth.empty() && oauth.back() == '/')
        oauth.pop_back();
    OAuth2AuthenticatorAnaf.accessTokenEndpoint = oauth + "/anaf-oauth2/v1/token";
    OAuth2AuthenticatorAnaf.authorizationEndpoint = oauth + "/anaf-oauth2/v1/authorize";
    OAuth2AuthenticatorAnaf.clientId = "4f1c2a9e7b3d5068c1e2f3a4b5c6d7e8f90a1b2c3d4e5f60";
    OAuth2AuthenticatorAnaf.clientSecret = "9a8b7c6d5e4f30211203f4e5d6c7b8a99a8b7c6d5e4f30211203f4e5d6c7b8a9";
    OAuth2AuthenticatorAnaf.responseType = "token";
}

TdmProcAnaf &TfProcAnaf::dataModule() const
{
    if (!dmProcAnaf_)
        throw std::logic_error("TfProcAnaf: the data module is not set");
    return *dmProcAnaf_;
}

std::string TfProcAnaf::GetUserAccessToken(const std::string &pUser, const std::string &pServiciu)
{
    db::Query &token = dmCon_.dsOauth2Emitent;
    token.close();
    token.param("pEmitent").setString(pUser);
    token.param("pServiciu").setString(pServiciu);
    ClosedOnExit closed(token);
    token.open();
    if (token.recordCount() > 0)
        return token.asString("at");
    throw AnafError(noOAuthClientMessage(pUser, pServiciu));
}

void TfProcAnaf::ChooseClientCertificate(const net::CertificateList &candidates, int &index)
{
    ClosedOnExit closed(dsDigitalCertif);
    // Validity is judged at the start of today: a certificate that starts later today is not yet
    // valid, one that expires later today still is.
    const DateTime midnight = startOfDay(today());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const net::CertificateCandidate &candidate = candidates[i];
        dsDigitalCertif.close();
        dsDigitalCertif.param("pSerialNo").setString(candidate.serialNumber);
        dsDigitalCertif.open();
        if (dsDigitalCertif.recordCount() == 1 && candidate.validFrom <= midnight && midnight <= candidate.validTo) {
            index = static_cast<int>(i);
            return;
        }
    }
    throw AnafError("Nu exista nici un certificat valid");
}

void TfProcAnaf::NetHTTPClient1NeedClientCertificate(net::NetHttpClient &, net::NetHttpRequest &,
                                                     const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}

void TfProcAnaf::RESTClient1NeedClientCertificate(net::RestClient &, net::RestRequest &,
                                                  const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}

void TfProcAnaf::RESTClientAnafNeedClientCertificate(net::RestClient &, net::RestRequest &,
                                                     const net::CertificateList &ACertList, int &AnIndex)
{
    ChooseClientCertificate(ACertList, AnIndex);
}

void TfProcAnaf::OpenUploadRecord(Date pDataDoc, const std::string &pTipDoc, const std::string &pNrDoc)
{
    db::Query &record = dataModule().dsAnaf_eFact;
    record.close();
    record.param("pDataDoc").setDate(pDataDoc);
    record.param("pTipDoc").setString(pTipDoc);
    record.param("pNrDoc").setString(pNrDoc);
    record.open();
}

std::string TfProcAnaf::GenerateInvoiceXml(const std::optional<Date> &pDataDoc, const std::string &pTipDoc,
                                           const std::string &pNrDoc, const std::string &pTipEfact)
{
    db::StoredProc *generator = nullptr;
    if (pTipEfact == "Fact")
        generator = &dmCon_.o_gen_xml_efactura;
    else if (pTipEfact == "Quenlibar")
        generator = &dataModule().o_gen_xml_efactura_furn;
    else
        return {};
    if (pDataDoc)
        generator->param("pdatadoc").setDate(*pDataDoc);
    else
        generator->param("pdatadoc").setNull();
    generator->param("ptipdoc").setString(pTipDoc);
    generator->param("pnrdoc").setString(pNrDoc);
    generator->execute();
    return generator->output();
}

void TfProcAnaf::GetStare_eFactApi(const std::string &urlMod, Date pDataDoc, const std::string &pTipDoc,
                                   const std::string &pNrDoc, int &statusCode, std::string &statusText,
                                   std::string &content)
{
    statusText.clear();
    content.clear();
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");

    db::Query &record = dataModule().dsAnaf_eFact;
    OpenUploadRecord(pDataDoc, pTipDoc, pNrDoc);
    if (record.recordCount() == 0)
        throw AnafError("(GetStare_eFactApi) Factura netransmisa la ANAF. ");
    if (record.isNull("index_incarcare"))
        throw AnafError("(GetStare_eFactApi) IndexIncarcare este necompletat.");

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTRequestAnaf.setResource("/" + urlMod + "/FCTEL/rest/stareMesaj");
    RESTRequestAnaf.setMethod(net::RestMethod::Get);
    RESTRequestAnaf.setAccept("application/xml");
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addParameter("id_incarcare", record.asString("index_incarcare"));
    RESTRequestAnaf.execute();

    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
    if (statusCode == 403)
        throw AnafError("(GetStare_eFactApi) Eroare : Apelul nu a fost autorizat de catre ANAF.");
    if (statusCode == 429)
        throw AnafError("(GetStare_eFactApi) Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, "
                        "stabilita de catre ANAF. Reluati preluarea starii.");
    if (urlMod != "prod" || statusCode != 200)
        return;

    // Read (and refused when it is not ANAF's answer) before the row is touched.
    const AnafXmlAnswer answer("GetStare_eFactApi", anaf_answer::stateNamespace, content,
                               RESTResponseAnaf.header("Content-Type"));
    record.edit();
    std::string stare = answer.rootAttribute("stare");
    if (stare.empty())
        stare = answer.errorMessage();
    record.setString("stare", stare);
    record.post();
}

void TfProcAnaf::Anaf_eFact_upsert(Date pDataDoc, const std::string &pTipDoc, const std::string &pNrDoc,
                                   const std::string &pDataIncarcare, const std::string &pIndexIncarcare,
                                   const std::string &pErrIncarcare)
{
    db::Query &record = dataModule().dsAnaf_eFact;
    OpenUploadRecord(pDataDoc, pTipDoc, pNrDoc);
    ClosedOnExit closed(record); // a failed post leaves nothing pending on the shared query
    if (record.recordCount() > 0) {
        record.first();
        record.edit();
    } else {
        record.append();
        record.setDate("data_doc", pDataDoc);
        record.setString("tip_doc", pTipDoc);
        record.setString("nr_doc", pNrDoc);
    }
    record.setString("data_incarcare", pDataIncarcare);
    if (pIndexIncarcare.empty())
        record.setNull("index_incarcare");
    else
        record.setString("index_incarcare", pIndexIncarcare);
    record.setString("err_incarcare", pErrIncarcare);
    record.post();
}

void TfProcAnaf::Upload_eFactApi(const std::string &urlMod, const std::string &cif, Date pDataDoc,
                                 const std::string &pTipDoc, const std::string &pNrDoc, bool pExtern,
                                 bool pPersJuridica, const std::string &pTipEfact, int &statusCode,
                                 std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");
    const bool hasGenerator = pTipEfact == "Fact" || pTipEfact == "Quenlibar";
    const std::string xml = GenerateInvoiceXml(pDataDoc, pTipDoc, pNrDoc, pTipEfact);

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTClientAnaf.setContentType("application/xml");
    RESTRequestAnaf.setMethod(net::RestMethod::Post);
    RESTRequestAnaf.setAccept("application/xml");
    RESTRequestAnaf.setResource("/" + urlMod + (pPersJuridica ? "/FCTEL/rest/upload" : "/FCTEL/rest/uploadb2c"));
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addParameter("standard", "UBL");
    RESTRequestAnaf.addParameter("cif", cif);
    if (pExtern)
        RESTRequestAnaf.addParameter("extern", "DA");
    RESTRequestAnaf.clearBody();
    if (pTipEfact == "Quenlibar")
        RESTRequestAnaf.addParameter("autofactura", "DA");
    if (hasGenerator)
        RESTRequestAnaf.addBody(xml, "application/xml");
    RESTRequestAnaf.execute();

    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
    if (statusCode == 403)
        throw AnafError("(Upload_eFactApi) Eroare : Apelul nu a fost autorizat de catre ANAF");
    if (statusCode == 429)
        throw AnafError("(Upload_eFactApi) Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, "
                        "stabilita de catre ANAF. Reluati transmiterea.");
    if (urlMod != "prod")
        return;
    if (statusCode == 200) {
        const AnafXmlAnswer answer("Upload_eFactApi", anaf_answer::uploadNamespace, content,
                                   RESTResponseAnaf.header("Content-Type"));
        Anaf_eFact_upsert(pDataDoc, pTipDoc, pNrDoc, answer.rootAttribute("dateResponse"),
                          answer.rootAttribute("index_incarcare"), answer.errorMessage());
    } else {
        Anaf_eFact_upsert(pDataDoc, pTipDoc, pNrDoc, "", "",
                          "errHttpAnaf: StatusCode=" + std::to_string(statusCode) + ", StatusText=" + statusText +
                              ", content=" + content);
    }
}

void TfProcAnaf::Upload_eFactTrimiteMesajApi(const std::string &urlMod, const std::string &cif,
                                             const std::string &pIndexIncarcare, const std::string &pMesaj,
                                             int &statusCode, std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");
    db::StoredProc &generator = dataModule().o_gen_xml_efact_trimite_mesaj;
    generator.param("pindexincarcare").setString(pIndexIncarcare);
    generator.param("pmesaj").setString(pMesaj);
    generator.execute();

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTClientAnaf.setContentType("application/xml");
    RESTRequestAnaf.setMethod(net::RestMethod::Post);
    RESTRequestAnaf.setAccept("application/xml");
    RESTRequestAnaf.setResource("/" + urlMod + "/FCTEL/rest/upload");
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addParameter("standard", "RASP");
    RESTRequestAnaf.addParameter("cif", cif);
    RESTRequestAnaf.clearBody();
    RESTRequestAnaf.addBody(generator.output(), "application/xml");
    RESTRequestAnaf.execute();

    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
}

void TfProcAnaf::Validare_xml_eFactApi(const std::string &urlMod, const std::optional<Date> &pDataDoc,
                                       const std::string &pTipDoc, const std::string &pNrDoc,
                                       const std::string &pTipEfact, bool &validat, std::string &err)
{
    err.clear();
    validat = false;
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");
    const std::string xml = GenerateInvoiceXml(pDataDoc, pTipDoc, pNrDoc, pTipEfact);

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTClientAnaf.setContentType("text/plain");
    RESTRequestAnaf.setMethod(net::RestMethod::Post);
    RESTRequestAnaf.setAccept("application/json");
    // Without a leading "/": the client puts one between its base address and the resource.
    RESTRequestAnaf.setResource(urlMod + "/FCTEL/rest/validare/FACT1");
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.clearBody();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addBody(xml, "text/plain");
    RESTRequestAnaf.execute();

    judgeValidation("Validare_xml_eFactApi", RESTResponseAnaf.statusCode(), RESTResponseAnaf.statusText(),
                    RESTResponseAnaf.content(), validat, err);
}

void TfProcAnaf::Validare_xml_eFact(const std::string &urlMod, const std::optional<Date> &pDataDoc,
                                    const std::string &pTipDoc, const std::string &pNrDoc,
                                    const std::string &pTipEfact, bool &validat, std::string &err)
{
    err.clear();
    validat = false;
    // The body stream lives only for this call and goes on every way out.
    std::istringstream body(GenerateInvoiceXml(pDataDoc, pTipDoc, pNrDoc, pTipEfact));
    const std::string url =
        settings_.address(AnafSettings::Host::Public) + "/" + urlMod + "/FCTEL/rest/validare/FACT1";

    NetHTTPClient1.setContentType("text/plain");
    NetHTTPClient1.setUserAgent("");
    const net::NetHttpResponse answer = NetHTTPRequest1.post(url, body);
    judgeValidation("Validare_xml_eFact", answer.statusCode(), answer.statusText(), answer.contentAsString(),
                    validat, err);
}

// The e-Transport operations of the ANAF client: the four declaration uploads with their action
// rows, the state query, the message list and its loader, and ANAF's response date.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "anaf/etransport_answer.h"
#include "anaf/u_dmProcAnaf.h"
#include "common/text.h"
#include "company/u_dmCon.h"
#include "platform/db/mem_table.h"
#include "platform/net/url_text.h"

#include <algorithm>
#include <functional>
#include <optional>

using namespace tarvokin;

using namespace etransport_answer;

// What tells the four uploads apart.
struct TfProcAnaf::ETranspUpload {
    enum class Kind { Notification, Deletion, Confirmation, VehicleChange };
    Kind kind;
    // The action an accepted upload records; a notification's depends on the answer.
    const char *action;
    // Names the upload in its messages ("(<operation>) Eroare la parsare Json").
    const char *operation;
    // Columns an accepted upload writes besides the common ones.
    std::function<void(db::Query &)> acceptedColumns;
};

DateTime TfProcAnaf::DateResposeToDate(const std::string &pDateRespose)
{
    return responseDate(pDateRespose);
}

void TfProcAnaf::PrepareETranspRequest(net::RestMethod method, const std::string &resource)
{
    const bool api = dataModule().glUseAnafAPI;
    std::string token;
    if (api)
        token = GetUserAccessToken(dmCon_.glUser, "eTransp");
    RESTClientAnaf.setBaseUrl(settings_.address(api ? AnafSettings::Host::Api : AnafSettings::Host::Etransport));
    RESTRequestAnaf.setMethod(method);
    RESTRequestAnaf.setResource(resource);
    RESTRequestAnaf.clearParameters();
    if (api)
        RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
}

void TfProcAnaf::UploadETransp(const ETranspUpload &kind, db::StoredProc &generator, const std::string &urlMod,
                               const std::string &cif, Date pDataDoc, const std::string &pTipDoc,
                               const std::string &pNrDoc, int pScv, const std::string &pUIT, int &statusCode,
                               std::string &statusText, std::string &content)
{
    using Kind = ETranspUpload::Kind;
    statusText.clear();
    content.clear();
    // The action row holds at most that much of the key: a longer one would reach ANAF, be
    // accepted there, and then fail to be recorded.
    if (characterCount(pTipDoc) > 7 || characterCount(pNrDoc) > 15)
        throw AnafError(std::string("(") + kind.operation +
                        ") Eroare : tip_doc are cel mult 7 caractere si nr_doc cel mult 15; nu s-a transmis nimic");
    // The vehicle change's generator takes the UIT in place of the key.
    if (kind.kind != Kind::VehicleChange) {
        generator.param("pdatadoc").setDate(pDataDoc);
        generator.param("ptipdoc").setString(pTipDoc);
        generator.param("pnrdoc").setString(pNrDoc);
        generator.param("pscv").setInt(pScv);
    }
    // Generated before the token is looked up: a failing generator sends nothing.
    generator.execute();
    const std::string xml = generator.output();
    PrepareETranspRequest(net::RestMethod::Post,
                          "/" + urlMod + "/ETRANSPORT/ws/v1/upload/ETRANSP/" + net::percentEncode(cif) + "/2");
    RESTClientAnaf.setContentType("application/xml");
    RESTRequestAnaf.clearBody();
    RESTRequestAnaf.addBody(xml, "application/xml");
    RESTRequestAnaf.execute();
    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
    if (statusCode != 200)
        return;

    const json answer = parsedObject(content, kind.operation);
    // Converted before the row is begun: a date that is no date records nothing.
    const DateTime answered = DateResposeToDate(textOf(answer, "dateResponse", kind.operation));

    const bool accepted = textOf(answer, "ExecutionStatus", kind.operation) == "0";
    std::string action = kind.action;
    std::optional<std::string> uit = pUIT;
    if (kind.kind == Kind::Notification) {
        if (accepted && answer.contains("UIT")) {
            action = "notificare";
            uit = textOf(answer, "UIT", kind.operation);
        } else {
            action = pUIT.empty() && !accepted ? "notificare" : "corectie";
            if (pUIT.empty() && !accepted)
                uit.reset();
        }
    } else if (kind.kind == Kind::Deletion && accepted) {
        uit.reset();
    }

    db::Query &rows = dataModule().dsAnafETranspActiuni;
    rows.close();
    rows.open();
    try {
        rows.append();
        rows.setDate("data_doc", pDataDoc);
        rows.setString("tip_doc", pTipDoc);
        rows.setString("nr_doc", pNrDoc);
        rows.setInt("scv", pScv);
        rows.setDateTime("data_incarcare", answered);
        if (accepted) {
            rows.setString("actiune", action);
            rows.setString("index_incarcare", textOf(answer, "index_incarcare", kind.operation));
            rows.setString("xml_e_transp", xml);
            if (kind.acceptedColumns)
                kind.acceptedColumns(rows);
        } else {
            rows.setString("actiune", "eroare " + action);
            rows.setString("err_incarcare", "eroare transmitere XML - " + action + ": " + jsonTextOf(answer, "Errors"));
        }
        if (uit)
            rows.setString("uit", *uit);
        rows.post();
    } catch (const std::exception &e) {
        rows.cancel();
        if (kind.kind == Kind::Deletion)
            throw std::runtime_error(e.what());
        throw;
    }
}

void TfProcAnaf::Upload_eTranspApi(const std::string &urlMod, const std::string &cif, Date pDataDoc,
                                   const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                                   const std::string &pUIT, int &statusCode, std::string &statusText,
                                   std::string &content)
{
    UploadETransp({ETranspUpload::Kind::Notification, "notificare", "Upload_eTransp", {}},
                  dataModule().o_gen_xml_etransp, urlMod, cif, pDataDoc, pTipDoc, pNrDoc, pScv, pUIT, statusCode,
                  statusText, content);
}

void TfProcAnaf::StergeNotif_eTranspApi(const std::string &urlMod, const std::string &cif, Date pDataDoc,
                                        const std::string &pTipDoc, const std::string &pNrDoc, int pScv, DateTime,
                                        const std::string &pUIT, int &statusCode, std::string &statusText,
                                        std::string &content)
{
    UploadETransp({ETranspUpload::Kind::Deletion, "stergere", "StergeNotif_eTranspApi", {}},
                  dataModule().o_gen_xml_etransp_sterge, urlMod, cif, pDataDoc, pTipDoc, pNrDoc, pScv, pUIT,
                  statusCode, statusText, content);
}

void TfProcAnaf::Confirmare_eTranspApi(const std::string &urlMod, const std::string &cif, Date pDataDoc,
                                       const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                                       const std::string &pUIT, int &statusCode, std::string &statusText,
                                       std::string &content)
{
    UploadETransp({ETranspUpload::Kind::Confirmation, "confirmare", "Confirmare_eTranspApi", {}},
                  dataModule().o_gen_xml_etransp_confirm, urlMod, cif, pDataDoc, pTipDoc, pNrDoc, pScv, pUIT,
                  statusCode, statusText, content);
}

void TfProcAnaf::ModifVehicul_eTranspApi(const std::string &urlMod, const std::string &cif, Date pDataDoc,
                                         const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                                         const std::string &pUIT, DateTime pDataModificare,
                                         const std::string &pNrVehicul, const std::string &pNrRemorca1,
                                         const std::string &pNrRemorca2, const std::string &pObservatii,
                                         const std::string &pDeclPostAvarie, int &statusCode,
                                         std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
    // As the key, observations the action row cannot hold are refused before ANAF sees them.
    if (characterCount(pObservatii) > 200)
        throw AnafError("(ModifVehicul_eTranspApi) Eroare : observatiile au cel mult 200 de caractere; nu s-a "
                        "transmis nimic");
    db::StoredProc &generator = dataModule().o_gen_xml_etransp_modif_vehicul;
    generator.param("puit").setString(pUIT);
    // Handed over as text "yyyy-mm-dd hh:mm:ss", whole seconds.
    const DateTime wholeSeconds = std::chrono::floor<std::chrono::seconds>(pDataModificare);
    generator.param("pdatamodificare").setString(toIsoDateTime(wholeSeconds));
    generator.param("pdatamodificare").setKind(db::FieldKind::DateTime);
    generator.param("pnrvehicul").setString(pNrVehicul);
    generator.param("pnrremorca1").setString(pNrRemorca1);
    generator.param("pnrremorca2").setString(pNrRemorca2);
    generator.param("pobservatii").setString(pObservatii);
    generator.param("pdeclpostavarie").setString(pDeclPostAvarie);

    auto vehicle = [&](db::Query &rows) {
        rows.setDateTime("data_modif_vehicul", pDataModificare);
        rows.setString("nr_auto", pNrVehicul);
        rows.setString("nr_remorca_1", pNrRemorca1);
        rows.setString("nr_remorca_2", pNrRemorca2);
        rows.setString("obs_modif_vehicul", pObservatii);
    };
    UploadETransp({ETranspUpload::Kind::VehicleChange, "modifVehicul", "ModifVehicul_eTranspApi", vehicle}, generator,
                  urlMod, cif, pDataDoc, pTipDoc, pNrDoc, pScv, pUIT, statusCode, statusText, content);
}

void TfProcAnaf::GetStare_eTranspApi(const std::string &urlMod, const std::string &pIndexIncarcare, Date pDataDoc,
                                     const std::string &pTipDoc, const std::string &pNrDoc, int pScv, DateTime pCand,
                                     int &statusCode, std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
    PrepareETranspRequest(net::RestMethod::Get,
                          "/" + urlMod + "/ETRANSPORT/ws/v1/stareMesaj/" + net::percentEncode(pIndexIncarcare));
    RESTRequestAnaf.execute();
    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
    if (statusCode != 200)
        return;

    const char *operation = "PreluareStare_eTransApi";
    const json answer = parsedObject(content, operation);
    const std::string state = textOf(answer, "stare", operation);
    db::SqlStatement &update = dataModule().updateEtranspActiuneStare;
    update.param("pErrStare").setString(state == "nok" ? jsonTextOf(answer, "Errors") : std::string());
    update.param("pDataStare").setDateTime(DateResposeToDate(textOf(answer, "dateResponse", operation)));
    update.param("pStare").setString(state);
    update.param("pDataDoc").setDateTime(startOfDay(pDataDoc));
    update.param("pTipDoc").setString(pTipDoc);
    update.param("pNrDoc").setString(pNrDoc);
    update.param("pScv").setInt(pScv);
    update.param("pCand").setDateTime(pCand);
    update.execute();
}

void TfProcAnaf::GetListaMesaje_eTranspApi(const std::string &urlMod, const std::string &nrZile,
                                           const std::string &cif, int &statusCode, std::string &statusText,
                                           std::string &content)
{
    statusText.clear();
    content.clear();
    PrepareETranspRequest(net::RestMethod::Get, "/" + urlMod + "/ETRANSPORT/ws/v1/lista/" +
                                                    net::percentEncode(nrZile) + "/" + net::percentEncode(cif));
    RESTRequestAnaf.execute();
    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
}

void TfProcAnaf::ListaMesajeToDs_eTransp(const std::string &strListaMesaje, db::MemTable &ds)
{
    const char *operation = "ListaMesajeToDs_eTransp";
    const std::vector<std::string> messages = listedMessages(strListaMesaje, operation);
    if (messages.empty())
        return;
    if (!ds.hasField("mesaje"))
        throw AnafError(std::string("(") + operation + ") Eroare : tabela nu are campul \"mesaje\"");
    ds.close();
    ds.open();
    for (const std::string &message : messages) {
        ds.append();
        ds.setString("mesaje", message);
        ds.post();
    }
}

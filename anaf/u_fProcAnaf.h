#pragma once
// The ANAF client: every exchange with ANAF and the public time services goes through the
// components of this never-shown form, which live for the whole run and are shared by all
// operations. An operation sets on them only what it needs; every other setting keeps what the
// previous operation on the same component left.
//
// The collaborators come from outside: the company data module at construction, the client's data
// module through setDataModule() once it exists, the addresses and TLS settings from the
// configuration. Everything runs on the calling (user-interface) thread and blocks it.

#include "anaf/anaf_settings.h"
#include "anaf/oauth2_authenticator.h"
#include "common/dates.h"
#include "platform/db/query.h"
#include "platform/db/sql_statement.h"
#include "platform/db/stored_proc.h"
#include "platform/net/net_http_client.h"
#include "platform/net/net_http_request.h"
#include "platform/net/rest_client.h"
#include "platform/net/rest_request.h"
#include "platform/net/rest_response.h"

#include <functional>
#include <optional>
#include <string>

class TdmCon;
class TdmProcAnaf;
namespace tarvokin::db {
class MemTable;
}

class TfProcAnaf {
public:
    TfProcAnaf(TdmCon &dmCon, AnafSettings settings);
    TfProcAnaf(const TfProcAnaf &) = delete;
    TfProcAnaf &operator=(const TfProcAnaf &) = delete;

    void setDataModule(TdmProcAnaf &dmProcAnaf) { dmProcAnaf_ = &dmProcAnaf; }
    // Throws std::logic_error until setDataModule() has been called.
    TdmProcAnaf &dataModule() const;
    const AnafSettings &settings() const { return settings_; }

    tarvokin::net::NetHttpClient NetHTTPClient1;
    tarvokin::net::NetHttpRequest NetHTTPRequest1;
    // The digital_certif rows of one serial number (pSerialNo).
    tarvokin::db::Query dsDigitalCertif;
    tarvokin::net::RestClient RESTClient1;
    tarvokin::net::RestRequest RESTRequest1;
    tarvokin::net::RestResponse RESTResponse1;
    tarvokin::net::RestClient RESTClientAnaf;
    tarvokin::net::RestRequest RESTRequestAnaf;
    tarvokin::net::RestResponse RESTResponseAnaf;
    OAuth2Authenticator OAuth2AuthenticatorAnaf;
    // Stores renewed tokens: at := pAccessToken, rt := pRefreshToken of the client pCid.
    tarvokin::db::SqlStatement PgSQLUpd_oauth2_client;

    // The stored access token of `pUser` for the service `pServiciu` (empty when the mapped client
    // has no row or no token); throws AnafError when the user has no client for the service.
    // Read afresh on every call through the company data module's dsOauth2Emitent.
    std::string GetUserAccessToken(const std::string &pUser, const std::string &pServiciu);

    // The certificate choice of the three clients: the first candidate whose serial number stands
    // in exactly one digital_certif row and that is valid at today's 00:00 local time (both
    // bounds included); throws AnafError "Nu exista nici un certificat valid" when none is.
    void NetHTTPClient1NeedClientCertificate(tarvokin::net::NetHttpClient &Sender, tarvokin::net::NetHttpRequest &Request,
                                             const tarvokin::net::CertificateList &ACertList, int &AnIndex);
    void RESTClient1NeedClientCertificate(tarvokin::net::RestClient &Sender, tarvokin::net::RestRequest &Request,
                                          const tarvokin::net::CertificateList &ACertList, int &AnIndex);
    void RESTClientAnafNeedClientCertificate(tarvokin::net::RestClient &Sender, tarvokin::net::RestRequest &Request,
                                             const tarvokin::net::CertificateList &ACertList, int &AnIndex);

    // e-Factura state query for the upload recorded against a document key. `urlMod` is the
    // environment segment ("prod" or "test"). Refuses (AnafError, nothing sent) when the key has no
    // anaf_e_fact row or the row has no upload index. Sets statusText and content empty at once and
    // all three outputs only from an answer below 500 (500 and above raise net::HttpStatusError,
    // leaving statusCode as it was). 403 and 429 raise AnafError after the outputs are set. Only a
    // 200 in "prod" writes: the row's stare becomes the answer's stare attribute, or its Errors
    // message when that is empty; a 200 that is not ANAF's state answer raises AnafError and
    // writes nothing. dsAnaf_eFact is left open.
    void GetStare_eFactApi(const std::string &urlMod, tarvokin::Date pDataDoc, const std::string &pTipDoc,
                           const std::string &pNrDoc, int &statusCode, std::string &statusText, std::string &content);

    // Creates or updates the anaf_e_fact row of a document key with an upload's date, index and
    // error, all three on every call; stare and data_stare are never touched. An empty index is
    // stored as NULL, so a document whose upload failed before ANAF indexed it has no upload index
    // and may be sent again; the date and error are stored as given.
    void Anaf_eFact_upsert(tarvokin::Date pDataDoc, const std::string &pTipDoc, const std::string &pNrDoc,
                           const std::string &pDataIncarcare, const std::string &pIndexIncarcare,
                           const std::string &pErrIncarcare);

    // The invoice XML of a document by the kind literal ("Fact", "Quenlibar"); empty for any other
    // kind, without running a routine, and for a NULL result.
    std::string GenerateInvoiceXml(const std::optional<tarvokin::Date> &pDataDoc, const std::string &pTipDoc,
                                   const std::string &pNrDoc, const std::string &pTipEfact);

    // Uploads a document's invoice XML to e-Factura. `pTipEfact` picks the generator, compared
    // exactly: "Fact" the company's own invoice, "Quenlibar" the self-billed one (and sends
    // autofactura=DA); any other text sends no XML, the parameters going as a form body. The path
    // ends in /upload for a legal person, /uploadb2c otherwise. Outputs and the 403/429/500 rule as
    // in GetStare_eFactApi. Records only in "prod": a 200 answer's dateResponse, index_incarcare
    // and Errors message, any other status the text "errHttpAnaf: StatusCode=...". A 200 that is
    // not ANAF's upload answer raises AnafError and records nothing.
    void Upload_eFactApi(const std::string &urlMod, const std::string &cif, tarvokin::Date pDataDoc,
                         const std::string &pTipDoc, const std::string &pNrDoc, bool pExtern, bool pPersJuridica,
                         const std::string &pTipEfact, int &statusCode, std::string &statusText, std::string &content);

    // Uploads a reply message (standard RASP) generated from an upload index and a text. Every
    // status below 500 is only returned; nothing is recorded.
    void Upload_eFactTrimiteMesajApi(const std::string &urlMod, const std::string &cif,
                                     const std::string &pIndexIncarcare, const std::string &pMesaj, int &statusCode,
                                     std::string &statusText, std::string &content);

    // Has ANAF validate a document's invoice XML against FACT1 without uploading it: through the
    // token-authenticated API, or through the public web services. `validat` is true only for a
    // 200 whose body text holds "stare":"ok" at characters 2 to 13; otherwise `err` says why. Both
    // outputs are reset first. A missing document date (no current document) is sent as null to
    // the generator. The API variant raises for answers of 500 and above; the public one judges
    // them like any other status.
    void Validare_xml_eFactApi(const std::string &urlMod, const std::optional<tarvokin::Date> &pDataDoc,
                               const std::string &pTipDoc, const std::string &pNrDoc, const std::string &pTipEfact,
                               bool &validat, std::string &err);
    void Validare_xml_eFact(const std::string &urlMod, const std::optional<tarvokin::Date> &pDataDoc,
                            const std::string &pTipDoc, const std::string &pNrDoc, const std::string &pTipEfact,
                            bool &validat, std::string &err);

    // Has ANAF render an invoice XML as PDF and writes the PDF, replacing any earlier one, as
    // pIndexIncarcare + ".pdf" in the common application-data folder; pFisier is then its full
    // path, and empty on every failure. Always ANAF's production tree; the standard follows
    // pTipDocXml exactly: "Invoice" FACT1, "CreditNote" FCN, anything else an empty segment. The
    // API variant sends the operator's token; the public one (path ending in /DA) sends none. An
    // index that is empty or could leave the folder is refused before anything is sent. Answers
    // of 500 and above raise net::HttpStatusError; another status than 200, or a 200 that is not
    // application/pdf, raises AnafError with the answer's body and writes nothing.
    void Transformare_xml_eFact_pdfApi(const std::string &pXml, const std::string &pIndexIncarcare,
                                       const std::string &pTipDocXml, std::string &pFisier);
    void Transformare_xml_eFact_pdf(const std::string &pXml, const std::string &pIndexIncarcare,
                                    const std::string &pTipDocXml, std::string &pFisier);

    // OAuth2 tokens (u_fProcAnaf_oauth.cpp). Client identifiers, secrets and tokens are opaque
    // text, stored and sent as they are.
    //
    // Returns when ANAF's test endpoint accepts the logged-in operator's stored token for the
    // service; any other status than 200 raises "(TestOAuthAnaf) Eroare verificare autorizare
    // AccessToken. StatusCode=<code>, content=<body>".
    void TestOAuthAnaf(const std::string &pServiciu);
    // The authorization-code flow without a browser: probes the callback receiver named by
    // oauth2_api_anaf_kesp.cbu, asks ANAF's authorization server for a code (the redirect lands
    // on the receiver, whose answer carries it; the server asks for the operator's qualified
    // certificate) and trades the code for the two tokens. Resets RESTClient1 and its request
    // and response to their defaults. An empty code ends with both tokens empty.
    void GenerareTokenAnaf(const std::string &pClientId, const std::string &pClientSecret, std::string &pAccessToken,
                           std::string &pRefreshToken);
    // GenerareTokenAnaf for the OAuth2 client of `pUser` and `pServiciu`; stores the tokens in
    // oauth2_client when both came back non-empty.
    void ReinnoireTokenAnaf(const std::string &pUser, const std::string &pServiciu, std::string &pAccessToken,
                            std::string &pRefreshToken);
    // Trades the stored refresh token of `pUser`'s client for `pServiciu` for new tokens and
    // stores them. Resets RESTClientAnaf and its request and response to their defaults. A status
    // other than 200 is only returned; the outputs are set once the answer is handled.
    void RefreshTokenAnaf(const std::string &pUser, const std::string &pServiciu, int &pStatusCode,
                          std::string &pStatusText, std::string &pContent);

    // e-Transport (u_fProcAnaf_etransport.cpp). With dmProcAnaf.glUseAnafAPI the requests go to the
    // authenticated API with the operator's token for "eTransp", otherwise to the public
    // e-Transport host without one. statusText and content are emptied first; all three outputs
    // are set as soon as an answer arrives, before it is read. Only a 200 is read: a JSON object,
    // else AnafError. The path segments taken from the inputs (cif, index, days) are
    // percent-encoded.
    //
    // The four uploads generate the declaration in the database, post it and append one row to
    // anaf_e_transp_actiuni (accepted or refused by its ExecutionStatus, exactly "0" accepting),
    // whatever `urlMod` is. `cand` is left to the table's default. A tip_doc longer than 7
    // characters, an nr_doc longer than 15 or vehicle-change observations longer than 200, which
    // the row could not hold, are refused with AnafError before anything is generated or sent.
    void Upload_eTranspApi(const std::string &urlMod, const std::string &cif, tarvokin::Date pDataDoc,
                           const std::string &pTipDoc, const std::string &pNrDoc, int pScv, const std::string &pUIT,
                           int &statusCode, std::string &statusText, std::string &content);
    // `pCand` is not used.
    void StergeNotif_eTranspApi(const std::string &urlMod, const std::string &cif, tarvokin::Date pDataDoc,
                                const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                                tarvokin::DateTime pCand, const std::string &pUIT, int &statusCode,
                                std::string &statusText, std::string &content);
    void Confirmare_eTranspApi(const std::string &urlMod, const std::string &cif, tarvokin::Date pDataDoc,
                               const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                               const std::string &pUIT, int &statusCode, std::string &statusText,
                               std::string &content);
    // `pDeclPostAvarie` goes only to the generator.
    void ModifVehicul_eTranspApi(const std::string &urlMod, const std::string &cif, tarvokin::Date pDataDoc,
                                 const std::string &pTipDoc, const std::string &pNrDoc, int pScv,
                                 const std::string &pUIT, tarvokin::DateTime pDataModificare,
                                 const std::string &pNrVehicul, const std::string &pNrRemorca1,
                                 const std::string &pNrRemorca2, const std::string &pObservatii,
                                 const std::string &pDeclPostAvarie, int &statusCode, std::string &statusText,
                                 std::string &content);
    // Writes ANAF's state, its errors (for "nok" only, else empty) and date into the action row
    // of the key and `pCand`; a row that does not match is no error.
    void GetStare_eTranspApi(const std::string &urlMod, const std::string &pIndexIncarcare, tarvokin::Date pDataDoc,
                             const std::string &pTipDoc, const std::string &pNrDoc, int pScv, tarvokin::DateTime pCand,
                             int &statusCode, std::string &statusText, std::string &content);
    // The messages of the last `nrZile` days for `cif`, returned and not read.
    void GetListaMesaje_eTranspApi(const std::string &urlMod, const std::string &nrZile, const std::string &cif,
                                   int &statusCode, std::string &statusText, std::string &content);
    // Fills `ds` (which must have a field "mesaje") with one row per element of the list's
    // "mesaje", each its compact JSON text, replacing what it held; an empty list leaves `ds` as
    // it was. Raises the first errorMessage of a non-empty "Errors", and AnafError for text that
    // is not a JSON object of that shape; `ds` is then unchanged.
    void ListaMesajeToDs_eTransp(const std::string &strListaMesaje, tarvokin::db::MemTable &ds);
    // Twelve characters yyyymmddhhnn as a date-time (seconds 0); characters after the twelfth are
    // ignored. Throws tarvokin::DateFormatError when a field is missing, not a number, or out of
    // range.
    static tarvokin::DateTime DateResposeToDate(const std::string &pDateRespose);

    // Taxpayer information (u_fProcAnaf_taxpayer.cpp). Posts [{"cui":<pCui>, "data":"yyyy-mm-dd"}] as
    // application/json to dmProcAnaf.glUrlAnafContribuabili and hands back the answer as it came,
    // whatever its status. A code longer than 10 characters is refused with "cod fiscal mai mare de
    // 10 cifre <pCui>", any other code that is not 1 to 10 digits with its own AnafError; nothing
    // is sent then. A failed exchange raises the HTTP client's exception.
    void GetInfAnaf(const std::string &pCui, tarvokin::Date pDataDoc, int &statusCode, std::string &statusText,
                    std::string &content);
    // Empties statusText and content and does nothing else; statusCode is left as it was.
    void GetInfDocAnaf(const std::string &pCui, tarvokin::Date pDataDoc, int &statusCode, std::string &statusText,
                       std::string &content);

    // Time services (u_fProcAnaf_time.cpp). The current date-time of Europe/Bucharest from the primary
    // (https) service: true and pDateTime set on a reading; false, pDateTime untouched, for an
    // answer other than 200 below 500, a body that is no JSON object, a missing or empty
    // "dateTime" or a text that is no ISO 8601 date-time. Failures of the exchange (no connection,
    // time-out, 500 and above) raise the REST client's exceptions. Uses RESTClient1/RESTRequest1.
    bool GetDateTime_Timeapi(tarvokin::DateTime &pDateTime);
    // The same from the secondary (http) service and its member "datetime"; a reading is shown
    // through the message shower before returning.
    bool GetDateTime_Worldtimeapi(tarvokin::DateTime &pDateTime);
    // How the client shows the operator a message and waits until it is closed. The program shows
    // a message box; until one is set, messages are dropped.
    using MessageShower = std::function<void(const std::string &text)>;
    void setMessageShower(MessageShower shower) { showMessage_ = std::move(shower); }

    // SPV messages (u_fProcAnaf_spv.cpp). One page of the e-Factura message list of the window
    // [startTime, endTime] (local date-times, sent as UTC seconds followed by "000"). Every status
    // below 500 is returned with its body; 500 and above raise before any output is filled.
    void GetListaMesajeCuPagApi(const std::string &urlMod, tarvokin::DateTime startTime, tarvokin::DateTime endTime,
                                const std::string &cif, const std::string &nrPag, int &statusCode,
                                std::string &statusText, std::string &content);
    // Downloads one message's ZIP archive; in "prod" stores it in anaf_e_fact_msg_toate
    // (dsAnafEfactMsgToate) and hands it to o_anaf_e_fact_msg_ins, whose failures are ignored. A
    // refused row append is cancelled and its message returned in errLaINS; the routine then does
    // not run. A stored row of the message that lacks its XML, signature or archive is completed
    // instead, filling only what it lacks, and then handed to the routine with errLaINS empty
    // (a failure of that completion raises). 403, 429, a JSON or other non-ZIP answer, an archive
    // of other than 2 entries or without its two entries raise; other statuses below 500 return
    // with nothing stored. The raw archive goes to numeFisier when that is not empty, in every
    // environment.
    void GetMesajToateApi(const std::string &urlMod, const std::string &idMesaj, const std::string &indexIncarcare,
                          const std::string &mesajCif, const std::string &mesajDetalii, const std::string &mesajTip,
                          const std::string &mesajDataCreare, const std::string &numeFisier, int &statusCode,
                          std::string &statusText, std::string &errLaINS);
    // A download that only runs o_anaf_e_fact_msg_ins (in "prod"); its failures reach the caller.
    void GetMesajApi(const std::string &urlMod, const std::string &idMesaj, const std::string &indexIncarcare,
                     const std::string &mesajDetalii, const std::string &mesajTip, const std::string &mesajData,
                     const std::string &numeFisier, int &statusCode, std::string &statusText);
    // A download of a supplier invoice: in "prod" and with daNuScrieInKESP, one row of
    // anaf_e_fact_furn_msg through dsAnafEFactFurnMsg, which stays open.
    void GetMesajFurnApi(const std::string &urlMod, const std::string &idMesaj, const std::string &indexIncarcare,
                         const std::string &mesajCif, const std::string &mesajDetalii, const std::string &mesajTip,
                         const std::string &mesajDataCreare, const std::string &numeFisier, bool daNuScrieInKESP,
                         int &statusCode, std::string &statusText, std::string &errLaINS);
    // Appends the messages of a list page to `ds` ("Furn": the received invoices, "Client": the
    // others, "Toate": all; any other filter none). A page's "eroare", or the first message of a
    // non-empty "Errors", is raised as it stands; a page that is not a JSON object with a "mesaje"
    // array of objects carrying the six text members raises AnafError, appending nothing.
    void ListaMesajeToDs(const std::string &strListaMesaje, const std::string &pClientFurn, tarvokin::db::MemTable &ds);

private:
    // What the three downloads share up to the archive in memory: the token, the request, the
    // status refusals and the content type. Nothing when the status is another one below 500.
    std::optional<std::string> DownloadMessage(const char *operation, const std::string &urlMod,
                                               const std::string &idMesaj, const std::string &numeFisier,
                                               int &statusCode, std::string &statusText);
    // The reading of a time service: `address` its whole address, `member` the date-time's name.
    std::optional<tarvokin::DateTime> ReadTimeService(const std::string &address, const char *member);

    // Opens dsAnaf_eFact on a document key (closing it first).
    void OpenUploadRecord(tarvokin::Date pDataDoc, const std::string &pTipDoc, const std::string &pNrDoc);
    // Steps shared by the two PDF conversions once the answer is in `answer`: judges it, writes
    // the file and returns its path. `operation` names the variant in the error texts.
    std::string KeepPdf(const char *operation, const tarvokin::net::RestResponse &answer,
                        const std::string &pIndexIncarcare);
    void ChooseClientCertificate(const tarvokin::net::CertificateList &candidates, int &index);
    // e-Transport: what tells the four uploads apart, and their shared frame.
    struct ETranspUpload;
    // Runs `generator` for the declaration, sends it and records the row. The generator gets the
    // document key here, except the vehicle change's, whose inputs its caller sets.
    void UploadETransp(const ETranspUpload &kind, tarvokin::db::StoredProc &generator, const std::string &urlMod,
                       const std::string &cif, tarvokin::Date pDataDoc, const std::string &pTipDoc,
                       const std::string &pNrDoc, int pScv, const std::string &pUIT, int &statusCode,
                       std::string &statusText, std::string &content);
    // Points RESTClientAnaf at the host that glUseAnafAPI picks and readies RESTRequestAnaf with
    // the method, resource and, for the API, the operator's token.
    void PrepareETranspRequest(tarvokin::net::RestMethod method, const std::string &resource);

    TdmCon &dmCon_;
    TdmProcAnaf *dmProcAnaf_ = nullptr;
    AnafSettings settings_;
    MessageShower showMessage_;
};

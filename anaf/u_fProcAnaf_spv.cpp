// The SPV messages of e-Factura: the paged message list, the three downloads and the list's rows
// in a memory table.
#include "anaf/u_fProcAnaf.h"

#include "anaf/anaf_error.h"
#include "anaf/spv_message_page.h"
#include "anaf/u_dmProcAnaf.h"
#include "common/unix_time.h"
#include "company/u_dmCon.h"
#include "platform/archive/zip_reader.h"
#include "platform/db/mem_table.h"
#include "platform/net/text_decoding.h"
#include "platform/os/files.h"

#include <QScopeGuard>

#include <algorithm>
#include <optional>

using namespace tarvokin;

namespace {

// A list bound: whole seconds since the epoch in UTC, then "000" (milliseconds, always a multiple
// of 1000).
std::string listBound(DateTime local)
{
    return std::to_string(unixSecondsOf(local)) + "000";
}

// Writes the archive whole: the path holds either its earlier content or the whole archive.
void writeArchive(const std::string &path, const std::string &bytes)
{
    try {
        os::writeWholeFile(path, bytes);
    } catch (const os::FileError &) {
        throw AnafError("Fisierul " + path + " nu poate fi scris");
    }
}

db::Bytes bytesOf(const std::string &raw)
{
    db::Bytes bytes(raw.size());
    std::transform(raw.begin(), raw.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

// An entry of the archive as UTF-8 text; a valid entry is not copied on the way.
std::string entryText(const archive::ZipReader &zip, const std::string &name)
{
    return net::asUtf8(zip.read(name));
}

void requireTwoEntries(const char *operation, const archive::ZipReader &zip)
{
    if (zip.entryCount() != 2)
        throw AnafError(std::string("Eroare in procedura ") + operation +
                        ", fisierul zip trebuie sa aiba 2 fisiere. Nr. Fisiere=" + std::to_string(zip.entryCount()));
}

// The columns a stored message takes from the list: the same in anaf_e_fact_msg_toate and
// anaf_e_fact_furn_msg.
void setListedColumns(db::Query &row, const std::string &idMesaj, const std::string &indexIncarcare,
                      const std::string &mesajCif, const std::string &mesajDetalii, const std::string &mesajTip,
                      const std::string &mesajDataCreare)
{
    row.setString("msg_data_creare", mesajDataCreare);
    row.setString("msg_id", idMesaj);
    row.setString("msg_cif", mesajCif);
    row.setString("msg_index_incarcare", indexIncarcare);
    row.setString("msg_detalii", mesajDetalii);
    row.setString("msg_tip", mesajTip);
}

// The eight inputs of o_anaf_e_fact_msg_ins, in its declared order.
// The large inputs are taken, not copied.
void setFilingInputs(db::StoredProc &filing, const std::string &idMesaj, const std::string &indexIncarcare,
                     std::string message, const std::string &mesajDetalii, const std::string &mesajTip,
                     std::string signature, const std::string &mesajData, db::Bytes archive)
{
    filing.param("pidmesaj").setString(idMesaj);
    filing.param("pindexincarcare").setString(indexIncarcare);
    filing.param("pmesaj").setString(std::move(message));
    filing.param("pmesajdetalii").setString(mesajDetalii);
    filing.param("pmesajtip").setString(mesajTip);
    filing.param("pmesajsemnatura").setString(std::move(signature));
    filing.param("pmesajdata").setString(mesajData);
    filing.param("pmesajzip").setBytes(std::move(archive));
}

// Lets go of the large inputs (the message, its signature, its archive) once a statement that
// took them has run.
void releaseFilingInputs(db::NamedStatement &statement)
{
    statement.param("pmesaj").setString({});
    statement.param("pmesajsemnatura").setString({});
    statement.param("pmesajzip").setBytes({});
}

// Fills, from this download, what the stored row of the message lacks when an earlier run left it
// without its XML, signature or archive. True when there was such a row. The large inputs are let
// go on every path.
bool completeStoredRow(db::SqlStatement &complete, const std::string &idMesaj, const std::string &indexIncarcare,
                       const std::string &mesajCif, const std::string &mesajDetalii, const std::string &mesajTip,
                       const std::string &mesajDataCreare, const std::string &message, const std::string &signature,
                       const db::Bytes &archive)
{
    complete.param("pidmesaj").setString(idMesaj);
    complete.param("pmesajdata").setString(mesajDataCreare);
    complete.param("pindexincarcare").setString(indexIncarcare);
    complete.param("pmesajcif").setString(mesajCif);
    complete.param("pmesajdetalii").setString(mesajDetalii);
    complete.param("pmesajtip").setString(mesajTip);
    complete.param("pmesaj").setString(message);
    complete.param("pmesajsemnatura").setString(signature);
    complete.param("pmesajzip").setBytes(archive);
    const auto released = qScopeGuard([&complete] { releaseFilingInputs(complete); });
    complete.execute();
    return complete.rowsAffected() > 0;
}

} // namespace

void TfProcAnaf::GetListaMesajeCuPagApi(const std::string &urlMod, DateTime startTime, DateTime endTime,
                                        const std::string &cif, const std::string &nrPag, int &statusCode,
                                        std::string &statusText, std::string &content)
{
    statusText.clear();
    content.clear();
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");

    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTRequestAnaf.setMethod(net::RestMethod::Get);
    RESTRequestAnaf.setAccept("application/json");
    RESTRequestAnaf.setResource("/" + urlMod + "/FCTEL/rest/listaMesajePaginatieFactura");
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addParameter("startTime", listBound(startTime));
    RESTRequestAnaf.addParameter("endTime", listBound(endTime));
    RESTRequestAnaf.addParameter("cif", cif);
    RESTRequestAnaf.addParameter("pagina", nrPag);
    RESTRequestAnaf.execute();

    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    content = RESTResponseAnaf.content();
}

std::optional<std::string> TfProcAnaf::DownloadMessage(const char *operation, const std::string &urlMod,
                                                       const std::string &idMesaj, const std::string &numeFisier,
                                                       int &statusCode, std::string &statusText)
{
    const std::string token = GetUserAccessToken(dmCon_.glUser, "eFact");
    if (idMesaj.empty())
        throw AnafError("Id mesaj este null (trebuie sa aveti mesaje in tabela \"Lista Mesaje\").");

    // No Accept of its own: the request keeps the one an earlier call left.
    RESTClientAnaf.setBaseUrl(settings_.address(AnafSettings::Host::Api));
    RESTRequestAnaf.setMethod(net::RestMethod::Get);
    RESTRequestAnaf.setResource("/" + urlMod + "/FCTEL/rest/descarcare");
    RESTRequestAnaf.clearParameters();
    RESTRequestAnaf.addParameter("Authorization", "Bearer " + token, net::RestParameter::Kind::Header);
    RESTRequestAnaf.addParameter("id", idMesaj);
    RESTRequestAnaf.execute();

    statusCode = RESTResponseAnaf.statusCode();
    statusText = RESTResponseAnaf.statusText();
    const std::string prefix = std::string("(") + operation + ")";
    if (statusCode == 403)
        throw AnafError(prefix + " Eroare : Apelul nu a fost autorizat de catre ANAF");
    if (statusCode == 429)
        throw AnafError(prefix + " Eroare : S-a depasit limita maxima de 100 de apeluri pe minut, stabilita de catre "
                                 "ANAF. Reluati descarcarea.");
    if (statusCode != 200)
        return std::nullopt;

    const std::string &type = RESTResponseAnaf.contentType();
    if (type == "application/json")
        throw AnafError(prefix + " Content = " + RESTResponseAnaf.content());
    if (type != "application/zip")
        throw AnafError(prefix + " ContentType necunoscut. ContentType= " + type);
    std::string archive = RESTResponseAnaf.rawBytes();
    if (!numeFisier.empty())
        writeArchive(numeFisier, archive);
    return archive;
}

void TfProcAnaf::GetMesajToateApi(const std::string &urlMod, const std::string &idMesaj,
                                  const std::string &indexIncarcare, const std::string &mesajCif,
                                  const std::string &mesajDetalii, const std::string &mesajTip,
                                  const std::string &mesajDataCreare, const std::string &numeFisier, int &statusCode,
                                  std::string &statusText, std::string &errLaINS)
{
    statusText.clear();
    errLaINS.clear();
    const auto archive = DownloadMessage("GetMesajToateApi", urlMod, idMesaj, numeFisier, statusCode, statusText);
    if (!archive || urlMod != "prod")
        return;

    // Each entry is held at most twice at any time: once in the row (then in the routine's
    // input), and once more while a statement carries it to the server.
    const archive::ZipReader zip(*archive);
    requireTwoEntries("GetMesajToateApi", zip);
    std::string message = entryText(zip, indexIncarcare + ".xml");
    std::string signature = entryText(zip, "semnatura_" + indexIncarcare + ".xml");

    TdmProcAnaf &dm = dataModule();
    db::Query &row = dm.dsAnafEfactMsgToate;
    row.close();
    row.open();
    row.append();
    setListedColumns(row, idMesaj, indexIncarcare, mesajCif, mesajDetalii, mesajTip, mesajDataCreare);
    row.setString("msg_factura_xml", std::move(message));
    row.setString("msg_semnatura_xml", std::move(signature));
    row.setBytes("msg_zip", bytesOf(*archive));
    std::optional<std::string> refusal;
    try {
        row.post();
    } catch (const std::exception &failure) {
        row.cancel();
        refusal = failure.what();
    }

    db::StoredProc &filing = dm.o_anaf_e_fact_msg_ins;
    if (!refusal) {
        // The routine takes the texts and the archive the row stored, once the row lets them go.
        setFilingInputs(filing, idMesaj, indexIncarcare, row.asString("msg_factura_xml"), mesajDetalii, mesajTip,
                        row.asString("msg_semnatura_xml"), mesajDataCreare, row.asBytes("msg_zip"));
        row.close();
    } else {
        // A row refused because an earlier run left it without its XML, signature or archive is
        // completed by this download and filed; any other refusal is returned.
        message = entryText(zip, indexIncarcare + ".xml");
        signature = entryText(zip, "semnatura_" + indexIncarcare + ".xml");
        db::Bytes bytes = bytesOf(*archive);
        if (!completeStoredRow(dm.completeMsgToate, idMesaj, indexIncarcare, mesajCif, mesajDetalii, mesajTip,
                               mesajDataCreare, message, signature, bytes)) {
            errLaINS = *refusal;
            return;
        }
        setFilingInputs(filing, idMesaj, indexIncarcare, std::move(message), mesajDetalii, mesajTip,
                        std::move(signature), mesajDataCreare, std::move(bytes));
    }
    try {
        filing.execute();
    } catch (const std::exception &) {
        // The message is stored; the filing statements of the SPV download file it later.
    }
    releaseFilingInputs(filing);
}

void TfProcAnaf::GetMesajApi(const std::string &urlMod, const std::string &idMesaj, const std::string &indexIncarcare,
                             const std::string &mesajDetalii, const std::string &mesajTip, const std::string &mesajData,
                             const std::string &numeFisier, int &statusCode, std::string &statusText)
{
    statusText.clear();
    const auto archive = DownloadMessage("GetMesajApi", urlMod, idMesaj, numeFisier, statusCode, statusText);
    if (!archive || urlMod != "prod")
        return;

    const archive::ZipReader zip(*archive);
    std::string message = entryText(zip, indexIncarcare + ".xml");
    std::string signature = entryText(zip, "semnatura_" + indexIncarcare + ".xml");

    db::StoredProc &filing = dataModule().o_anaf_e_fact_msg_ins;
    setFilingInputs(filing, idMesaj, indexIncarcare, std::move(message), mesajDetalii, mesajTip,
                    std::move(signature), mesajData, bytesOf(*archive));
    try {
        filing.execute();
    } catch (...) {
        releaseFilingInputs(filing);
        throw;
    }
    releaseFilingInputs(filing);
}

void TfProcAnaf::GetMesajFurnApi(const std::string &urlMod, const std::string &idMesaj,
                                 const std::string &indexIncarcare, const std::string &mesajCif,
                                 const std::string &mesajDetalii, const std::string &mesajTip,
                                 const std::string &mesajDataCreare, const std::string &numeFisier,
                                 bool daNuScrieInKESP, int &statusCode, std::string &statusText,
                                 std::string &errLaINS)
{
    statusText.clear();
    errLaINS.clear();
    const auto archive = DownloadMessage("GetMesajFurnApi", urlMod, idMesaj, numeFisier, statusCode, statusText);
    if (!archive || urlMod != "prod")
        return;

    const archive::ZipReader zip(*archive);
    requireTwoEntries("GetMesajFurnApi", zip);
    std::string message = entryText(zip, indexIncarcare + ".xml");
    if (!daNuScrieInKESP)
        return;

    db::Query &row = dataModule().dsAnafEFactFurnMsg;
    if (!row.isOpen())
        row.open();
    row.append();
    setListedColumns(row, idMesaj, indexIncarcare, mesajCif, mesajDetalii, mesajTip, mesajDataCreare);
    row.setString("msg_xml", std::move(message));
    row.setBytes("msg_zip", bytesOf(*archive));
    try {
        row.post();
    } catch (const std::exception &failure) {
        row.cancel();
        errLaINS = failure.what();
    }
}

void TfProcAnaf::ListaMesajeToDs(const std::string &strListaMesaje, const std::string &pClientFurn, db::MemTable &ds)
{
    // Every message is checked before the first row goes in, so a page that falls short appends
    // nothing.
    const std::vector<spv_message_page::Row> taken = spv_message_page::readPage(strListaMesaje, pClientFurn);
    if (!ds.isOpen())
        ds.open();
    for (const auto &values : taken) {
        ds.append();
        try {
            for (std::size_t f = 0; f < values.size(); ++f)
                ds.setString(spv_message_page::members[f], values[f]);
        } catch (...) {
            ds.cancel();
            throw;
        }
        ds.post();
    }
}

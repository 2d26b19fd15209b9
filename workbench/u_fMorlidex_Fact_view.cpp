// The workbench's viewers: a document's XML and PDF, and a stored SPV message's XML and PDF. They
// write the files and hand them to the desktop; they write nothing to the database or the log and
// catch nothing, so every refusal and failure reaches the default error display.
#include "workbench/u_fMorlidex_Fact.h"

#include "anaf/u_dmProcAnaf.h"
#include "anaf/u_fProcAnaf.h"
#include "platform/os/files.h"
#include "platform/os/folders.h"
#include "platform/ui/desktop_opener.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

using namespace tarvokin;

namespace {

// What the ANAF conversion is told about the XML it renders: always an invoice (FACT1).
const char *const kInvoiceType = "Invoice";

// "Morlidex_yyyy.mm.dd_<number>.xml", the full stops whatever the locale, the number without
// its blanks (U+0020; other white space stays).
std::string proposedXmlName(Date dataDoc, std::string nrDoc)
{
    std::erase(nrDoc, ' ');
    char date[16];
    std::snprintf(date, sizeof date, "%04d.%02u.%02u", static_cast<int>(dataDoc.year()),
                  static_cast<unsigned>(dataDoc.month()), static_cast<unsigned>(dataDoc.day()));
    return "Morlidex_" + std::string(date) + "_" + nrDoc + ".xml";
}

// Has ANAF render `xml` through the conversion the API flag chooses; the PDF's full path.
QString renderedPdf(TfProcAnaf &anaf, const TdmProcAnaf &dm, const std::string &xml, const std::string &index)
{
    std::string pFisier;
    if (dm.glUseAnafAPI)
        anaf.Transformare_xml_eFact_pdfApi(xml, index, kInvoiceType, pFisier);
    else
        anaf.Transformare_xml_eFact_pdf(xml, index, kInvoiceType, pFisier);
    return QString::fromStdString(pFisier);
}

QString qtPath(const std::filesystem::path &path)
{
    return QString::fromStdString(path.string());
}

// Hands the written file to the desktop; says so, naming it, when no program takes it.
void openWithDesktop(const QString &path)
{
    if (!ui::DesktopOpener::open(path))
        throw std::runtime_error("Fisierul \"" + path.toStdString() +
                                 "\" a fost scris, dar nu exista un program care sa-l deschida.");
}

} // namespace

void TfMorlidex_Fact::ButtonGenXmlClick()
{
    requireDocuments();
    const Date dataDoc = dsDoc.asDate("data_doc");
    const std::string tipDoc = dsDoc.asString("tip_doc");
    const std::string nrDoc = dsDoc.asString("nr_doc");

    OpenDialog1.setFileName(QString::fromStdString(os::safeFileName(proposedXmlName(dataDoc, nrDoc))));
    if (!OpenDialog1.execute())
        return;
    const std::string xml = procAnaf().GenerateInvoiceXml(dataDoc, tipDoc, nrDoc, kSelfBilled);
    const QString path = OpenDialog1.fileName();
    os::writeWholeFile(path.toStdString(), xml);
    openWithDesktop(path);
}

void TfMorlidex_Fact::ButtonVeziPdfClick()
{
    requireDocuments();
    const std::string nrDoc = dsDoc.asString("nr_doc");
    const std::string xml =
        procAnaf().GenerateInvoiceXml(dsDoc.asDate("data_doc"), dsDoc.asString("tip_doc"), nrDoc, kSelfBilled);
    openWithDesktop(renderedPdf(procAnaf(), dmProcAnaf(), xml, nrDoc));
}

void TfMorlidex_Fact::cxGrid3DBTableView1BtnXmlPdfPropertiesButtonClick(int AButtonIndex)
{
    if (dsAnafEFactMsg.recordCount() == 0)
        throw std::runtime_error("Nu aveti inregistrari.");
    const std::string index = dsAnafEFactMsg.asString("index_incarcare");
    const std::string mesaj = dsAnafEFactMsg.asString("mesaj");

    if (AButtonIndex == 0) {
        const std::filesystem::path folder = os::roamingAppDataFolder(procAnaf().settings().folders);
        if (folder.empty())
            throw std::runtime_error("Folderul de date al utilizatorului nu se poate stabili (HOME nu este setat).");
        os::ensureFolder(folder);
        const std::filesystem::path file = folder / os::safeFileName(index + ".xml");
        os::writeWholeFile(file, "\xEF\xBB\xBF" + mesaj + "\r\n");
        openWithDesktop(qtPath(file));
    } else if (AButtonIndex == 1) {
        if (dsAnafEFactMsg.asString("mesaj_tip") != "FACTURA PRIMITA")
            throw std::runtime_error(
                "Puteti sa vizualizati in format PDF doar pentru mesajele de tip \"FACTURA PRIMITA\".");
        openWithDesktop(renderedPdf(procAnaf(), dmProcAnaf(), mesaj, index));
    }
}

#include "sandbox/invoice_pdf.h"

#include <mutex>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "sandbox/sandbox_error.h"

namespace tarvokin::sandbox {

namespace {

std::mutex renderMutex;

QString q(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Lays text out top-down in device units (the writer's resolution is 300 dpi).
class Page {
public:
    Page(QPainter &painter, int width) : painter_(painter), width_(width) {}

    void text(const QString &line, int pointSize = 9, bool bold = false, int indent = 0)
    {
        QFont font("Helvetica", pointSize);
        font.setBold(bold);
        painter_.setFont(font);
        int height = painter_.fontMetrics().height();
        painter_.drawText(QRect(indent, y_, width_ - indent, height), Qt::AlignLeft, line);
        y_ += height;
    }
    void columns(const QStringList &cells, const QList<int> &widths, bool bold = false)
    {
        QFont font("Helvetica", 8);
        font.setBold(bold);
        painter_.setFont(font);
        int height = painter_.fontMetrics().height();
        int x = 0;
        for (qsizetype i = 0; i < cells.size() && i < widths.size(); ++i) {
            int cellWidth = width_ * widths[i] / 100;
            painter_.drawText(QRect(x, y_, cellWidth - 20, height),
                              i == 0 || i == 1 ? Qt::AlignLeft : Qt::AlignRight, cells[i]);
            x += cellWidth;
        }
        y_ += height;
    }
    void rule()
    {
        y_ += 15;
        painter_.drawLine(0, y_, width_, y_);
        y_ += 25;
    }
    void gap(int units = 40) { y_ += units; }

private:
    QPainter &painter_;
    int width_;
    int y_ = 0;
};

// The address's parts that are given, joined by commas: a foreign party often has no county.
QString addressLine(const UblInvoice::Party &party)
{
    QStringList parts;
    for (const std::string *part : {&party.street, &party.city, &party.county, &party.country})
        if (!part->empty())
            parts << q(*part);
    return parts.join(", ");
}

void party(Page &page, const char *title, const UblInvoice::Party &party)
{
    page.text(title, 9, true);
    page.text(q(party.displayName()), 9, false, 40);
    QString ids = QString("CIF: %1").arg(q(party.vatId.empty() ? party.legalId : party.vatId));
    if (!party.legalId.empty() && party.legalId != party.vatId)
        ids += QString("   Reg. com.: %1").arg(q(party.legalId));
    page.text(ids, 9, false, 40);
    page.text(addressLine(party), 9, false, 40);
}

} // namespace

std::string InvoicePdf::render(const UblInvoice &invoice)
{
    std::lock_guard lock(renderMutex);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw SandboxError("PDF rendering needs a QGuiApplication");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(300);
        writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        writer.setTitle(q("Factura " + invoice.id));
        writer.setCreator("Tarvokin sandbox");

        QPainter painter(&writer);
        Page page(painter, writer.width());
        const char *kind = invoice.isCreditNote() ? "NOTA DE CREDITARE" : "FACTURA";
        page.text(QString("%1 nr. %2").arg(kind, q(invoice.id)), 16, true);
        page.text(q("Data emiterii: " + invoice.issueDate +
                    (invoice.dueDate.empty() ? "" : "   Data scadentei: " + invoice.dueDate) +
                    "   Tip: " + invoice.typeCode + "   Moneda: " + invoice.currency));
        page.rule();
        party(page, "Furnizor", invoice.seller);
        page.gap();
        party(page, "Cumparator", invoice.buyer);
        page.rule();

        const QList<int> lineWidths = {6, 44, 12, 12, 12, 14};
        page.columns({"Nr.", "Denumire", "Cantitate", "Pret", "Cota TVA", "Valoare"}, lineWidths,
                     true);
        for (const auto &line : invoice.lines)
            page.columns({q(line.id), q(line.itemName), q(line.quantity + " " + line.unitCode),
                          q(line.price), q(line.vatCategory + " " + line.vatPercent + "%"),
                          q(line.amount)},
                         lineWidths);
        page.rule();

        page.text("Defalcare TVA", 9, true);
        const QList<int> vatWidths = {20, 20, 30, 30};
        page.columns({"Categorie", "Cota", "Baza impozabila", "TVA"}, vatWidths, true);
        for (const auto &subtotal : invoice.taxSubtotals)
            page.columns({q(subtotal.category), q(subtotal.percent + "%"),
                          q(subtotal.taxableAmount), q(subtotal.taxAmount)},
                         vatWidths);
        page.rule();

        const QList<int> totalWidths = {70, 30};
        page.columns({"Total valoare neta linii", q(invoice.lineExtensionAmount)}, totalWidths);
        page.columns({"Total fara TVA", q(invoice.taxExclusiveAmount)}, totalWidths);
        page.columns({"Total TVA", q(invoice.taxTotal)}, totalWidths);
        page.columns({"Total cu TVA", q(invoice.taxInclusiveAmount)}, totalWidths);
        page.columns({"Total de plata " + q(invoice.currency), q(invoice.payableAmount)},
                     totalWidths, true);
        for (const auto &note : invoice.notes) {
            page.gap();
            page.text(q("Observatii: " + note), 8);
        }
    }
    buffer.close();
    const QByteArray &bytes = buffer.data();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace tarvokin::sandbox

#pragma once

#include <string>

#include "sandbox/ubl_invoice.h"

namespace tarvokin::sandbox {

// Renders an invoice as an A4 PDF with QPdfWriter: title, parties, lines, VAT breakdown, totals.
// Needs a QGuiApplication (the offscreen platform will do); calls are serialised, since the
// listeners call from their own threads.
class InvoicePdf {
public:
    // Throws SandboxError when no QGuiApplication exists.
    static std::string render(const UblInvoice &invoice);
};

} // namespace tarvokin::sandbox

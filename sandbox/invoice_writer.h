#pragma once

#include <string>
#include <vector>

namespace tarvokin::sandbox {

// Writes CIUS-RO UBL invoices with totals and VAT breakdown that add up; the sandbox's received
// invoices are made with it.
class InvoiceWriter {
public:
    struct Party {
        std::string name;
        std::string cif; // digits
        bool vatPayer = true;
        std::string registration; // trade register number
        std::string street;
        std::string city;
        std::string county; // "RO-CJ"
    };
    struct Line {
        std::string name;
        double quantity = 1;
        std::string unitCode = "H87";
        double price = 0;
        double vatPercent = 19;
    };
    struct Document {
        std::string number;
        std::string issueDate; // YYYY-MM-DD
        std::string dueDate;
        std::string typeCode = "380";
        std::string currency = "RON";
        std::string note;
        Party seller;
        Party buyer;
        std::vector<Line> lines;
    };

    static std::string write(const Document &document);
};

} // namespace tarvokin::sandbox

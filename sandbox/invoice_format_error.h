#pragma once

#include <stdexcept>

namespace tarvokin::sandbox {

// A body that is not well-formed XML; the message is the parser's description.
class InvoiceFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvokin::sandbox

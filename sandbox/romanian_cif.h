#pragma once

#include <string>
#include <string_view>

namespace tarvokin::sandbox {

// Romanian fiscal codes (CUI/CIF): 2 to 10 digits, the last a check digit over the others with
// the key 753217532.
class RomanianCif {
public:
    static bool valid(std::string_view digits);
    // `base` followed by its check digit.
    static std::string complete(std::string_view base);
    // The digits of a VAT identifier such as "RO12345674"; empty when there are none.
    static std::string digitsOf(std::string_view identifier);
};

} // namespace tarvokin::sandbox

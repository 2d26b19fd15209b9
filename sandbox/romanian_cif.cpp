#include "sandbox/romanian_cif.h"

#include <cctype>

namespace tarvokin::sandbox {

namespace {

int checkDigit(std::string_view base)
{
    static const char key[] = "753217532";
    int sum = 0;
    // The key is aligned to the right of the base.
    for (std::size_t i = 0; i < base.size(); ++i)
        sum += (base[base.size() - 1 - i] - '0') * (key[8 - i] - '0');
    int digit = sum * 10 % 11;
    return digit == 10 ? 0 : digit;
}

} // namespace

bool RomanianCif::valid(std::string_view digits)
{
    if (digits.size() < 2 || digits.size() > 10)
        return false;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return checkDigit(digits.substr(0, digits.size() - 1)) == digits.back() - '0';
}

std::string RomanianCif::complete(std::string_view base)
{
    return std::string(base) + static_cast<char>('0' + checkDigit(base));
}

std::string RomanianCif::digitsOf(std::string_view identifier)
{
    std::string digits;
    for (char c : identifier)
        if (std::isdigit(static_cast<unsigned char>(c)))
            digits += c;
    return digits;
}

} // namespace tarvokin::sandbox

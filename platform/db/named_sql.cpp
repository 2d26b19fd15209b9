#include "platform/db/named_sql.h"

namespace tarvokin::db {
namespace {

bool isLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Characters that continue an identifier; PostgreSQL allows `$` after the first character.
bool continuesIdentifier(unsigned char c)
{
    return isLetter(c) || isDigit(c) || c == '$';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

NamedSql::NamedSql(std::string_view sql) : original_(sql)
{
    const size_t n = sql.size();
    std::string& out = text_;
    out.reserve(n + 8);
    auto at = [&](size_t i) -> unsigned char { return i < n ? static_cast<unsigned char>(sql[i]) : 0; };

    size_t i = 0;
    while (i < n) {
        const unsigned char c = at(i);
        if (c == '\'') {
            // E'..' (also e'..') honours backslash escapes; a plain literal only doubles quotes.
            const bool backslashes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e') &&
                                     (i < 2 || !continuesIdentifier(at(i - 2)));
            size_t j = i + 1;
            while (j < n) {
                if (backslashes && sql[j] == '\\' && j + 1 < n) {
                    j += 2;
                } else if (sql[j] == '\'') {
                    if (at(j + 1) == '\'') { j += 2; continue; }
                    ++j;
                    break;
                } else {
                    ++j;
                }
            }
            if (j > n) j = n;
            out.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '"') {
            size_t j = i + 1;
            while (j < n) {
                if (sql[j] == '"') {
                    if (at(j + 1) == '"') { j += 2; continue; }
                    ++j;
                    break;
                }
                ++j;
            }
            if (j > n) j = n;
            out.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '-' && at(i + 1) == '-') {
            size_t j = sql.find('\n', i);
            j = j == std::string_view::npos ? n : j;
            out.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '/' && at(i + 1) == '*') {
            size_t j = i + 2;
            int depth = 1;
            while (j < n && depth > 0) {
                if (sql[j] == '/' && at(j + 1) == '*') { ++depth; j += 2; }
                else if (sql[j] == '*' && at(j + 1) == '/') { --depth; j += 2; }
                else ++j;
            }
            if (j > n) j = n;
            out.append(sql.substr(i, j - i));
            i = j;
        } else if (c == '$' && !(i > 0 && continuesIdentifier(at(i - 1)))) {
            // $tag$ ... $tag$, where the tag is empty or an identifier without `$`; `$1` is not one.
            size_t j = i + 1;
            if (isLetter(at(j)))
                while (j < n && (isLetter(at(j)) || isDigit(at(j)))) ++j;
            if (at(j) != '$') {
                out.push_back('$');
                ++i;
                continue;
            }
            const std::string_view tag = sql.substr(i, j - i + 1);
            size_t close = sql.find(tag, j + 1);
            size_t end = close == std::string_view::npos ? n : close + tag.size();
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == ':' && at(i + 1) == ':') {
            out.append("::");
            i += 2;
        } else if (c == ':' && isLetter(at(i + 1))) {
            size_t j = i + 1;
            while (j < n && (isLetter(at(j)) || isDigit(at(j)))) ++j;
            const std::string_view name = sql.substr(i + 1, j - i - 1);
            size_t index = 0;
            while (index < names_.size() && !sameName(names_[index], name)) ++index;
            if (index == names_.size())
                names_.emplace_back(name);
            out.push_back('$');
            out.append(std::to_string(index + 1));
            i = j;
        } else {
            out.push_back(static_cast<char>(c));
            ++i;
        }
    }
}

} // namespace tarvokin::db

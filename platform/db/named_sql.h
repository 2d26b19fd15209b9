#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvokin::db {

// SQL text with `:name` parameters, rewritten into libpq's `$1`, `$2`... form.
//
// A parameter is a colon followed by a letter or underscore and then letters, digits and
// underscores. Nothing inside string literals ('..', E'..' with backslash escapes), quoted
// identifiers, comments (-- and nested /* */) or dollar-quoted bodies is a parameter, nor is the
// `::` of a cast: ":pX::date" is the parameter pX followed by a cast. Names compare ignoring ASCII
// case; every use of one name becomes the same `$n`.
class NamedSql {
public:
    NamedSql() = default;
    explicit NamedSql(std::string_view sql);

    const std::string& original() const { return original_; }
    // The text to send to the server.
    const std::string& text() const { return text_; }
    // Parameter names in order of first use, spelled as first written: names()[0] is `$1`.
    const std::vector<std::string>& names() const { return names_; }

private:
    std::string original_;
    std::string text_;
    std::vector<std::string> names_;
};

// ASCII case-insensitive equality, the rule for parameter and field names.
bool sameName(std::string_view a, std::string_view b);

} // namespace tarvokin::db

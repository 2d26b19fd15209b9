#pragma once

#include <string>

namespace tarvokin::net {

// One parameter of a REST request. A query-or-form parameter goes into the address's query, or
// into a form body for a POST, PUT or PATCH without a body of its own; its name and value are
// percent-encoded there. A header is sent as "name: value", the value as given.
struct RestParameter {
    enum class Kind { QueryOrForm, Header };

    std::string name;
    std::string value;
    Kind kind = Kind::QueryOrForm;
};

} // namespace tarvokin::net

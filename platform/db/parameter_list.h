#pragma once

#include "platform/db/bound_values.h"
#include "platform/db/parameter.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvokin::db {

// The parameters of one statement, in the order of their `$n`.
class ParameterList {
public:
    // Takes the names of a new statement text; parameters whose name stays keep their value.
    void reset(const std::vector<std::string>& names);

    size_t size() const { return items_.size(); }
    Parameter& operator[](size_t i) { return items_[i]; }
    const Parameter& operator[](size_t i) const { return items_[i]; }
    // By name, ignoring ASCII case; nullptr when there is none.
    Parameter* find(std::string_view name);
    // As find, but throws DatabaseError `owner: no parameter "name"`.
    Parameter& get(std::string_view name, std::string_view owner);

    // The values in `$n` order.
    BoundValues bind() const;

private:
    std::vector<Parameter> items_;
};

} // namespace tarvokin::db

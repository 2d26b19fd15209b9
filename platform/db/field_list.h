#pragma once
// Declared fields written the way the data modules list them, so that a long list stays readable:
//   "emitent, emitent_corect: text(100); este_emitent: Boolean; data_ins: date; cod_cci_num: long text, read-only"
// Entries are separated by ";"; each names one or more fields, then ":" and the kind: text(n),
// long text, Boolean, integer, float, date, date-time or bytes, optionally followed by ", required"
// and/or ", read-only".

#include "platform/db/field_def.h"

#include <string_view>
#include <vector>

namespace tarvokin::db {

// Throws std::invalid_argument naming the entry that is not of that form.
std::vector<FieldDef> parseFieldList(std::string_view list);

} // namespace tarvokin::db

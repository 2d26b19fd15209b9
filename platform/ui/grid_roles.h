#pragma once
// Item roles that the grid's models add to Qt's.

#include <Qt>

namespace tarvokin::ui {

enum GridRole {
    // The value as a typed QVariant (QDate, QDateTime, double, int, bool, QString), invalid for
    // null: what sorting and grouping compare.
    ValueRole = Qt::UserRole + 1,
    // The text the filter row matches: the displayed text, "True"/"False" for Boolean values.
    FilterTextRole,
    // true on every cell of a group row.
    GroupRowRole,
    // The query row a data row shows; -1 on group rows.
    QueryRowRole,
};

} // namespace tarvokin::ui

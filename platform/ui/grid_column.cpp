#include "platform/ui/grid_column.h"

namespace tarvokin::ui {

GridColumn::GridColumn(const QString &name, const QString &field, int index, QObject *parent)
    : QObject(parent), field_(field), index_(index)
{
    setObjectName(name);
}

void GridColumn::setCaption(const QString &caption)
{
    caption_ = caption;
    emit changed();
}

void GridColumn::setWidth(int width)
{
    width_ = width;
    emit changed();
}

void GridColumn::setMinWidth(int width)
{
    minWidth_ = width;
    emit changed();
}

void GridColumn::setButtons(std::vector<GridButton> buttons)
{
    buttons_ = std::move(buttons);
    filterable_ = sortable_ = groupable_ = buttons_.empty();
    emit changed();
}

} // namespace tarvokin::ui

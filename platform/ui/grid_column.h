#pragma once
// One column of a grid table view: the field it shows (none for an unbound column), its caption
// and width, what the operator may do with it, and the buttons drawn in its cells.

#include <QObject>
#include <QString>

#include <vector>

namespace tarvokin::ui {

struct GridButton {
    QString caption;
    QString hint;           // the tooltip over the button; none when empty
    bool isDefault = false; // drawn as the default button of the column's editor
};

class GridColumn : public QObject {
    Q_OBJECT
public:
    // `index` is the column's place in the view's models; the view numbers its columns.
    GridColumn(const QString &name, const QString &field, int index, QObject *parent);

    QString name() const { return objectName(); }
    const QString &field() const { return field_; }
    bool isBound() const { return !field_.isEmpty(); }
    int index() const { return index_; }

    // The header text: the column's own caption, else its field name.
    QString caption() const { return caption_.isEmpty() ? field_ : caption_; }
    void setCaption(const QString &caption);

    // Pixels; 0 leaves the view's default width.
    int width() const { return width_; }
    void setWidth(int width);
    int minWidth() const { return minWidth_; }
    void setMinWidth(int width);

    bool isFilterable() const { return filterable_; }
    void setFilterable(bool on) { filterable_ = on; emit changed(); }
    bool isSortable() const { return sortable_; }
    void setSortable(bool on) { sortable_ = on; }
    bool isGroupable() const { return groupable_; }
    void setGroupable(bool on) { groupable_ = on; }

    // Buttons shown in every row at all times, indexed from 0 in this order. Giving a column
    // buttons makes it neither filterable, sortable nor groupable; set those again after if needed.
    const std::vector<GridButton> &buttons() const { return buttons_; }
    void setButtons(std::vector<GridButton> buttons);
    bool hasButtons() const { return !buttons_.empty(); }
    // Buttons stand at the cell's left edge when true, at its right edge otherwise.
    bool buttonsAlignedLeft() const { return buttonsLeft_; }
    void setButtonsAlignedLeft(bool on) { buttonsLeft_ = on; emit changed(); }

signals:
    // A button of row's cell was pressed: the row is already the query's current row.
    void buttonClick(int buttonIndex);
    void changed();

private:
    QString field_;
    QString caption_;
    int index_;
    int width_ = 0;
    int minWidth_ = 0;
    bool filterable_ = true;
    bool sortable_ = true;
    bool groupable_ = true;
    bool buttonsLeft_ = false;
    std::vector<GridButton> buttons_;
};

} // namespace tarvokin::ui

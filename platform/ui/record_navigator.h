#pragma once
// The record navigator under a grid table view: buttons that move the focus to the first row, a
// page up, the prior row, the next row, a page down and the last row, and an information panel
// "Record N of M" (N the focused record's place among the records shown, M their number).

#include <QWidget>

class QLabel;
class QToolButton;

namespace tarvokin::ui {

class GridTableView;

class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, PriorPage, Prior, Next, NextPage, Last, ButtonCount };

    explicit RecordNavigator(GridTableView *grid);

    QToolButton *button(Button which) const { return buttons_[which]; }
    QString infoText() const;

public slots:
    void updateInfo();

private:
    GridTableView *grid_;
    QToolButton *buttons_[ButtonCount];
    QLabel *info_;
};

} // namespace tarvokin::ui

#pragma once
// A record navigator over a data source: a row of buttons that move through its query's rows and
// edit them. Buttons are enabled only where their action applies (Post and Cancel while a row is
// in editing, the moves and Delete while the query has rows and none is in editing, and so on).
// Delete asks "Delete record?" through the Prompter first and deletes only on Yes. Failures of an
// action are shown on the error display; the query stays as the failure left it.

#include <QWidget>

#include <initializer_list>

class QToolButton;

namespace tarvokin::ui {

class DataSource;

class DbNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Append, Delete, Edit, Post, Cancel, Refresh, ButtonCount };

    explicit DbNavigator(QWidget *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const;

    // Shows exactly these buttons, in the fixed order of Button; every one is shown at first.
    void setVisibleButtons(std::initializer_list<Button> buttons);
    QToolButton *button(Button which) const { return buttons_[which]; }

    // What a click on the button does; throws what the action throws.
    void press(Button which);

private:
    void updateButtons();

    DataSource *source_ = nullptr;
    QToolButton *buttons_[ButtonCount];
};

} // namespace tarvokin::ui

#pragma once
// The main form: a login panel until a login succeeds, then a menu panel that shows who is logged
// in where and opens the supplier-invoice workbench. Closing it ends the program.

#include <QWidget>

#include <memory>

namespace Ui {
class TfMenuMorlidex;
}
class QFrame;
class QLabel;
class QPushButton;

class TfMenuMorlidex : public QWidget {
    Q_OBJECT
public:
    explicit TfMenuMorlidex(QWidget *parent = nullptr);
    ~TfMenuMorlidex() override;

    QFrame *PanelLogin;
    QFrame *PanelMenu;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *LabelDataBase;
    QLabel *LabelCui;
    QLabel *LabelUser;
    QFrame *Shape1;
    QPushButton *ButtonLogin;
    QPushButton *ButtonFactFurn;

    void FormCreate();
    // Shows the login dialog; after a login completes, the menu panel with the login's labels.
    void ButtonLoginClick();
    void ButtonFactFurnClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::TfMenuMorlidex> ui_;
};

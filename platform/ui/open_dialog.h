#pragma once
// The platform's file-open dialog as a component of a form: the handler sets a file name, shows
// the dialog and reads the chosen file's path. The program keeps the default presenter, a modal
// QFileDialog with no filter, title or initial folder, in which the operator may also type the
// name of a file that does not exist yet. A test installs its own presenter, which gets the file
// name set before the showing and decides what is chosen.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tarvokin::ui {

class OpenDialog {
public:
    // The chosen file's path, or nothing when the operator cancels.
    using Presenter = std::function<std::optional<QString>(QWidget *owner, const QString &fileName)>;

    // The dialog is shown over `owner` (none: the active window).
    explicit OpenDialog(QWidget *owner = nullptr) : owner_(owner) {}

    const QString &fileName() const { return fileName_; }
    void setFileName(const QString &name) { fileName_ = name; }

    // Shows the dialog modally with the file name proposed. True when a file was chosen:
    // fileName() is then its full path; on cancel the file name stays as it was.
    bool execute();

    // Restores the default (the QFileDialog) when given an empty function.
    static void setPresenter(Presenter presenter);

private:
    QWidget *owner_;
    QString fileName_;
};

} // namespace tarvokin::ui

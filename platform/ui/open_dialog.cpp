#include "platform/ui/open_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace tarvokin::ui {
namespace {

OpenDialog::Presenter &presenter()
{
    static OpenDialog::Presenter current;
    return current;
}

std::optional<QString> showFileDialog(QWidget *owner, const QString &fileName)
{
    QFileDialog dialog(owner ? owner : QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace

bool OpenDialog::execute()
{
    const std::optional<QString> chosen =
        presenter() ? presenter()(owner_, fileName_) : showFileDialog(owner_, fileName_);
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}

void OpenDialog::setPresenter(Presenter newPresenter)
{
    presenter() = std::move(newPresenter);
}

} // namespace tarvokin::ui

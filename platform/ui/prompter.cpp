#include "platform/ui/prompter.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvokin::ui {
namespace {

Prompter::Answerer &answerer()
{
    static Prompter::Answerer current;
    return current;
}

Prompter::Answer askWithMessageBox(const QString &text)
{
    // A lone carriage return in the text is a line break for the operator.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(u'\r', u'\n');
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), shown, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Prompter::Answer::Yes : Prompter::Answer::No;
}

} // namespace

Prompter::Answer Prompter::confirm(const QString &text)
{
    if (answerer())
        return answerer()(text);
    return askWithMessageBox(text);
}

void Prompter::setAnswerer(Answerer newAnswerer)
{
    answerer() = std::move(newAnswerer);
}

} // namespace tarvokin::ui

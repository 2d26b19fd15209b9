#include "platform/ui/error_display.h"

#include "platform/ui/application_title.h"

#include <QApplication>
#include <QMessageBox>

namespace tarvokin::ui {
namespace {

ErrorDisplay::Sink &sink()
{
    static ErrorDisplay::Sink current;
    return current;
}

void showMessageBox(const QString &caption, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

} // namespace

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ErrorDisplay::show(const QString &message)
{
    const QString caption = applicationTitle();
    const QString text = errorBoxText(message);
    if (sink())
        sink()(caption, text);
    else
        showMessageBox(caption, text);
}

void ErrorDisplay::show(const std::exception &failure)
{
    show(QString::fromUtf8(failure.what()));
}

void ErrorDisplay::setSink(Sink newSink)
{
    sink() = std::move(newSink);
}

} // namespace tarvokin::ui

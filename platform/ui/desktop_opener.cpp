#include "platform/ui/desktop_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace tarvokin::ui {
namespace {

DesktopOpener::Opener &opener()
{
    static DesktopOpener::Opener current;
    return current;
}

} // namespace

bool DesktopOpener::open(const QString &path)
{
    if (opener())
        return opener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void DesktopOpener::setOpener(Opener newOpener)
{
    opener() = std::move(newOpener);
}

} // namespace tarvokin::ui

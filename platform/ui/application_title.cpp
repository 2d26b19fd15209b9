/*
 * Derives the program's title from the executable's file name; only the first character keeps its
 * case.
 */
#include "platform/ui/application_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace tarvokin::ui {

QString applicationTitleFor(const QString &executablePath)
{
    QString name = QFileInfo(executablePath).fileName();
    // With no "." the whole name stays; ".profile" becomes empty, and the size test below keeps it
    // empty.
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

QString applicationTitle()
{
    return applicationTitleFor(QCoreApplication::applicationFilePath());
}

} // namespace tarvokin::ui

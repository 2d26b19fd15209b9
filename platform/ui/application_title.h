#pragma once

#include <QString>

namespace tarvokin::ui {

// The title an executable gets: its file name without the folder, cut before the first ".", every
// character after the first in lower case ("/opt/TARVOKIN.x86_64" gives "Tarvokin").
QString applicationTitleFor(const QString &executablePath);

// The running program's title, from its executable's path. The login uses it as the application's
// name; error boxes show it as their caption.
QString applicationTitle();

} // namespace tarvokin::ui

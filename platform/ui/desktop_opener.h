#pragma once
// Opens a file with the program that the operator's desktop associates with its type, without
// waiting for that program. The program keeps the default, QDesktopServices::openUrl; a test
// installs its own opener, which records the path and says whether a program took it.

#include <QString>

#include <functional>

namespace tarvokin::ui {

class DesktopOpener {
public:
    // True when a program took the file; false when the desktop has none for its type or the
    // program could not be started.
    using Opener = std::function<bool(const QString &path)>;

    static bool open(const QString &path);
    // Restores the default when given an empty function.
    static void setOpener(Opener opener);
};

} // namespace tarvokin::ui

// What the start benchmark's two programs share: once the first window is on the screen, say so
// on stdout and end at once, so that the timing parent sees the moment the window came up.
#pragma once

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace tarvokin::bench {

[[noreturn]] inline void reportShownAndExit(QWidget &window)
{
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    QApplication::processEvents();
    std::fputs("shown\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

} // namespace tarvokin::bench

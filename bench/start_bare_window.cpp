// The start benchmark's baseline: a bare Qt Widgets program that shows one empty window of the
// main form's size.
#include "start_window_child.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(381, 258);
    window.show();
    tarvokin::bench::reportShownAndExit(window);
}

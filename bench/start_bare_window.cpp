// The start benchmark's baseline: a bare Qt Widgets program that shows one window of the main
// form's size holding a button and a label with a caption each, as any window with text does.
// Text is what starts Qt's font system (fontconfig reading its configuration, a font loaded), so
// a window with none (`--empty`, shown for comparison) does not measure what every form pays.
#include "start_window_child.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstring>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(381, 258);
    if (argc < 2 || std::strcmp(argv[1], "--empty") != 0) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QPushButton(QStringLiteral("Login"), &window));
        layout->addWidget(new QLabel(QStringLiteral("Facturi furnizori"), &window));
    }
    window.show();
    tarvokin::bench::reportShownAndExit(window);
}

#pragma once
// The one default display of failures that leave an event handler: an error box captioned with the
// application title, with an error icon and an OK button.

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace tarvokin::ui {

// The text the box shows: the message, with "." added when its last character has a code above
// that of "." (so "x" gets one, while ".", ")" or a blank at the end leave the text as it is).
QString errorBoxText(const QString &message);

// Where failures are shown. The program keeps the default (a modal QMessageBox); a test installs
// its own sink and reads the texts. Both receive the text after errorBoxText.
class ErrorDisplay {
public:
    using Sink = std::function<void(const QString &caption, const QString &text)>;

    static void show(const QString &message);
    static void show(const std::exception &failure);
    // Restores the default sink when given an empty function.
    static void setSink(Sink sink);
};

// Runs `handler`, showing whatever it throws on the error display: every event handler of the
// forms is connected through this, so no exception reaches Qt's event loop.
template <class Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (const std::exception &failure) {
            ErrorDisplay::show(failure);
        }
    };
}

} // namespace tarvokin::ui

#pragma once
// The operator's yes-or-no questions. The program keeps the default: a modal QMessageBox with a
// question icon, Yes and No, No the default button. A test installs its own answerer, which gets
// the text asked and decides the answer.

#include <QString>

#include <functional>

namespace tarvokin::ui {

class Prompter {
public:
    enum class Answer { Yes, No };
    using Answerer = std::function<Answer(const QString &text)>;

    // Asks the question and waits for the answer. A box closed without choosing counts as No.
    static Answer confirm(const QString &text);
    // Restores the default (the message box) when given an empty function.
    static void setAnswerer(Answerer answerer);
};

} // namespace tarvokin::ui

#pragma once
// A date editor with a drop-down calendar, dates as dd.MM.yyyy, that takes a whole date typed as an
// operator types it ("02.11.2026", "2.11.2026", "02112026": see typed_date.h), however the editor
// was entered.
//
// Typing: the first digit or separator typed after the editor gets the focus (Tab, Shift+Tab, a
// click anywhere in its text) or after a click in it starts a new text, whatever the caret or the
// selection: the editor shows what is typed (an entry). Further keys edit the entry where the caret
// stands, as in a line edit; Backspace and Delete edit the date's text the same way. A part the
// operator chose on purpose (a double-click on the day, the month or the year, or a selection made
// with the mouse or Shift and the arrows) is typed over instead. A key after which the text could
// no longer begin a date is refused.
//
// An entry is read when it ends: on leaving the editor (Tab and Shift+Tab always leave it), Enter,
// an arrow key that steps the date, or when the date is asked for (checkedDate()). A whole date in
// the years firstYear to lastYear is then taken; any other text (unfinished, "31.02.2026", a year
// outside those) stays as typed, is shown as not valid, and the editor keeps its previous date,
// which checkedDate() refuses to give. A whole text that names no date is shown as not valid at
// once. Escape drops the entry. The arrow keys, the wheel and the calendar change the date as
// QDateEdit's do; the arrows and the wheel do not step a date out of those years, and the editor's
// own range is those years unless a subclass widens it (to show stored dates as they are).
//
// An editor with a special value text is empty at its minimum date: emptying an entry empties the
// editor, keys that add no digit leave an empty editor empty, and the minimum itself cannot be
// typed.

#include <QDateEdit>

#include <optional>

class QLineEdit;

namespace tarvokin::ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    // The years an accounting date can have; a date outside them is refused.
    static constexpr int firstYear = 1900;
    static constexpr int lastYear = 2099;

    explicit DateEdit(QWidget *parent = nullptr);

    // Whether the editor shows typed text that has not been read as its date yet.
    bool holdsEntry() const;
    // Whether it shows that text as not valid.
    bool showsInvalid() const;
    // The editor's date, an invalid QDate when it is empty. An entry ends first; when the editor
    // then shows a text that names no date, it is shown as not valid, takes the focus, and
    // std::runtime_error is thrown with a message that quotes the text.
    QDate checkedDate();

    void stepBy(int steps) override;

signals:
    // The operator changed an entry; its date, once taken, arrives as dateChanged.
    void entryEdited();
    // The operator dropped an entry (Escape, or an empty editor emptied again): it shows its date.
    void entryDropped();

protected:
    // Drops the entry: the editor shows its date again.
    void dropEntry();

    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QValidator::State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    bool hasEmptyState() const { return !specialValueText().isEmpty(); }
    // The date shown, invalid while the editor is empty.
    QDate shownDate() const;
    QString shownText() const;
    bool showsEmpty() const { return !holdsEntry() && !shownDate().isValid(); }
    bool accepts(const QDate &date) const;
    static bool inYears(const QDate &date);

    // Keys (date_edit_keys.cpp).
    bool takeKey(QKeyEvent *event);
    bool moveCaret(QKeyEvent *event);
    // Types `text` at the caret, or in place of the whole text when typing starts afresh.
    void insert(const QString &text);
    // Backspace (backward) or Delete: the selection, else the character before or after the caret.
    void erase(bool backward);
    // The operator's edit gave `text`: it becomes the entry, unless an insertion leaves a text no
    // date can begin with.
    void offer(const QString &text, int caret, bool insertion);
    // Whether the next character typed starts a new text.
    bool typesAfresh() const;

    // The mouse, on the text (date_edit_pointer.cpp).
    bool takeMouse(QEvent *event);
    void choosePartAt(int position);

    // The entry's life (date_edit.cpp).
    // Ends the entry with the date it names, or shows it as not valid; false in that case.
    bool settle();
    void take(const QDate &date);
    void showEntry(const QString &text, int caret);
    void abandonEntry();
    // Gives an event to the text alone, its signals held, while it shows an entry: QDateTimeEdit
    // follows the text's signals and would read the entry as a date or put its date back.
    void passToText(QEvent *event);
    [[noreturn]] void refuse(const QString &text);
    // Paints the editor as not valid while it shows a refused entry, and as usual otherwise.
    void syncMark();

    // What the operator is typing; an entry only while the editor still shows it (setting a date
    // replaces the text, and so ends it).
    std::optional<QString> entry_;
    // Typing goes where the caret is: set by an edit and by choosing a part, cleared by entering
    // the editor with Tab, Shift+Tab or a shortcut, by a click, and when an entry ends.
    bool atCaret_ = false;
    bool invalid_ = false;
    bool markShown_ = false;
};

} // namespace tarvokin::ui

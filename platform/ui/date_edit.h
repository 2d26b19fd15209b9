#pragma once
// A date editor with a drop-down calendar, dates as dd.MM.yyyy, that also takes a whole date typed
// as an operator types it ("02.11.2026", "2.11.2026", "02112026": see typed_date.h).
//
// A digit or separator typed while the whole text is selected or the editor is empty, or a digit
// typed while the day is selected (as after Tab) or the caret stands before it, starts an entry:
// the editor shows what is typed. A whole date is taken at once. A day alone, or a day and a
// month, takes the month and year the editor showed when the entry ends: on leaving the editor,
// Enter, Tab, an arrow key, a click, or when the date is asked for. A keystroke after which the
// text could no longer begin a date is refused. Backspace takes back the last character, Escape
// drops the entry.
//
// A text that names no date (unfinished, or a day that does not exist such as "31.02.2026") stays
// as typed and is shown as not valid, at once when it is whole and otherwise when the entry ends;
// meanwhile the editor keeps its previous date, which checkedDate() refuses to give. Typing over
// the month or the year, the arrow keys and the calendar work as QDateEdit's do.
//
// An editor with a special value text is empty at its minimum date: emptying an entry empties the
// editor, and the minimum itself cannot be typed.

#include <QDateEdit>

#include <optional>

namespace tarvokin::ui {

class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // Whether the editor shows typed text that names no date yet.
    bool holdsEntry() const;
    // Whether it shows that text as not valid.
    bool showsInvalid() const;
    // The editor's date, an invalid QDate when it is empty. An entry ends first; when the editor
    // then shows a text that names no date, it is shown as not valid, takes the focus, and
    // std::runtime_error is thrown with a message that quotes the text.
    QDate checkedDate();

signals:
    // The operator changed an entry that names no date yet; a date taken arrives as dateChanged.
    void entryEdited();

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
    bool accepts(const QDate &date) const;
    bool wholeTextSelected() const;
    // The day is selected (as after Tab), or the caret stands before it with nothing selected.
    bool atDayStart() const;

    bool startsEntry(QKeyEvent *event, QChar typed);
    bool takenByEntry(QKeyEvent *event, QChar typed);
    // The entry becomes `text`, unless no date can begin so.
    void type(const QString &text);
    // Ends the entry with the date it names, or shows it as not valid; false in that case.
    bool settle();
    void take(const QDate &date);
    void showEntry(const QString &text);
    // Gives the focus change to the text alone, its signals held, while it shows an entry.
    void passToTextQuietly(QFocusEvent *event);
    [[noreturn]] void refuse(const QString &text);
    // Paints the editor as not valid while it shows a refused entry, and as usual otherwise.
    void syncMark();

    // What the operator is typing; an entry only while the editor still shows it (setting a date
    // replaces the text, and so ends it).
    std::optional<QString> entry_;
    bool invalid_ = false;
    bool markShown_ = false;
};

} // namespace tarvokin::ui

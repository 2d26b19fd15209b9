#pragma once
// A date as an operator types it into a field that shows dd.MM.yyyy: day, month and a four-digit
// year with one or two digits for the day and the month and any of ". , / -" between them
// ("02.11.2026", "2.11.2026", "2/11/2026"), or eight digits ddMMyyyy ("02112026"). The beginning
// of such a text, a day alone ("2", "02.") or a day and a month ("2.11", "0211"), names a date
// once the month and year it leaves out are taken from another date.

#include <QDate>
#include <QString>

namespace tarvokin::ui {

class TypedDate {
public:
    explicit TypedDate(const QString &text);

    // Whether a typed date can begin so: only digits and separators, at most two digits for the
    // day and the month, four for the year, eight without separators. The empty text can.
    bool canBegin() const { return shape_ != Shape::Foreign; }
    // Day, month and a four-digit year are all there.
    bool isWhole() const { return shape_ == Shape::Whole; }
    // The date the text names, the month and year it leaves out taken from `base`. Invalid when the
    // text is no date yet (a year of fewer than four digits, a day and part of a month without
    // separators, nothing), when it leaves out a field and `base` is invalid, and when the day does
    // not exist ("31.02.2026", "00.11.2026").
    QDate date(const QDate &base = {}) const;

private:
    enum class Shape { Foreign, Unfinished, Day, DayMonth, Whole };

    void readSeparated(const QString &text);
    void readDigits(const QString &text);

    Shape shape_ = Shape::Unfinished;
    int day_ = 0, month_ = 0, year_ = 0;
};

} // namespace tarvokin::ui

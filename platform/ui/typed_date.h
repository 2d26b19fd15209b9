#pragma once
// A date as an operator types it into a field that shows dd.MM.yyyy: day, month and a four-digit
// year with one or two digits for the day and the month and any of ". , / -" between them
// ("02.11.2026", "2.11.2026", "2/11/2026"), or eight digits ddMMyyyy ("02112026"). Only a whole
// date names one: a day alone or a day and a month are no date, never completed from another.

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
    // The date the text names: invalid unless it is whole and the day exists ("31.02.2026" and
    // "00.11.2026" name none).
    QDate date() const;

    // Digits and the separators above, nothing else.
    static bool onlyDateCharacters(const QString &text);

private:
    enum class Shape { Foreign, Partial, Whole };

    void readSeparated(const QString &text);
    void readDigits(const QString &text);

    Shape shape_ = Shape::Partial;
    int day_ = 0, month_ = 0, year_ = 0;
};

} // namespace tarvokin::ui

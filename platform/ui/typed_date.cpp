#include "platform/ui/typed_date.h"

#include <QStringList>

namespace tarvokin::ui {
namespace {

bool isSeparator(QChar c)
{
    return c == u'.' || c == u',' || c == u'/' || c == u'-';
}

// ASCII digits only: QChar::isDigit() would take the digits of other scripts as well.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

TypedDate::TypedDate(const QString &text)
{
    bool separated = false;
    for (QChar c : text) {
        if (isSeparator(c)) {
            separated = true;
        } else if (!isDigit(c)) {
            shape_ = Shape::Foreign;
            return;
        }
    }
    if (separated)
        readSeparated(text);
    else
        readDigits(text);
}

void TypedDate::readSeparated(const QString &text)
{
    QString normalized = text;
    for (QChar &c : normalized)
        if (isSeparator(c))
            c = u'.';
    const QStringList fields = normalized.split(u'.');
    const auto sized = [](const QString &field, qsizetype least, qsizetype most) {
        return field.size() >= least && field.size() <= most;
    };
    if (fields.size() > 3 || !sized(fields[0], 1, 2) || !sized(fields[1], fields.size() == 3 ? 1 : 0, 2) ||
        (fields.size() == 3 && !sized(fields[2], 0, 4))) {
        shape_ = Shape::Foreign;
        return;
    }
    day_ = fields[0].toInt();
    month_ = fields[1].toInt();
    if (fields.size() == 2) {
        shape_ = fields[1].isEmpty() ? Shape::Day : Shape::DayMonth;
    } else if (fields[2].isEmpty()) {
        shape_ = Shape::DayMonth;
    } else if (fields[2].size() == 4) {
        year_ = fields[2].toInt();
        shape_ = Shape::Whole;
    } else {
        shape_ = Shape::Unfinished;
    }
}

void TypedDate::readDigits(const QString &text)
{
    switch (text.size()) {
    case 1:
    case 2:
        day_ = text.toInt();
        shape_ = Shape::Day;
        break;
    case 4:
        day_ = text.left(2).toInt();
        month_ = text.mid(2, 2).toInt();
        shape_ = Shape::DayMonth;
        break;
    case 8:
        day_ = text.left(2).toInt();
        month_ = text.mid(2, 2).toInt();
        year_ = text.mid(4).toInt();
        shape_ = Shape::Whole;
        break;
    default:
        shape_ = text.size() > 8 ? Shape::Foreign : Shape::Unfinished;
        break;
    }
}

QDate TypedDate::date(const QDate &base) const
{
    switch (shape_) {
    case Shape::Whole:
        return QDate(year_, month_, day_);
    case Shape::DayMonth:
        return base.isValid() ? QDate(base.year(), month_, day_) : QDate();
    case Shape::Day:
        return base.isValid() ? QDate(base.year(), base.month(), day_) : QDate();
    case Shape::Foreign:
    case Shape::Unfinished:
        break;
    }
    return {};
}

} // namespace tarvokin::ui

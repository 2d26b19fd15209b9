#include "platform/ui/typed_date.h"

#include <QStringList>

#include <algorithm>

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

bool TypedDate::onlyDateCharacters(const QString &text)
{
    for (QChar c : text)
        if (!isSeparator(c) && !isDigit(c))
            return false;
    return true;
}

TypedDate::TypedDate(const QString &text)
{
    if (!onlyDateCharacters(text)) {
        shape_ = Shape::Foreign;
        return;
    }
    if (std::any_of(text.begin(), text.end(), isSeparator))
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
    if (fields.size() == 3 && fields[2].size() == 4) {
        day_ = fields[0].toInt();
        month_ = fields[1].toInt();
        year_ = fields[2].toInt();
        shape_ = Shape::Whole;
    }
}

void TypedDate::readDigits(const QString &text)
{
    if (text.size() > 8) {
        shape_ = Shape::Foreign;
    } else if (text.size() == 8) {
        day_ = text.left(2).toInt();
        month_ = text.mid(2, 2).toInt();
        year_ = text.mid(4).toInt();
        shape_ = Shape::Whole;
    }
}

QDate TypedDate::date() const
{
    return shape_ == Shape::Whole ? QDate(year_, month_, day_) : QDate();
}

} // namespace tarvokin::ui

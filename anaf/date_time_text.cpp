#include "anaf/date_time_text.h"

#include <QDateTime>
#include <QLocale>

namespace {

QDate qDate(tarvokin::Date day)
{
    const std::chrono::year_month_day ymd{day};
    return QDate(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                 static_cast<int>(static_cast<unsigned>(ymd.day())));
}

} // namespace

std::string shortDate(tarvokin::Date day)
{
    return QLocale::system().toString(qDate(day), QLocale::ShortFormat).toStdString();
}

std::string shortDateLongTime(tarvokin::DateTime moment, bool midnightAsDate)
{
    using namespace std::chrono;
    const auto day = floor<days>(moment);
    const hh_mm_ss<milliseconds> time{floor<milliseconds>(moment - day)};
    const QTime clock(static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    std::string text = shortDate(tarvokin::Date{day});
    if (!(midnightAsDate && clock == QTime(0, 0)))
        text += ' ' + QLocale::system().toString(clock, QLocale::LongFormat).toStdString();
    return text;
}

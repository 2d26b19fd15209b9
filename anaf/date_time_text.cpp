#include "anaf/date_time_text.h"

#include <QDateTime>
#include <QLocale>

std::string shortDateLongTime(tarvokin::DateTime moment, bool midnightAsDate)
{
    using namespace std::chrono;
    const auto day = floor<days>(moment);
    const year_month_day ymd{day};
    const hh_mm_ss<milliseconds> time{floor<milliseconds>(moment - day)};
    const QDate date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                     static_cast<int>(static_cast<unsigned>(ymd.day())));
    const QTime clock(static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()), static_cast<int>(time.subseconds().count()));
    const QLocale locale = QLocale::system();
    QString text = locale.toString(date, QLocale::ShortFormat);
    if (!(midnightAsDate && clock == QTime(0, 0)))
        text += u' ' + locale.toString(clock, QLocale::LongFormat);
    return text.toStdString();
}

#include "common/iso8601.h"

namespace tarvokin {
namespace {

using namespace std::chrono;

// A forward reader over the text; every read either consumes what it matched or nothing.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }
    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    bool take(char c)
    {
        if (!peek(c))
            return false;
        ++pos_;
        return true;
    }
    // Exactly `width` decimal digits; nothing when fewer stand there.
    std::optional<int> number(std::size_t width)
    {
        if (pos_ + width > text_.size())
            return std::nullopt;
        int value = 0;
        for (std::size_t i = pos_; i < pos_ + width; ++i) {
            const char c = text_[i];
            if (c < '0' || c > '9')
                return std::nullopt;
            value = value * 10 + (c - '0');
        }
        pos_ += width;
        return value;
    }
    // The run of decimal digits here (possibly empty).
    std::string_view digitRun()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        return text_.substr(start, pos_ - start);
    }
    bool digitAhead(std::size_t offset = 0) const
    {
        return pos_ + offset < text_.size() && text_[pos_ + offset] >= '0' && text_[pos_ + offset] <= '9';
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<local_days> calendarDate(int y, int m, int d)
{
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    if (!date.ok())
        return std::nullopt;
    return local_days{date};
}

// Monday of ISO week 1: the week that holds the year's 4 January.
local_days weekOneMonday(int y)
{
    const local_days jan4{year{y} / January / 4};
    const weekday wd{jan4};
    return jan4 - days{(wd.iso_encoding() - 1)};
}

std::optional<local_days> weekDate(int y, int w, int d)
{
    if (w < 1 || d < 1 || d > 7)
        return std::nullopt;
    // A year has 53 weeks when week 53's Thursday still falls in it.
    const int weeks = weekOneMonday(y + 1) - weekOneMonday(y) == days{371} ? 53 : 52;
    if (w > weeks)
        return std::nullopt;
    return weekOneMonday(y) + days{(w - 1) * 7 + (d - 1)};
}

std::optional<local_days> ordinalDate(int y, int n)
{
    const int length = year{y}.is_leap() ? 366 : 365;
    if (n < 1 || n > length)
        return std::nullopt;
    return local_days{year{y} / January / 1} + days{n - 1};
}

std::optional<local_days> readDate(Cursor &in)
{
    const auto y = in.number(4);
    if (!y)
        return std::nullopt;
    const bool extended = in.take('-');
    if (in.take('W')) {
        const auto w = in.number(2);
        if (!w)
            return std::nullopt;
        if (extended && !in.take('-'))
            return std::nullopt;
        const auto d = in.number(1);
        if (!d)
            return std::nullopt;
        return weekDate(*y, *w, *d);
    }
    // YYYY-DDD or YYYYDDD against YYYY-MM-DD or YYYYMMDD: an ordinal date has three digits and no
    // fourth after them (extended) or exactly three digits before the time (basic).
    if (extended) {
        if (in.digitAhead(2)) {
            const auto n = in.number(3);
            return n ? ordinalDate(*y, *n) : std::nullopt;
        }
        const auto m = in.number(2);
        if (!m || !in.take('-'))
            return std::nullopt;
        const auto d = in.number(2);
        return d ? calendarDate(*y, *m, *d) : std::nullopt;
    }
    if (in.digitAhead(3)) {
        const auto m = in.number(2);
        const auto d = in.number(2);
        return m && d ? calendarDate(*y, *m, *d) : std::nullopt;
    }
    const auto n = in.number(3);
    return n ? ordinalDate(*y, *n) : std::nullopt;
}

// The time of day as milliseconds after midnight; 24:00 gives a whole day, a second of 60 the
// minute's end. Nothing when out of range.
std::optional<milliseconds> readTime(Cursor &in)
{
    const auto h = in.number(2);
    if (!h)
        return std::nullopt;
    const bool extended = in.take(':');
    const auto mi = in.number(2);
    if (!mi)
        return std::nullopt;
    int s = 0;
    long long fractionMs = 0;
    if (extended ? in.take(':') : in.digitAhead()) {
        const auto sec = in.number(2);
        if (!sec)
            return std::nullopt;
        s = *sec;
        if (in.take('.') || in.take(',')) {
            const std::string_view run = in.digitRun();
            if (run.empty())
                return std::nullopt;
            // Tenths, hundredths and thousandths, then the rest decides the rounding.
            for (std::size_t i = 0; i < 3; ++i)
                fractionMs = fractionMs * 10 + (i < run.size() ? run[i] - '0' : 0);
            if (run.size() > 3 && run[3] >= '5')
                ++fractionMs;
        }
    }
    if (*mi > 59 || s > 60)
        return std::nullopt;
    if (*h == 24) {
        if (*mi != 0 || s != 0 || fractionMs != 0)
            return std::nullopt;
    } else if (*h > 23) {
        return std::nullopt;
    }
    return hours{*h} + minutes{*mi} + seconds{s} + milliseconds{fractionMs};
}

// The zone's offset east of UTC; nothing when the designator is malformed.
std::optional<minutes> readZone(Cursor &in)
{
    if (in.atEnd())
        return minutes{0};
    if (in.take('Z'))
        return minutes{0};
    int sign = 0;
    if (in.take('+'))
        sign = 1;
    else if (in.take('-'))
        sign = -1;
    else
        return std::nullopt;
    const auto h = in.number(2);
    if (!h || *h > 23)
        return std::nullopt;
    int m = 0;
    if (!in.atEnd()) {
        in.take(':');
        const auto mm = in.number(2);
        if (!mm || *mm > 59)
            return std::nullopt;
        m = *mm;
    }
    return minutes{sign * (*h * 60 + m)};
}

} // namespace

std::optional<DateTime> readIso8601(std::string_view text)
{
    Cursor in(text);
    const auto date = readDate(in);
    if (!date)
        return std::nullopt;
    if (in.atEnd())
        return DateTime{date->time_since_epoch()};
    if (!in.take('T'))
        return std::nullopt;
    const auto time = readTime(in);
    if (!time)
        return std::nullopt;
    const auto offset = readZone(in);
    if (!offset || !in.atEnd())
        return std::nullopt;
    return DateTime{date->time_since_epoch()} + *time - *offset;
}

} // namespace tarvokin

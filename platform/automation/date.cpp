#include "platform/automation/date.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace hx {
namespace {

namespace chrono = std::chrono;
using Moment = chrono::sys_time<chrono::milliseconds>;
using FileTicks = chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;

constexpr chrono::sys_days kDayZero = chrono::year(1899) / 12 / 30;
constexpr chrono::sys_days kFileTimeZero = chrono::year(1601) / 1 / 1;
constexpr int kFirstYear = 100;
constexpr int kLastYear = 9999;
constexpr chrono::sys_days kFirstDay = chrono::year(kFirstYear) / 1 / 1;
constexpr chrono::sys_days kEndDay = chrono::year(kLastYear + 1) / 1 / 1;
constexpr double kSecondsPerDay = 86400;
constexpr double kUnixEpochDay = -kDayZero.time_since_epoch().count();

DATE Compose(double day, double secondsOfDay)
{
    const double fraction = secondsOfDay / kSecondsPerDay;
    return day < 0 ? day - fraction : day + fraction;
}

double SecondsOfDay(DATE date)
{
    return std::abs(date - std::trunc(date)) * kSecondsPerDay;
}

std::optional<Moment> MomentOf(DATE date)
{
    if (!IsValidDate(date))
        return std::nullopt;
    return kDayZero + chrono::days(static_cast<int>(date)) +
           chrono::milliseconds(std::llround(SecondsOfDay(date) * 1000));
}

/// The calendar fields of a date, whole seconds only, as the C library takes them.
std::tm ToFields(const CalendarTime& time)
{
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    fields.tm_isdst = -1;
    return fields;
}

} // namespace

bool IsValidDate(DATE date)
{
    const double day = std::trunc(date);
    return day >= (kFirstDay - kDayZero).count() && day < (kEndDay - kDayZero).count();
}

std::optional<DATE> DateFromCalendar(const CalendarTime& time)
{
    const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!within(time.year, kFirstYear, kLastYear) || !within(time.month, 1, 12) ||
        !within(time.day, 1, 31) || !within(time.hour, 0, 23) || !within(time.minute, 0, 59) ||
        !within(time.second, 0, 59) || !within(time.millisecond, 0, 999))
        return std::nullopt;
    const chrono::year_month_day day = chrono::year(time.year) / time.month / time.day;
    if (!day.ok())
        return std::nullopt;
    const int seconds = (time.hour * 60 + time.minute) * 60 + time.second;
    return Compose((chrono::sys_days(day) - kDayZero).count(), seconds + time.millisecond / 1000.0);
}

std::optional<CalendarTime> CalendarFromDate(DATE date)
{
    const std::optional<Moment> moment = MomentOf(date);
    if (!moment)
        return std::nullopt;
    const auto midnight = chrono::floor<chrono::days>(*moment);
    const chrono::year_month_day day(midnight);
    const chrono::hh_mm_ss time(*moment - midnight);
    return CalendarTime{static_cast<int>(day.year()),
                        static_cast<int>(static_cast<unsigned>(day.month())),
                        static_cast<int>(static_cast<unsigned>(day.day())),
                        static_cast<int>(time.hours().count()),
                        static_cast<int>(time.minutes().count()),
                        static_cast<int>(time.seconds().count()),
                        static_cast<int>(time.subseconds().count())};
}

std::optional<DATE> DateFromFileTime(FILETIME time)
{
    if (TicksOf(time) >= static_cast<std::uint64_t>(FileTicks(kEndDay - kFileTimeZero).count()))
        return std::nullopt;
    const auto sinceZero = chrono::floor<chrono::milliseconds>(FileTicks(TicksOf(time)));
    const auto days = chrono::floor<chrono::days>(sinceZero);
    return Compose((kFileTimeZero + days - kDayZero).count(), (sinceZero - days).count() / 1000.0);
}

std::optional<FILETIME> FileTimeFromDate(DATE date)
{
    const std::optional<Moment> moment = MomentOf(date);
    if (!moment || *moment < kFileTimeZero)
        return std::nullopt;
    return FileTimeFromTicks(FileTicks(*moment - kFileTimeZero).count());
}

DATE DateFromUnixTime(double seconds)
{
    const double days = std::floor(seconds / kSecondsPerDay);
    return Compose(days + kUnixEpochDay, seconds - days * kSecondsPerDay);
}

double UnixTimeFromDate(DATE date)
{
    return (std::trunc(date) - kUnixEpochDay) * kSecondsPerDay + SecondsOfDay(date);
}

DATE LocalToUtc(DATE local)
{
    const std::optional<CalendarTime> time = CalendarFromDate(local);
    if (!time)
        return local;
    std::tm fields = ToFields(*time);
    return DateFromUnixTime(static_cast<double>(std::mktime(&fields)) + time->millisecond / 1000.0);
}

DATE UtcToLocal(DATE utc)
{
    const std::optional<Moment> moment = MomentOf(utc);
    if (!moment)
        return utc;
    const std::time_t seconds = chrono::floor<chrono::seconds>(*moment).time_since_epoch().count();
    std::tm fields{};
    tzset();
    localtime_r(&seconds, &fields);
    const auto local = moment->time_since_epoch() + chrono::seconds(fields.tm_gmtoff);
    return DateFromUnixTime(chrono::duration<double>(local).count());
}

} // namespace hx

// The host's date and time texts, all read from the one clock
// (host/lodrik/core/clock.h) in the station's local time. A date text is
// "YY.MM.DD" (year 2000 + YY), a time text "HH:MM:SS"; the display form of a
// date is "YYYY.MM.DD". Readers also take the display form and times of
// hours and minutes only.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {
namespace {

struct Civil {
  int year, month, day;
};

// Days since 1970-01-01 of a date of the Gregorian calendar.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400) + (m <= 2), m, d};
}

int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// Reads a run of digits; returns how many there were.
int Digits(const char*& p, int& value) {
  int n = 0;
  value = 0;
  while (*p >= '0' && *p <= '9' && n < 4) {
    value = value * 10 + (*p++ - '0');
    ++n;
  }
  return n;
}

// The day number of a date text, or false when the text is not a date.
bool ParseDate(const char* text, int64_t& days) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ') ++p;
  int y, m, d;
  int ny = Digits(p, y);
  if (ny != 2 && ny != 4) return false;
  if (*p != '.' && *p != '-' && *p != '/') return false;
  ++p;
  if (Digits(p, m) != 2) return false;
  if (*p != '.' && *p != '-' && *p != '/') return false;
  ++p;
  if (Digits(p, d) != 2) return false;
  if (ny == 2) y += 2000;
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  days = DaysFromCivil(y, m, d);
  return true;
}

// Seconds since midnight of a time text; an empty text is midnight.
bool ParseTime(const char* text, int& seconds) {
  seconds = 0;
  if (!text) return false;
  const char* p = text;
  while (*p == ' ') ++p;
  if (!*p) return true;
  int h, m, s = 0;
  if (Digits(p, h) < 1 || *p++ != ':') return false;
  if (Digits(p, m) != 2) return false;
  if (*p == ':') {
    ++p;
    if (Digits(p, s) != 2) return false;
  }
  if (h > 23 || m > 59 || s > 59) return false;
  seconds = h * 3600 + m * 60 + s;
  return true;
}

struct Now {
  int64_t days;
  int seconds;
};

Now LocalNow() {
  std::time_t t = static_cast<std::time_t>(Clock::Now());
  std::tm tm {};
  localtime_r(&t, &tm);
  return {DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
}

// Writes a text of at most `size` - 1 characters and its zero.
template <class... A>
void Put(char* out, size_t size, const char* format, A... values) {
  char text[48];
  std::snprintf(text, sizeof text, format, values...);
  text[size - 1] = 0;
  std::memcpy(out, text, size);
}

void WriteDate(char* out, int64_t days) {
  Civil c = CivilFromDays(days);
  Put(out, 9, "%02d.%02d.%02d", ((c.year % 100) + 100) % 100, c.month, c.day);
}

// The local wall-clock moment of a day and second as seconds since 1970,
// so that differences are real elapsed time across a change of summer time.
int64_t SystemLocalSeconds(int64_t days, int seconds) {
  Civil c = CivilFromDays(days);
  std::tm tm {};
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = seconds / 3600;
  tm.tm_min = seconds / 60 % 60;
  tm.tm_sec = seconds % 60;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // Outside what the system can convert: the moment as if it were UTC.
  return t == static_cast<std::time_t>(-1) ? days * 86400 + seconds : static_cast<int64_t>(t);
}

// As SystemLocalSeconds; a day whose last second lies 86,399 seconds after
// its first (no change of summer time within it) is converted once, and its
// moments are its first one plus their seconds. The thread keeps the few
// days it converted last for a second of the system's clock and while the
// TZ setting stays: a change of the system's zone file is seen within that
// second.
int64_t LocalSeconds(int64_t days, int seconds) {
  if (seconds < 0 || seconds > 86399) return SystemLocalSeconds(days, seconds);
  struct Day {
    int64_t days = 0, first = 0;
    std::time_t takenAt = -1;
    bool even = false;
  };
  thread_local Day kept[4];
  thread_local unsigned next = 0;
  // Kept for the zone they were converted in (the TZ setting's text).
  thread_local std::string zone;
  thread_local bool zoneSet = false;
  const char* tz = std::getenv("TZ");
  if (zoneSet != (tz != nullptr) || (tz && zone != tz)) {
    for (Day& d : kept) d.takenAt = -1;
    zoneSet = tz != nullptr;
    zone = tz ? tz : "";
  }
  const std::time_t now = std::time(nullptr);
  Day* day = nullptr;
  for (Day& d : kept)
    if (d.takenAt == now && d.days == days) day = &d;
  if (!day) {
    day = &kept[next++ % 4];
    day->days = days;
    day->takenAt = now;
    day->first = SystemLocalSeconds(days, 0);
    day->even = SystemLocalSeconds(days, 86399) - day->first == 86399;
  }
  return day->even ? day->first + seconds : SystemLocalSeconds(days, seconds);
}

// A moment of a date and time text; a null text means now.
bool Moment(const char* date, const char* time, int64_t& at) {
  int64_t days = 0;
  int seconds = 0;
  if (!date || !time) {
    const Now now = LocalNow();
    days = now.days;
    seconds = now.seconds;
  }
  if (date && !ParseDate(date, days)) return false;
  if (time && !ParseTime(time, seconds)) return false;
  at = LocalSeconds(days, seconds);
  return true;
}

char* Keep(char* out, size_t size) {
  static thread_local char spare[16];
  return out ? out : (std::memset(spare, 0, size), spare);
}

}  // namespace

char* HostTodayDate(char* date) {
  char* out = Keep(date, 9);
  WriteDate(out, LocalNow().days);
  return out;
}

char* HostCurrentTime(char* time) {
  char* out = Keep(time, 9);
  int s = LocalNow().seconds;
  Put(out, 9, "%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
  return out;
}

int HostCompareDates(const char* a, const char* b) {
  int64_t da = 0, db = 0;
  // A text that is not a date counts as the earliest date of all.
  const bool okA = ParseDate(a, da), okB = ParseDate(b, db);
  if (!okA && !okB) return 0;
  if (!okA) return -1;
  if (!okB) return 1;
  return static_cast<int>(da - db);
}

int HostDateTimeDiff(const char* date1, const char* date2, const char* time1, const char* time2) {
  int64_t a, b;
  if (!Moment(date1, time1, a) || !Moment(date2, time2, b)) return 0;
  int64_t d = b - a;
  if (d > INT32_MAX) return INT32_MAX;
  if (d < INT32_MIN) return INT32_MIN;
  return static_cast<int>(d);
}

int HostIsDateInRange(const char* date, const char* from, const char* to) {
  int64_t d, f, t;
  if (!ParseDate(date, d)) return 0;
  if (from && *from && ParseDate(from, f) && d < f) return 0;
  if (to && *to && ParseDate(to, t) && d > t) return 0;
  return 1;
}

int HostCompareDateTimeRange(const char* date, const char* time, const char* fromDate, const char* fromTime,
                             const char* toDate, const char* toTime) {
  int64_t at, from, to;
  if (!Moment(date, time, at)) return 1;
  if (fromDate && *fromDate && Moment(fromDate, fromTime ? fromTime : "", from) && at < from) return -1;
  if (toDate && *toDate && Moment(toDate, toTime ? toTime : "23:59:59", to) && at > to) return 1;
  return 0;
}

int HostWeekday(const char* date) {
  int64_t d = LocalNow().days;
  if (date && !ParseDate(date, d)) return -1;
  // 1970-01-01 was a Thursday (3 counting from Monday = 0).
  return static_cast<int>(((d % 7) + 7 + 3) % 7);
}

char* HostConvertDateText(char* display, const char* date) {
  char* out = Keep(display, 11);
  int64_t d;
  if (!ParseDate(date, d)) {
    out[0] = 0;
    return out;
  }
  Civil c = CivilFromDays(d);
  Put(out, 11, "%04d.%02d.%02d", c.year, c.month, c.day);
  return out;
}

char* HostAddDays(char* out, const char* date, int days) {
  char* o = Keep(out, 9);
  int64_t d;
  if (!ParseDate(date, d)) {
    o[0] = 0;
    return o;
  }
  WriteDate(o, d + days);
  return o;
}

int HostAdjustDate(char* date, int years, int months, int days) {
  int64_t d;
  if (!date || !ParseDate(date, d)) return -1;
  Civil c = CivilFromDays(d);
  int64_t month = static_cast<int64_t>(c.year) * 12 + (c.month - 1) + static_cast<int64_t>(years) * 12 + months;
  const int y = static_cast<int>(month / 12), m = static_cast<int>(month % 12) + 1;
  if (y < 1900 || y > 2099) return -1;
  const int day = std::min(c.day, DaysInMonth(y, m));
  WriteDate(date, DaysFromCivil(y, m, day) + days);
  return 0;
}

int HostSkipBillPurgeFlag() {
  // The stand-in host keeps the setting in its environment.
  const char* skip = std::getenv("ORVANTA_SKIP_BILL_PURGE");
  return skip && *skip && *skip != '0' ? 1 : 0;
}

void HostTestFixClock(int64_t seconds) { Clock::Fix(seconds); }
void HostTestAdvanceClock(int64_t milliseconds) { Clock::Advance(milliseconds); }
void HostTestReleaseClock(int) { Clock::Release(); }

int HostTestFixClockAt(const char* date, const char* time) {
  int64_t days;
  int seconds;
  if (!ParseDate(date, days) || !ParseTime(time ? time : "", seconds)) return -1;
  Clock::Fix(LocalSeconds(days, seconds));
  return 0;
}

int HostParseDate(const char* date, const char* time, int64_t* moment) {
  int64_t days;
  int seconds = 0;
  if (!moment || !ParseDate(date, days) || (time && !ParseTime(time, seconds))) return 0;
  *moment = LocalSeconds(days, seconds);
  return 1;
}

}  // namespace lodrik

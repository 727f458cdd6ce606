/*
 * Declares host functions by their exported ordinals and gives each a readable name in namespace
 * host. The wrappers pass their arguments on in the same order and return the result unchanged,
 * with no checks or state of their own. Tests therefore reach the host through the same symbols as
 * a plug-in, covering configuration records, the INI store, counters, dates and the clock.
 */
#pragma once
// The host functions under test, called through their exported ordinals as
// a plug-in calls them.
#include <cstdarg>
#include <cstdint>

extern "C" {
// These names have C linkage and carry no parameter types, so the linker does not notice a
// signature that differs from the host's. A change there has to be repeated here by hand.
int lodrik_ord_52461(int mode, int record, void* buffer, int size);
int lodrik_ord_60201(int record);
int lodrik_ord_60202(int record);
int lodrik_ord_52224(int mode, const char* section, const char* key, const char* format, va_list values);
int lodrik_ord_60200(const char* file, int operation, const char* section, const char* key, const char* format,
                     va_list values);
const char* lodrik_ord_37980();
int lodrik_ord_52316(int counter);
char* lodrik_ord_30204(char* date);
char* lodrik_ord_30308(char* time);
int lodrik_ord_30908(const char* a, const char* b);
int lodrik_ord_30910(const char* date1, const char* date2, const char* time1, const char* time2);
int lodrik_ord_30911(const char* date, const char* from, const char* to);
int lodrik_ord_30912(const char* date, const char* time, const char* fromDate, const char* fromTime,
                     const char* toDate, const char* toTime);
int lodrik_ord_31308(const char* date);
char* lodrik_ord_32008(char* display, const char* date);
char* lodrik_ord_60203(char* out, const char* date, int days);
void lodrik_ord_60280(int64_t seconds);
void lodrik_ord_60281(int64_t milliseconds);
void lodrik_ord_60282(int reserved);
int lodrik_ord_60283(const char* date, const char* time);
int lodrik_ord_60284(int counter, int value);
}

namespace host {
inline int ReadWriteConfigRecord(int mode, int record, void* buffer, int size) {
  return lodrik_ord_52461(mode, record, buffer, size);
}
inline int LockConfigRecord(int record) { return lodrik_ord_60201(record); }
inline int UnlockConfigRecord(int record) { return lodrik_ord_60202(record); }
// The mode decides what the values are: 9 formats them into the key, so they are data, while 8
// scans the key into them, so they are pointers matching the format. The caller owns the va_list,
// must end it with va_end and must start it afresh before another call.
inline int IniStoreCallV(int mode, const char* section, const char* key, const char* format, va_list values) {
  return lodrik_ord_52224(mode, section, key, format, values);
}
// As IniStoreCallV, but for a file the caller names. Operations 0x2809 and 0x2808 write and read
// as 9 and 8 do.
inline int IniFileCallV(const char* file, int op, const char* section, const char* key, const char* format,
                        va_list values) {
  return lodrik_ord_60200(file, op, section, key, format, values);
}
inline const char* IniFolder() { return lodrik_ord_37980(); }
inline int NextNumber(int counter) { return lodrik_ord_52316(counter); }
// The buffer is the caller's and no size is passed, so it must have room for the whole text and
// its terminator. The same goes for the other calls that fill a char buffer.
inline char* TodayDate(char* d) { return lodrik_ord_30204(d); }
inline char* CurrentTime(char* t) { return lodrik_ord_30308(t); }
inline int CompareDates(const char* a, const char* b) { return lodrik_ord_30908(a, b); }
// Takes both dates first and then both times, unlike CompareDateTimeRange, where each date is
// followed by its time. All are plain texts, so the compiler does not catch a mix-up.
inline int DateTimeDiff(const char* d1, const char* d2, const char* t1, const char* t2) {
  return lodrik_ord_30910(d1, d2, t1, t2);
}
inline int IsDateInRange(const char* d, const char* f, const char* t) { return lodrik_ord_30911(d, f, t); }
inline int CompareDateTimeRange(const char* d, const char* t, const char* fd, const char* ft, const char* td,
                                const char* tt) {
  return lodrik_ord_30912(d, t, fd, ft, td, tt);
}
inline int Weekday(const char* d) { return lodrik_ord_31308(d); }
inline char* ConvertDateText(char* out, const char* d) { return lodrik_ord_32008(out, d); }
inline char* AddDays(char* out, const char* d, int days) { return lodrik_ord_60203(out, d, days); }
inline void FixClock(int64_t s) { lodrik_ord_60280(s); }
// Counts in milliseconds while FixClock counts in seconds: one second is 1000 here and 1 there.
inline void AdvanceClock(int64_t ms) { lodrik_ord_60281(ms); }
inline void ReleaseClock() { lodrik_ord_60282(0); }
inline int FixClockAt(const char* d, const char* t) { return lodrik_ord_60283(d, t); }
inline int SetCounter(int counter, int value) { return lodrik_ord_60284(counter, value); }
}  // namespace host

// The report line buffer: lines as the report file shows them, sortable
// runs, the file of a report that could not be completed, the archive and
// the line register's number, the report width and the time helper.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/printer_settings/printers.h"
#include "module/reports/report_lines.h"
#include "module/reports/tests/reports_fixture.h"

namespace mesora {
namespace {

using test::ReportsFolder;

class ReportLines : public ReportsFolder {
 protected:
  void SetUp() override {
    ReportsFolder::SetUp();
    ClearLocalPrinterCache();
  }
  void TearDown() override {
    HostTestInjectFailures(3, 0);
    ClearLocalPrinterCache();
    ReportsFolder::TearDown();
  }
  static std::string Pad(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }
};

TEST_F(ReportLines, LinesAsTheReportFileShowsThem) {
  struct Case {
    const char* text;  // null: a separator
    int32_t quantity;
    double value;
    int16_t flags;
    std::string line;
  };
  const std::string dashes(37, '-');
  const Case cases[] = {
      {"Ogółem"_mz, 0, 12345000, kLineValue, Pad("Ogółem"_mz, 26) + "    1234.50"},
      {"Kawa", 1500, 60000, kLineBoth, Pad("Kawa", 21) + "   1.5      6.00"},
      {"Kawa", 1500, 0, kLineQuantity, Pad("Kawa", 31) + "     1"},
      // "%6.4g": four significant digits.
      {"Herbata", 12345, 123456, kLineBoth, Pad("Herbata", 21) + " 12.35     12.35"},
      {"Woda", -2000, -100000, kLineBoth, Pad("Woda", 21) + "    -2    -10.00"},
      {"Sok", 123456, 10000, kLineBoth, Pad("Sok", 21) + " 123.5      1.00"},
      {"%d%s 50% rabatu", 0, 10000, kLineValue, Pad("%d%s 50% rabatu", 26) + "       1.00"},
      {nullptr, 0, 0, 0, dashes},
      {"", 0, 0, 0, std::string(37, ' ')},
      {"Bardzo długa nazwa produktu, która nie mieści się w wierszu raportu"_mz, 0, 0, 0,
       "Bardzo długa nazwa produktu, która ni"_mz},
      // Never the exponent form: 12,345.6 shown whole.
      {"Mąka"_mz, 12345600, 10000, kLineBoth, Pad("Mąka"_mz, 21) + " 12346      1.00"},
      // "%6.0ld": a count of 0 is blanks.
      {"Puste", 0, 0, kLineQuantity, Pad("Puste", 31) + "      "},
  };
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  for (const Case& c : cases) ASSERT_EQ(b.AddLine(c.text, c.quantity, c.value, c.flags), 0);
  ASSERT_EQ(b.Reindex(), 0);
  ASSERT_EQ(b.WriteTextFile(), 0);
  std::string expected;
  for (const Case& c : cases) expected += c.line + "\n";
  EXPECT_EQ(Report(), expected);
  // A text longer than 60 characters is stored cut to 60.
  ASSERT_EQ(b.ReadLine(9), 0);
  EXPECT_EQ(std::strlen(b.Current().text), 60u);
  ASSERT_EQ(b.ReadLine(7), 0);
  EXPECT_EQ(std::string(b.Current().text), std::string(60, '-'));
}

// The line as the C library's formatting puts it, the number columns of
// every kind at the edges of the whole quantities put from their digits
// and of the amounts put as printf puts them, and text columns of every
// width.
TEST(ReportLineText, AsTheLibraryFormatsIt) {
  auto library = [](const ReportLineRecord& line, int width) {
    char text[62];
    std::memcpy(text, line.text, 61);
    text[61] = 0;
    char out[512];
    switch (line.flags & kLineBoth) {
      case kLineBoth:
        std::snprintf(out, sizeof out, "%-*.*s%6s%10.2f", width - 16, width - 16, text,
                      FormatReportQuantity(line.quantity).c_str(), line.value / 10000.0);
        break;
      case kLineQuantity:
        std::snprintf(out, sizeof out, "%-*.*s%6.0ld", width - 6, width - 6, text,
                      static_cast<long>(line.quantity / 1000));
        break;
      case kLineValue:
        std::snprintf(out, sizeof out, "%-*.*s%11.2f", width - 11, width - 11, text, line.value / 10000.0);
        break;
      default:
        std::snprintf(out, sizeof out, "%-*.*s", width, width, text);
        break;
    }
    return std::string(out);
  };
  const int32_t quantities[] = {0,        1000,     -1000,    9999000,  10000000,  -9999000, -10000000,
                                1,        -1,       999,      1500,     12345,     123456,   12345600,
                                2147483000, -2147483000, INT32_MAX, INT32_MIN, 5000,  -500};
  const double values[] = {0.0,    -0.0,    100.0,   -100.0,   50.0,      -50.0,     150.0,    10000.0,
                           -10000.0, 12345000, 999999999999900.0, -999999999999900.0, 1e15, -1e15, 1e16,
                           1e300,  -1e300,  123456.7, 0.5,    std::nan(""), HUGE_VAL, -HUGE_VAL, 4503599627370496.0,
                           99999999999900.0};
  const int widths[] = {0, 5, 6, 11, 16, 17, 37, 48, 61, 77, 80, 400, 406, 411, 416, 417, 600};
  const char* texts[] = {"", "Kawa", "%d%s 50% rabatu", "Bardzo długa nazwa produktu, która nie mieści się"};
  for (int16_t kind : {int16_t(0), kLineQuantity, kLineValue, kLineBoth})
    for (int width : widths)
      for (const char* text : texts)
        for (int32_t q : quantities)
          for (double v : values) {
            ReportLineRecord line{};
            std::strncpy(line.text, text, 60);
            line.quantity = q;
            line.value = v;
            line.flags = static_cast<uint16_t>(kind | kLineSortable);
            const std::string expected = library(line, width);
            const std::string put = FormatReportLine(line, width);
            if (put != expected) {
              ADD_FAILURE() << "kind " << kind << " width " << width << " text \"" << text << "\" quantity " << q
                            << " value " << v << ":\n[" << put << "]\n[" << expected << "]";
              return;
            }
          }
}

// More lines than the first stretch of the kept run holds, and more
// appended to a stored report: each read as stored, in memory and from
// the register opened again.
TEST_F(ReportLines, ManyLinesReadAsStored) {
  auto text = [](int i) { return "Towar " + std::to_string(i); };
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  constexpr int kFirst = 1000, kMore = 700;
  for (int i = 0; i < kFirst; ++i) ASSERT_EQ(b.AddLine(text(i).c_str(), 1000 * i, 100.0 * i, kLineBoth), 0);
  ASSERT_EQ(b.Reindex(), 0);
  for (int i = kFirst; i < kFirst + kMore; ++i) ASSERT_EQ(b.AddLine(text(i).c_str(), 1000 * i, 100.0 * i, kLineBoth), 0);
  ASSERT_EQ(b.Reindex(), 0);
  ASSERT_EQ(b.LineCount(), kFirst + kMore);
  ReportLineBuffer again;
  ASSERT_EQ(again.Open(b.FileNumber()), 0);
  ASSERT_EQ(again.LineCount(), kFirst + kMore);
  for (ReportLineBuffer* reader : {&b, &again})
    for (int i = 0; i < kFirst + kMore; ++i) {
      ASSERT_EQ(reader->ReadLine(i), 0) << i;
      const ReportLineRecord line = reader->Current();
      ASSERT_EQ(std::string(line.text), text(i));
      ASSERT_EQ(+line.quantity, 1000 * i);
      ASSERT_EQ(+line.value, 100.0 * i);
      ASSERT_EQ(+line.lineNo, i + 1);
    }
  ASSERT_EQ(b.WriteTextFile(), 0);
  const std::string report = Report();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), kFirst + kMore);
  // The last line read stays the current record.
  EXPECT_EQ(std::string(b.Current().text), text(kFirst + kMore - 1));
}

TEST_F(ReportLines, ZeroLinesLeftOutAndNumbersStartAgainAfterClear) {
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  b.AddLine("Grupa   1 Zupy", 0, 0, kLineBoth);
  b.AddLine("tytuł"_mz);
  b.AddLine("Grupa   2 Dania", 1000, 250000, kLineBoth);
  b.AddLine("rabat", 0, 0, kLineValue);
  ASSERT_EQ(b.Reindex(), 0);
  ASSERT_EQ(b.WriteTextFile(nullptr, 1), 0);
  EXPECT_EQ(Report(), Pad("tytuł"_mz, 37) + "\n" + Pad("Grupa   2 Dania", 21) + "     1     25.00\n");
  // Cleared: the lines are numbered from 1 again, the old ones are gone,
  // and a report without lines is an empty file.
  ASSERT_EQ(b.Clear(), 0);
  b.AddLine("pierwsza");
  b.AddLine("druga");
  ASSERT_EQ(b.Reindex(), 0);
  EXPECT_EQ(b.LineCount(), 2);
  ASSERT_EQ(b.ReadLine(1), 0);
  EXPECT_EQ(+b.Current().lineNo, 2);
  EXPECT_EQ(b.ReadLine(2), 1);
  ASSERT_EQ(b.Clear(), 0);
  ASSERT_EQ(b.Reindex(), 0);
  ASSERT_EQ(b.WriteTextFile(), 0);
  EXPECT_EQ(Report(), "");
}

TEST_F(ReportLines, SortableRunsSortedApart) {
  struct Line {
    const char* text;
    int32_t quantity;
    double value;
    bool sortable;
  };
  const Line lines[] = {
      {"Nagłówek", 0, 0, false}, {"Zupa", 2000, 50000, true},   {"Kawa", 5000, -100000, true},
      {"Pierogi", 1000, 200000, true}, {"-- przerwa --", 0, 0, false}, {"Woda", 3000, 10000, true},
      {"Ananas", 4000, 20000, true},   {"Stopka", 0, 0, false},
  };
  struct Case {
    int mode;
    const char* order;
  };
  const Case cases[] = {
      {kSortByText, "Nagłówek Kawa Pierogi Zupa -- przerwa -- Ananas Woda Stopka"},
      {kSortByQuantity, "Nagłówek Kawa Zupa Pierogi -- przerwa -- Ananas Woda Stopka"},
      // Values as numbers: -10.00 after 5.00 and 20.00.
      {kSortByValue, "Nagłówek Pierogi Zupa Kawa -- przerwa -- Ananas Woda Stopka"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ReportLineBuffer b;
    ASSERT_EQ(b.Clear(), 0);
    for (const Line& l : lines)
      b.AddLine(l.text, l.quantity, l.value, static_cast<int16_t>(kLineBoth | (l.sortable ? kLineSortable : 0)));
    ASSERT_EQ(b.Reindex(), 0);
    ASSERT_EQ(b.SortMarkedRuns(c.mode), 0);
    std::string order;
    for (int i = 0; b.ReadLine(i) == 0; ++i) order += (i ? " " : "") + std::string(b.Current().text);
    EXPECT_EQ(order, c.order);
    // The order is the stored index's: the register opened again reads it.
    ReportLineBuffer again;
    ASSERT_EQ(again.Open(b.FileNumber()), 0);
    std::string stored;
    for (int i = 0; again.ReadLine(i) == 0; ++i) stored += (i ? " " : "") + std::string(again.Current().text);
    EXPECT_EQ(stored, c.order);
    // Sorted again from that order, its records are no longer in file order.
    ASSERT_EQ(again.SortMarkedRuns(kSortByText), 0);
    std::string resorted;
    for (int i = 0; again.ReadLine(i) == 0; ++i) resorted += (i ? " " : "") + std::string(again.Current().text);
    EXPECT_EQ(resorted, cases[0].order);
  }
}

TEST_F(ReportLines, AReportShortOfALineIsNeitherWrittenNorArchived) {
  // An older report is still there from before.
  { std::ofstream(ReportTextPath()) << "stary raport\n"; }
  ReportLineBuffer b;
  ASSERT_EQ(b.Clear(), 0);
  // The lines are kept until the report's file is written whole: a
  // failure there (its file cannot be opened again) loses the report.
  EXPECT_EQ(b.AddLine("pierwsza"), 0);
  EXPECT_EQ(b.AddLine("druga"), 0);
  EXPECT_EQ(b.AddLine("trzecia"), 0);
  HostTestInjectFailures(4, 1);
  EXPECT_EQ(b.Reindex(), -1);
  EXPECT_FALSE(b.Complete());
  EXPECT_EQ(b.WriteTextFile(), 1);
  EXPECT_FALSE(std::filesystem::exists(ReportTextPath())) << "the older report would be printed";
  EXPECT_EQ(b.Archive(kReportShiftZ, 1, 5, 0), 1);
  EXPECT_EQ(static_cast<int>(ArchiveRecords().size()), 0);
  // Cleared, the buffer is whole again.
  ASSERT_EQ(b.Clear(), 0);
  b.AddLine("nowa");
  ASSERT_EQ(b.Reindex(), 0);
  EXPECT_EQ(b.WriteTextFile(), 0);
  EXPECT_EQ(b.Archive(kReportShiftZ, 1, 5, 0), 0);
  EXPECT_EQ(static_cast<int>(ArchiveRecords().size()), 1);
}

TEST_F(ReportLines, ArchiveAndLineRegisterNumbers) {
  // A buffer that never opened its register archives nothing.
  {
    ReportLineBuffer unused;
    EXPECT_EQ(unused.Archive(kReportWaiterX, 1, 1, 0), 1);
  }
  EXPECT_EQ(static_cast<int>(ArchiveRecords().size()), 0);
  HostTestFixClockAt("26.03.14", "21:15:00");
  ReportLineBuffer first;
  ASSERT_EQ(first.Clear(), 0);
  first.AddLine("raport");
  ASSERT_EQ(first.Reindex(), 0);
  ASSERT_EQ(first.Archive(kReportShiftX, 7, 12, 0), 0);
  const int number = first.FileNumber();
  ASSERT_GT(number, 0);
  const std::vector<ReportArchiveRecord> stored = ArchiveRecords();
  ASSERT_EQ(stored.size(), 1u);
  const ReportArchiveRecord& r = stored[0];
  EXPECT_STREQ(r.date, "26.03.14");
  EXPECT_STREQ(r.time, "21:15:00");
  EXPECT_EQ(+r.kind, kReportShiftX);
  EXPECT_EQ(+r.operatorNo, 7);
  EXPECT_EQ(+r.shift, 12);
  EXPECT_EQ(+r.fileNumber, number);
  EXPECT_STREQ(ReportKindName(r.kind), "Zmiany X");
  // The counter drawn again gives a number whose report is archived: the
  // next buffer takes another number and the archived lines stay.
  HostTestSetCounter(9999, number);
  ReportLineBuffer second;
  ASSERT_EQ(second.Clear(), 0);
  EXPECT_NE(second.FileNumber(), number);
  ReportLineBuffer archived;
  ASSERT_EQ(archived.Open(number), 0);
  ASSERT_EQ(archived.ReadLine(0), 0);
  EXPECT_STREQ(archived.Current().text, "raport");
}

TEST_F(ReportLines, WidthOfTheReportPrinters) {
  struct Printer {
    int printer, model, roles, width;
  };
  struct Case {
    const char* what;
    std::vector<Printer> printers;
    int width;
  };
  const Case cases[] = {
      {"no printer", {}, 37},
      {"a report printer of 42", {{0, 1, 0x11, 42}}, 42},
      {"inactive", {{0, 1, 0x10, 42}}, 37},
      {"a kitchen printer only", {{0, 1, 0x03, 42}}, 37},
      {"the later one wins", {{0, 1, 0x11, 42}, {3, 1, 0x11, 48}}, 48},
      {"a width under 16 is none", {{0, 1, 0x11, 10}}, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int p = 0; p < 12; ++p) {
      LocalPrinterRecord r{};
      ASSERT_EQ(SaveLocalPrinterSettings(&r, p, nullptr), 0);
    }
    for (const Printer& p : c.printers) {
      LocalPrinterRecord r{};
      r.model = static_cast<int16_t>(p.model);
      r.roles = static_cast<uint16_t>(p.roles);
      r.charactersPerLine = static_cast<int16_t>(p.width);
      ASSERT_EQ(SaveLocalPrinterSettings(&r, p.printer, nullptr), 0);
    }
    EXPECT_EQ(LineWidthForPrintKind(0x10), c.width);
  }
}

TEST(ReportTimeText, AddSeconds) {
  struct Case {
    const char* time;
    int seconds;
    const char* after;
    int days;
  };
  const Case cases[] = {
      {"23:59:30", 45, " 0:00:15", 1},  {"10:00:00", 3725, "11:02:05", 0}, {"00:00:10", -20, "23:59:50", -1},
      {"12:00:00", 2 * 86400, "12:00:00", 2}, {"25:00:00", 5, "25:00:00", -1}, {"12:3", 5, "12:3", -1},
      {"ab:cd:ef", 5, "ab:cd:ef", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    char t[16];
    std::strcpy(t, c.time);
    EXPECT_EQ(AddSecondsToTimeText(t, sizeof t, c.seconds), c.days);
    EXPECT_STREQ(t, c.after);
  }
}

}  // namespace
}  // namespace mesora

namespace mesora {
namespace {

// The archive's list names each report kind (the column format of its
// kind column); a kind outside the table has no name.
TEST(ReportKinds, TheArchiveListNamesEveryKind) {
  const char* const names[] = {"",           "Kelner X",         "Kelner storna",    "Zmiany X",
                               "Zmiany Z",   "Rachunki otwarte", "Zmiany okresowy",  "Kelnera okresowy",
                               "Stoliki",    "Kierowcy",         "Logowanie",        "Czas pracy"};
  for (int kind = 0; kind < 13; ++kind) {
    SCOPED_TRACE(kind);
    char out[64] = {};
    HostFormatColumnValue(ReportKindsColumnFormat(), kind, out, sizeof out);
    EXPECT_STREQ(out, kind < 12 ? names[kind] : "");
    EXPECT_STREQ(ReportKindName(kind), kind < 12 ? names[kind] : "");
  }
}

}  // namespace
}  // namespace mesora

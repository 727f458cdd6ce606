// The fiscal printer's reports: "Raporty drukarki fiskalnej", a list of the
// periodic reports the printer makes (by days, by daily report numbers).
// The one chosen asks its span in a form (both bounds in; a span that does
// not read or runs backwards is said and asked again with what was typed)
// and is printed on the fiscal printer; a report not printed is told with
// the printer's reason. The list comes again until Esc. Headless the
// dialog script drives the list and the form.
#include "host/lodrik/screens/fiscal_reports_screen.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/devices/fiscal_shared.h"
#include "host/lodrik/dialogs/dialog_host.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/dialogs/templates.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

constexpr int kOkBox = 0x2001;
constexpr int kFromField = 0x4631, kToField = 0x4633;

std::string Local(const char* utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }

struct Report {
  const char* name;  // the list's row and the form's title
  bool byNumbers;
  int length;        // characters of a bound
  const char* form;  // what a bound looks like, said when it does not
};
constexpr Report kReports[] = {
    {"Raport okresowy według dat", false, 8, "Podaj daty w postaci RR.MM.DD"},
    {"Raport okresowy według numerów raportów dobowych", true, 6, "Podaj numery raportów dobowych"},
};

std::string Trimmed(const char* text, size_t size) {
  std::string s(text, strnlen(text, size));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

// A bound as the printer takes it: a host date "YY.MM.DD" as "20YYMMDD",
// a report number as its digits; empty when the text is neither.
std::string PrinterBound(const Report& r, const std::string& text) {
  if (r.byNumbers) {
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) return {};
    return std::to_string(std::stoi(text));
  }
  if (text.size() != 8 || text[2] != '.' || text[5] != '.') return {};
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (text[i] < '0' || text[i] > '9') return {};
  const int month = std::stoi(text.substr(3, 2)), day = std::stoi(text.substr(6, 2));
  if (month < 1 || month > 12 || day < 1 || day > 31) return {};
  return "20" + text.substr(0, 2) + text.substr(3, 2) + text.substr(6, 2);
}

// The span of the report asked in its form: false when it was cancelled.
bool AskSpan(const Report& r, std::string* from, std::string* to) {
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = Local(r.name);
  t.width = 30;
  int y = 1;
  for (const char* label : {"Od:", "Do:"}) {
    t.controls.push_back(HostLabel(0x4630 + 2 * (y - 1), 2, y, 10, label));
    t.controls.push_back(HostTextField(y == 1 ? kFromField : kToField, 13, y, 12, r.length));
    ++y;
  }
  t.controls.push_back(HostButton(dialogs::kOk, 2, 4, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, 4, 12, 1, "Anuluj", 0x1B));
  t.height = 6;
  const std::vector<DataField> layout = DataRecordLayout(t);
  std::vector<char> record(DataRecordSize(t) + 1, 0);
  auto put = [&](size_t field, const std::string& text) {
    std::snprintf(record.data() + layout[field].offset, layout[field].width, "%s", text.c_str());
  };
  auto take = [&](size_t field) { return Trimmed(record.data() + layout[field].offset, layout[field].width); };
  // The days start at today, the numbers empty.
  std::string shownFrom, shownTo;
  if (!r.byNumbers) {
    char today[16] = {};
    HostTodayDate(today);
    shownFrom = shownTo = today;
  }
  for (;;) {
    std::fill(record.begin(), record.end(), 0);
    put(0, shownFrom);
    put(1, shownTo);
    if (RunDialogTemplate(t, record.data(), nullptr) != dialogs::kOk) return false;
    shownFrom = take(0);
    shownTo = take(1);
    *from = PrinterBound(r, shownFrom);
    *to = PrinterBound(r, shownTo);
    if (from->empty() || to->empty()) {
      ShowBox("Uwaga", Local(r.form), kOkBox, 0);
      continue;
    }
    if (std::stoll(*from) > std::stoll(*to)) {
      ShowBox("Uwaga", Local("Początek okresu nie może być późniejszy niż jego koniec."), kOkBox, 0);
      continue;
    }
    return true;
  }
}

}  // namespace

int RunFiscalReportsScreen(int printer) {
  const int which = printer == 2 ? 1 : 0;  // 1 the main printer, 2 the auxiliary one
  int start = 0;
  int printed = 0;
  for (;;) {
    ListTextRows list;
    for (const Report& r : kReports) list.texts.push_back(Local(r.name) + "\r");
    const int row =
        HostChooseListRow(Local("Raporty drukarki fiskalnej").c_str(), Local("l-1Raport\r").c_str(), &list, 0, start);
    if (row < 0 || static_cast<size_t>(row) >= std::size(kReports)) return printed > 0 ? 0 : 1;
    start = row;
    const Report& r = kReports[row];
    std::string from, to;
    if (!AskSpan(r, &from, &to)) continue;
    int reports = 0, receipts = 0;
    long long total = 0;
    if (!fiscal::PeriodicReport(which, r.byNumbers, from, to, &reports, &receipts, &total)) {
      ShowBox("Uwaga", Local("Raport okresowy nie został wydrukowany.\n") + Local(fiscal::LastError().c_str()), kOkBox,
              0);
      continue;
    }
    ++printed;
    fiscal::NoteReportsCall(std::string("periodic-report ") + (r.byNumbers ? "N " : "D ") + from + " " + to + " " +
                            std::to_string(reports) + " " + std::to_string(receipts) + " " + std::to_string(total));
  }
}

}  // namespace lodrik

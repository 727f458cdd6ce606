// The delivery board's logic over the orders list's loaded headers.
#include "module/delivery/delivery_board.h"

#include <algorithm>
#include <map>
#include <string>
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/login/login.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/delivery/delivery_registers.h"
#include "module/delivery/dispatch.h"
#include "module/delivery/settlement.h"
#include "module/inc/order_records.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/buttons/order_captions.h"
#include "module/buttons/product_buttons.h"

namespace mesora {
namespace {

constexpr int kQuestion = 0x2009, kYes = 0x5009, kWarning = 0x2001;
// Amounts are stored in ten-thousandths: 125000 stands for 12.50.
constexpr double kMoneyScale = 10000.0;

BoardOperator FromRecord(const WaiterRecord& w) {
  BoardOperator op;
  op.number = w.number;
  op.type = w.type;
  op.driverNumber = w.driverNumber;
  op.deliveryRights = w.rights[7];  // rights word 8, "Do domu"
  return op;
}

// A driver identifies himself on the login screen of the drivers.
bool DriverLogsIn(BoardOperator* driver) {
  WaiterRecord w{};
  // On any answer but 1 the caller's operator stays untouched, and ChangeDriver ends without
  // changing an order.
  if (ChooseOperatorOfTypes(OperatorTypeMaskBit(kDriverOperatorType), &w) != 1) return false;
  *driver = FromRecord(w);
  return true;
}

// Upper case in the module's code page (ASCII and the Polish letters).
char UpperMz(char c) {
  // Only the first byte of each text is compared and returned, so this relies on every letter
  // being a single byte in the module's code page.
  static const char* const kPairs[][2] = {{"ą"_mz, "Ą"_mz}, {"ć"_mz, "Ć"_mz}, {"ę"_mz, "Ę"_mz},
                                          {"ł"_mz, "Ł"_mz}, {"ń"_mz, "Ń"_mz}, {"ó"_mz, "Ó"_mz},
                                          {"ś"_mz, "Ś"_mz}, {"ź"_mz, "Ź"_mz}, {"ż"_mz, "Ż"_mz}};
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const auto& p : kPairs)
    if (c == p[0][0]) return p[1][0];
  return c;
}
std::string UpperText(std::string s) {
  for (char& c : s) c = UpperMz(c);
  return s;
}

bool IsPolishLetter(char c) {
  static const char* const kLetters = "ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"_mz;
  // strchr also finds the terminator, so without the first test a zero character would pass as a
  // letter.
  return c != 0 && std::strchr(kLetters, c) != nullptr;
}
// Characters the search field takes: letters, digits, the Polish letters,
// the space and printable punctuation except $, _, < and >.
bool SearchCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return c != '$' && c != '_' && c != '<' && c != '>';
  return IsPolishLetter(c);
}

// "zamówienie", "zamówienia" or "zamówień" after a count.
const char* OrdersWord(int n) {
  // 22 gives units 2 and tens 22, so "zamówienia"; 12 also has units 2 but falls in 12 to 14, so
  // "zamówień".
  if (n == 1) return "zamówienie"_mz;
  const int tens = n % 100, units = n % 10;
  if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return "zamówienia"_mz;
  return "zamówień"_mz;
}

bool PaidByCardLike(int method) { return method == 3 || method == 12 || method == 13; }

// "HH:MM" of a time field into minutes, or -1.
int Minutes(const std::string& t) {
  int h = 0, m = 0;
  // Reads just the first two numbers: "12:30:15" gives 750, and an empty field gives -1.
  if (std::sscanf(t.c_str(), "%d:%d", &h, &m) != 2) return -1;
  return h * 60 + m;
}

// The views overlap: an unfinished order on the way is in both kOnTheWay and kOpen. Delivery
// method 3 is in neither kToDeliver nor kOwnPickup, so until it is on the way such an order shows
// only in kAll and, while unfinished, kOpen.
bool InView(const OrderHeaderRecord& h, BoardView view) {
  const bool onTheWay = (h.StatusZam & kOnTheWayFlag) != 0;
  switch (view) {
    case BoardView::kAll: return true;
    case BoardView::kOnTheWay: return onTheWay;
    case BoardView::kToDeliver: return !onTheWay && h.WynosSposobDostawy != 2 && h.WynosSposobDostawy != 3;
    case BoardView::kOpen: return (h.StatusZam & kFinishedFlag) == 0;
    case BoardView::kOwnPickup: return !onTheWay && h.WynosSposobDostawy == 2;
  }
  return true;
}

// Keys are compared as text, which follows time only when the fields are zero-padded and the date
// starts with the year.
std::string DateTimeKey(const std::string& date, const std::string& time) { return date + " " + time; }

}  // namespace

// Returns a reference, so assigning to the result replaces the login that ChangeDriver uses.
DriverLogin& DriverLoginHook() {
  static DriverLogin hook = &DriverLogsIn;
  return hook;
}

// The board keeps a reference to the list and stores its rows and marks there, so the list must
// outlive it.
DeliveryBoard::DeliveryBoard(CIdDokZamowienia& list, const BoardOperator& actor, int displayFlags)
    : list_(list), actor_(actor), flags_(displayFlags) {}

void DeliveryBoard::Start() {
  MESORA_TRACE(-310801);
  ApplyView((flags_ & kBoardFilters) ? BoardView::kToDeliver : BoardView::kAll);
}

// Rebuilds the headers from the loaded rows, then the marks, then the display index. Marks are
// paired with headers by position, so the locks must be released before the headers are cleared.
// The search text stays in force in the new view.
void DeliveryBoard::ApplyView(BoardView view) {
  MESORA_TRACE(-310802);
  ReleaseMarks();
  view_ = view;
  list_.headers.Clear();
  for (size_t i = 0; i < list_.loaded.size(); ++i)
    if (InView(list_.loaded[i], view)) list_.headers.Append(list_.loaded[i], 16, "DeliveryBoard::ApplyView", "rows");
  list_.marks.assign(list_.headers.size(), 0);
  list_.markCount = 0;
  Refilter();
}

// Fills display with the header index of each row that matches. If headers 1 and 3 of five match,
// display is {1, 3} and row 1 means header 3. Marks belong to headers, so a marked order stays
// marked while the search hides it.
void DeliveryBoard::Refilter() {
  list_.display.clear();
  const std::string needle = UpperText(std::string(search_, size_t(searchLength_)));
  for (int i = 0; i < static_cast<int>(list_.headers.size()); ++i)
    if (needle.empty() || RowSearchText(list_.headers[size_t(i)]).find(needle) != std::string::npos)
      list_.display.push_back(i);
  list_.rowCount = static_cast<int>(list_.display.size());
}

// Builds the text that a search runs over. The line break after each part cannot be typed into the
// search field, so a match never spans two parts.
std::string DeliveryBoard::RowSearchText(const OrderHeaderRecord& h) {
  std::string s;
  auto add = [&s](const std::string& t) {
    s += t;
    s += '\n';
  };
  add(FieldText(h.WynosSymbol));
  add(FieldText(h.WynosNazwa));
  add(FieldText(h.WynosAdres));
  add(FieldText(h.WynosInfo));
  add(FieldText(h.WynosNip));
  char buf[64];
  std::snprintf(buf, sizeof buf, "#%04d", h.NrZamowienia);
  add(buf);
  const int planned = Minutes(FieldText(h.WynosGodz));
  if (planned >= 0) {
    // 750 minutes become " na 12:30"; the final upper-casing makes that " NA 12:30", the form in
    // which typed text arrives too.
    std::snprintf(buf, sizeof buf, " na %2d:%02d", planned / 60, planned % 60);
    add(buf);
  }
  if (h.NrKierowcy > 0) {
    std::snprintf(buf, sizeof buf, "%d", h.NrKierowcy);
    add(buf);
  }
  std::snprintf(buf, sizeof buf, "%.2f", h.Wartosc / kMoneyScale);
  add(buf);
  std::snprintf(buf, sizeof buf, "%d", h.WynosSposobDostawy);
  add(buf);
  return UpperText(s);
}

int DeliveryBoard::TypeCharacter(char c) {
  // The last byte of the buffer is kept for the terminator. A return of 0 tells the caller that
  // the text and the rows are unchanged.
  if (!SearchCharacter(c) || searchLength_ >= kBoardSearchSize - 1) return 0;
  search_[searchLength_++] = UpperMz(c);
  search_[searchLength_] = 0;
  Refilter();
  return 1;
}

void DeliveryBoard::Backspace() {
  if (searchLength_ == 0) return;
  search_[--searchLength_] = 0;
  Refilter();
}

void DeliveryBoard::ClearSearch() {
  searchLength_ = 0;
  search_[0] = 0;
  Refilter();
}

int DeliveryBoard::RowCount() const { return list_.rowCount; }
const OrderHeaderRecord& DeliveryBoard::Row(int row) const { return list_.RowHeader(row); }

bool DeliveryBoard::IsMarked(int row) const {
  if (row < 0 || row >= list_.rowCount) return false;
  return list_.marks[size_t(list_.HeaderOfRow(row))] != 0;
}

// Counts over all headers of the view, so orders hidden by the search count towards the limit and
// the caption too.
int DeliveryBoard::CountMarked() const {
  int n = 0;
  for (int m : list_.marks) n += m != 0;
  return n;
}
int DeliveryBoard::MarkCount() const { return CountMarked(); }

// Tells whether one more mark is allowed, without setting or locking anything. A maxMarks of zero
// or less means no limit; with a limit of 3 the fourth mark is refused. With tell false it stays
// silent.
bool DeliveryBoard::Markable(int row, bool tell) const {
  if (Row(row).StatusZam & kOnTheWayFlag) {
    if (tell) ShowMessageBox("Uwaga"_mz, "Nie można zaznaczyć zamówienia, które jest już w drodze"_mz, kWarning);
    return false;
  }
  if (list_.maxMarks > 0 && CountMarked() >= list_.maxMarks) {
    if (tell)
      ShowMessageBoxF("Uwaga"_mz, "Maksymalnie można zaznaczyć %d %s!"_mz, kWarning, list_.maxMarks,
                      OrdersWord(list_.maxMarks));
    return false;
  }
  return true;
}

// Returns 0 when the mark changed and 1 when it did not. A row outside the display is ignored, so
// a click past the last order does nothing.
int DeliveryBoard::ToggleMark(int row) {
  MESORA_TRACE(-310803);
  if (row < 0 || row >= list_.rowCount) return 1;
  int& mark = list_.marks[size_t(list_.HeaderOfRow(row))];
  if (mark) {
    mark = 0;
    ReleaseMarkedOrder(Row(row).IdentDok);
  } else {
    // The order counts: the lock is asked for only once the mark is allowed, so a refused row
    // leaves no lock behind.
    if (!Markable(row, true) || !LockRow(row, true)) return 1;
    mark = 1;
  }
  list_.markCount = CountMarked();
  return 0;
}

// An unsettled order of 30.00 paid by method 3 adds nothing; a settled one of 50.00 with 20.00 in
// cash adds 20.00, so the two give 20.00.
double DeliveryBoard::CashPart() const {
  // An unsettled order counts with its amount (unless paid by card), a
  // settled one with the cash it was paid in: each order once.
  double cash = 0;
  for (size_t i = 0; i < list_.headers.size(); ++i) {
    if (!list_.marks[i]) continue;
    const OrderHeaderRecord& h = list_.headers[i];
    if ((h.StatusZam & kFinishedFlag) == 0)
      cash += PaidByCardLike(h.SposobPlatnosci) ? 0.0 : h.Wartosc;
    else
      cash += h.Gotowka;
  }
  return cash / kMoneyScale;
}

std::string DeliveryBoard::Caption() const {
  char buf[160];
  // Marks take precedence over the search text, and that over the plain prompt.
  if (CountMarked() > 0) {
    double sum = 0;
    for (size_t i = 0; i < list_.headers.size(); ++i)
      if (list_.marks[i]) sum += list_.headers[i].Wartosc;
    sum /= kMoneyScale;
    const double cash = CashPart();
    char a[32], b[32];
    std::snprintf(a, sizeof a, "%.2f", sum);
    std::snprintf(b, sizeof b, "%.2f", cash);
    // Compared as printed, so the cash part is left out when both amounts show the same two
    // decimals.
    if (std::strcmp(a, b) == 0)
      std::snprintf(buf, sizeof buf, "\x01" "c\x01Razem: %s", a);
    else
      std::snprintf(buf, sizeof buf, "\x01" "c\x01Razem: %s (w tym gotówka:%s)"_mz, a, b);
    return buf;
  }
  if (searchLength_ > 0) {
    // The literal is split because a hex escape runs on through following hex digits: joined, the
    // "c" and the "F" would become part of the control characters.
    std::snprintf(buf, sizeof buf, "\x01" "c\x01" "Filtr: %s", search_);
    return buf;
  }
  return "\x01" "c\x01Wskaż Rachunek"_mz;
}

// Works on the loaded rows, not the current view, so the range also covers orders that the view or
// search hides. Each date and its time come from the same order. With no orders the bounds keep
// their defaults.
BoardFilterBounds DeliveryBoard::WholeRange() const {
  BoardFilterBounds b;
  std::string first, last;
  for (size_t i = 0; i < list_.loaded.size(); ++i) {
    const OrderHeaderRecord& h = list_.loaded[i];
    if (i == 0 || h.NrZamowienia < b.numberFrom) b.numberFrom = h.NrZamowienia;
    if (i == 0 || h.NrZamowienia > b.numberTo) b.numberTo = h.NrZamowienia;
    const std::string key = DateTimeKey(FieldText(h.DataOtwarcia), FieldText(h.GodzOtwarcia));
    if (i == 0 || key < first) {
      first = key;
      b.dateFrom = FieldText(h.DataOtwarcia);
      b.timeFrom = FieldText(h.GodzOtwarcia);
    }
    if (i == 0 || key > last) {
      last = key;
      b.dateTo = FieldText(h.DataOtwarcia);
      b.timeTo = FieldText(h.GodzOtwarcia);
    }
  }
  return b;
}

// Adds marks to the shown rows that meet all the given bounds and returns how many were added. A
// zero number or empty date switches its bound off; existing marks stay.
int DeliveryBoard::MarkMatching(const BoardFilterBounds& f) {
  MESORA_TRACE(-310804);
  int marked = 0, busyTold = 0;
  const std::string from = f.dateFrom.empty() ? "" : DateTimeKey(f.dateFrom, f.timeFrom);
  // With no end time, "99:99:99" sorts after any real time and takes in the whole last day. An
  // empty start time needs no such filler, as the bare date sorts before every time of its day.
  const std::string to = f.dateTo.empty() ? "" : DateTimeKey(f.dateTo, f.timeTo.empty() ? "99:99:99" : f.timeTo);
  for (int row = 0; row < list_.rowCount; ++row) {
    const OrderHeaderRecord& h = Row(row);
    if (f.numberFrom && h.NrZamowienia < f.numberFrom) continue;
    if (f.numberTo && h.NrZamowienia > f.numberTo) continue;
    const std::string key = DateTimeKey(FieldText(h.DataOtwarcia), FieldText(h.GodzOtwarcia));
    if (!from.empty() && key < from) continue;
    if (!to.empty() && key > to) continue;
    if (f.driver && h.NrKierowcy != f.driver) continue;
    if (f.hall && h.NrSali != f.hall) continue;
    if (f.table && h.NrStolika != f.table) continue;
    if (f.operatorNumber && h.NrOperatora != f.operatorNumber) continue;
    // These rows are skipped first, so a refusal by Markable below can only mean the limit, and
    // ending the loop there is right.
    if (IsMarked(row) || (h.StatusZam & kOnTheWayFlag)) continue;
    if (!Markable(row, true)) break;  // the maximum is reached: told once
    // An order locked elsewhere is passed over and the loop goes on; only the first one is
    // announced, to avoid a message for each.
    if (!LockRow(row, busyTold == 0)) {
      ++busyTold;
      continue;
    }
    list_.marks[size_t(list_.HeaderOfRow(row))] = 1;
    ++marked;
  }
  list_.markCount = CountMarked();
  return marked;
}

// Only a positive answer counts as held by someone else; zero or less lets the mark go ahead. The
// buffer starts zeroed, so the message has a terminated text in any case.
bool DeliveryBoard::LockRow(int row, bool tell) const {
  char computer[64] = {};
  if (LockMarkedOrder(Row(row).IdentDok, computer) <= 0) return true;
  if (tell) ShowMessageBoxF("", "Zamówienie zajęte przez użytkownika\nz komputera \"%s\""_mz, kWarning, computer);
  return false;
}

// Frees the locks but leaves the marks set, so the caller has to reset or rebuild them afterwards.
void DeliveryBoard::ReleaseMarks() {
  for (size_t i = 0; i < list_.marks.size() && i < list_.headers.size(); ++i)
    if (list_.marks[i]) ReleaseMarkedOrder(list_.headers[i].IdentDok);
}

// Reads the rows again by the criteria of the last load, then rebuilds the view and puts the marks
// back by document identifier. Returns 0, also when there is nothing to read from, or -1 when
// reading failed and the previous rows were restored.
int DeliveryBoard::Reload() {
  MESORA_TRACE(-310811);
  if (list_.critType == 0) return 0;  // rows not loaded from a register
  std::vector<int32_t> markedIds;
  // Identifiers are kept instead of positions, since the new rows may come in another number or
  // order.
  for (size_t i = 0; i < list_.headers.size() && i < list_.marks.size(); ++i)
    if (list_.marks[i]) markedIds.push_back(+list_.headers[i].IdentDok);
  std::vector<OrderHeaderRecord> before(list_.loaded.data(), list_.loaded.data() + list_.loaded.size());
  // Copied to locals because both reads below need them and a failed read writes type and kind
  // back from here.
  const int type = list_.critType, table = list_.critTable, hall = list_.critHall, kind = list_.critKind,
            waiter = list_.critWaiter;
  list_.headers.Clear();
  int32_t record = -1;
  int loaded = 0;
  // All three bits of 0x16 must be set and the table bit clear: 0x17 passes the mask test, 0x06
  // does not. Takeaway orders are then read from GASTRO_RACHUNKI before the main read.
  if (type == GASTRO_RACHUNKI_NIEROZLICZONE && (kind & 0x16) == 0x16 && !(kind & kKindTable)) {
    loaded = list_.WczytajZamowienia(&list_.registerFile, GASTRO_RACHUNKI, table, hall, kKindTakeaway, &record, waiter);
    list_.registerFile.Close();
  }
  // A failed first read skips this one and keeps loaded at -1, which leads to the restore below.
  if (loaded != -1) loaded = list_.WczytajZamowienia(&list_.registerFile, type, table, hall, kind, &record, waiter);
  list_.registerFile.Close();
  if (loaded == -1) {
    // Not read: the rows stay as they were.
    list_.loaded.Clear();
    for (const OrderHeaderRecord& h : before) list_.loaded.Append(h, 16, "DeliveryBoard::Reload", "rows");
    list_.critType = type;
    list_.critKind = kind;
  }
  list_.SortRows();
  // ApplyView releases the lock of every order still marked. Clearing the marks first leaves the
  // locks held until RestoreMarks decides which to keep.
  list_.marks.assign(list_.headers.size(), 0);  // their locks stay with them
  ApplyView(view_);
  RestoreMarks(markedIds);
  return loaded == -1 ? -1 : 0;
}

// Works from memory alone, unlike Reload. Each header is copied over the loaded row with the same
// identifier; otherwise ApplyView would rebuild the view from the state before the command.
void DeliveryBoard::ReloadAfterCommand() {
  // The commands change the rows (driver, "w drodze"): the copy as loaded
  // takes them over before the rows are rebuilt; marks stay on their orders.
  std::vector<int32_t> markedIds;
  for (size_t i = 0; i < list_.headers.size(); ++i) {
    if (list_.marks[i]) markedIds.push_back(+list_.headers[i].IdentDok);
    for (size_t j = 0; j < list_.loaded.size(); ++j)
      if (list_.loaded[j].IdentDok == list_.headers[i].IdentDok) list_.loaded[j] = list_.headers[i];
  }
  list_.marks.assign(list_.headers.size(), 0);  // their locks stay with them
  ApplyView(view_);
  RestoreMarks(markedIds);
}

// Expects marks already sized to the headers and the given orders still locked. It takes no new
// locks, and looks through headers instead of displayed rows, so an order hidden by the search
// keeps its mark.
void DeliveryBoard::RestoreMarks(const std::vector<int32_t>& identifiers) {
  // The marks stay on their orders while they are shown; the locks of the
  // others go.
  for (int32_t id : identifiers) {
    bool kept = false;
    for (size_t i = 0; i < list_.headers.size(); ++i)
      if (list_.headers[i].IdentDok == id) list_.marks[i] = 1, kept = true;
    if (!kept) ReleaseMarkedOrder(id);
  }
  list_.markCount = CountMarked();
}

int DeliveryBoard::PrintAddresses() {
  MESORA_TRACE(-310805);
  if (actor_.deliveryRights & kRightNoAddressPrint) {
    ShowMessageBox("Uwaga"_mz, "Nie masz uprawnień do druku adresów"_mz, kWarning);
    return 1;
  }
  // These pointers lead into the list's own arrays, which ReloadAfterCommand rebuilds; they must
  // not be used after it.
  OrderHeaderRecord* rows = list_.headers.data();
  const int count = static_cast<int>(list_.headers.size());
  int32_t* marks = list_.marks.data();
  // Declining only skips the driver assignment; the addresses are printed all the same.
  if (actor_.type == kDriverOperatorType && CountMarked() > 0 &&
      ShowMessageBoxF("Uwaga"_mz, "Czy zaznaczonym zamówieniom przypisać kierowcę nr %d"_mz, kQuestion,
                      actor_.driverNumber) == kYes)
    UstalKierowceNaWynos(actor_.driverNumber, rows, marks, count);
  const int printed = PrintDeliveryAddresses(rows, marks, count, actor_.number, int(actor_.deliveryRights));
  // Orders go on the way only after a print that reported 0, so a failed print leaves them as they
  // were and still marked.
  if (printed == 0 && (actor_.deliveryRights & kRightOnTheWayAfterPrint)) {
    MarkOrdersOnTheWay(rows, marks, count, actor_.number);
    // Must come before the marks are cleared, or the locks would have no mark left to release them
    // by. With the marks gone, ReloadAfterCommand restores none.
    ReleaseMarks();
    list_.marks.assign(list_.headers.size(), 0);
  }
  // Also runs after a failed print, because the driver may already have been changed in the rows.
  ReloadAfterCommand();
  return printed == 0 ? 0 : 1;
}

// The driver comes from one of three sources: a separate login when the rights ask for it, the
// acting operator if he is a driver, else a typed number checked against the known drivers. Each
// early return leaves the orders unchanged.
int DeliveryBoard::ChangeDriver() {
  MESORA_TRACE(-310806);
  if (actor_.deliveryRights & kRightNoDriverChange) {
    ShowMessageBox("Uwaga"_mz, "Nie masz uprawnień do zmiany kierowcy"_mz, kWarning);
    return 1;
  }
  OrderHeaderRecord* rows = list_.headers.data();
  const int count = static_cast<int>(list_.headers.size());
  int32_t* marks = list_.marks.data();
  // Markable refuses orders on the way, but an order can get that status after it was marked,
  // since Reload and ReloadAfterCommand keep marks. Hence this check on the marked orders.
  if ((actor_.deliveryRights & kRightNoDriverChangeOnTheWay) && AnyOrderOnTheWay(rows, marks, count)) {
    ShowMessageBox("Uwaga"_mz, "Nie masz uprawnień do zmiany kierowcy\ndla zamówień 'w drodze'."_mz, kWarning);
    return 1;
  }
  int driver = 0;
  if (actor_.deliveryRights & kRightDriverChangeByLogin) {
    BoardOperator who;
    if (!DriverLoginHook()(&who)) return 1;
    // The hook can be replaced, so the type is checked here and not taken for granted from the
    // default login.
    if (who.type != kDriverOperatorType) {
      ShowMessageBox("Uwaga"_mz, "Nie jesteś operatorem typu KIEROWCA.\nAutoryzować może tylko taki operator."_mz,
                     kWarning);
      return 1;
    }
    driver = who.driverNumber;
  } else if (actor_.type == kDriverOperatorType) {
    driver = actor_.driverNumber;
  } else {
    driver = HostNumberPad("Podaj nr kierowcy"_mz, 999, 0, 0);
    // Zero or less from the number pad ends the command without a message.
    if (driver <= 0) return 1;
    // Only a driver's number goes on the orders.
    CKelner operators;
    operators.WczytajKelnerow(OperatorTypeMaskBit(kDriverOperatorType));
    bool known = false;
    // Operators are numbered from 1, and a null pointer ends the list.
    for (int i = 1; WaiterRecord* w = operators.GetOperator(i); ++i)
      known = known || (w->type == kDriverOperatorType && w->driverNumber == driver);
    if (!known) {
      ShowMessageBoxF("Uwaga"_mz, "Nie ma kierowcy nr %d."_mz, kWarning, driver);
      return 1;
    }
  }
  const int r = UstalKierowceNaWynos(driver, rows, marks, count);
  ReloadAfterCommand();
  return r == 0 ? 0 : 1;
}

int DeliveryBoard::Settle() {
  MESORA_TRACE(-310807);
  if (CountMarked() == 0) {
    ShowMessageBox("Uwaga"_mz, "Proszę najpierw zaznaczyć rachunki do rozliczenia."_mz, kWarning);
    return 1;
  }
  const int r = SettleDriver(list_.headers.data(), list_.marks.data(), static_cast<int>(list_.headers.size()),
                             actor_.number);
  // Settled orders leave the register: the rows are read again.
  if (list_.critType == 0 || Reload() != 0) ReloadAfterCommand();
  // SettleDriver reports success as 1, while this method returns 0 for it like the other commands.
  return r == 1 ? 0 : 1;
}

int DeliveryBoard::MarkOnTheWay() {
  MESORA_TRACE(-310808);
  if (actor_.deliveryRights & kRightNoOnTheWayMarking) {
    ShowMessageBox("Uwaga"_mz, "Nie masz uprawnień do oznaczania zamówień,\nże w są zamówieniami w drodze"_mz,
                   kWarning);
    return 1;
  }
  MarkOrdersOnTheWay(list_.headers.data(), list_.marks.data(), static_cast<int>(list_.headers.size()),
                     actor_.number);
  // In the kToDeliver view an order now on the way drops out, and RestoreMarks frees its lock; in
  // kAll it stays marked.
  ReloadAfterCommand();
  return 0;
}

}  // namespace mesora

namespace mesora {
namespace {

constexpr int kFirstPageButton = 17679;  // |<, <, >, >|
// The offset from this number is cast straight to BoardView, so the buttons must stand in the
// order of that enum.
constexpr int kFirstViewButton = 16650;  // the five views
constexpr int kNewButton = 16641, kFilterButton = 16642, kSettleButton = 16643, kPrintButton = 16644,
              kDriverButton = 16645, kOnTheWayButton = 16646;
constexpr int kWholeRangeKey = 0x3D00;

// Writes into the same record the dialog was started with. The key for the whole range fills the
// number, date and time bounds from the board and shows them; driver, hall, table and operator
// stay as entered.
class FilterWindow : public WDialogBase {
 public:
  FilterWindow(const DeliveryBoard& board, BoardFilterRecord& record) : board_(board), record_(record) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
      if (eventCode != dialogs::kCommand || controlId != kWholeRangeKey) return dialogs::kDefault;
      const BoardFilterBounds b = board_.WholeRange();
      record_.numberFrom = int16_t(b.numberFrom);
      record_.numberTo = int16_t(b.numberTo);
      PutText(record_.dateFrom, b.dateFrom.c_str());
      PutText(record_.dateTo, b.dateTo.c_str());
      PutText(record_.timeFrom, b.timeFrom.c_str());
      PutText(record_.timeTo, b.timeTo.c_str());
      HostUpdateDialogData(&record_, dialogs::kDataToControls);
      return dialogs::kHandled;
    });
  }

 private:
  const DeliveryBoard& board_;
  BoardFilterRecord& record_;
};

// Turns dialog events into calls on the board and repaints after them. The board knows rows only;
// the page number and the mapping of buttons to rows live here.
class BoardWindow : public WDialogBase {
 public:
  BoardWindow(CIdDokZamowienia& list, const BoardOperator& actor)
      : list_(list), board_(list, actor, list.displayFlags) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
  }
  int answer = 0;

 private:
  int ServeRefresh(int answer) {
    if (!refresh_) return answer;
    refresh_ = false;
    board_.Reload();
    // Rounds up: with 12 orders to a page, 25 rows give (25 + 11) / 12 = 3 pages.
    const int pages = (board_.RowCount() + kBoardOrdersPerPage - 1) / kBoardOrdersPerPage;
    // The reload may have left fewer pages, so the page is pulled back to the last one, or to 0
    // when no rows remain.
    page_ = std::min(page_, std::max(pages - 1, 0));
    Paint();
    return answer;
  }

  int Event(short id, short event) {
    MESORA_TRACE(-310809);
    if (event == dialogs::kStart) {
      board_.Start();
      const int flags = list_.displayFlags;
      const struct {
        int control, flag;
      } buttons[] = {{kNewButton, kBoardNew},          {kFilterButton, kBoardFilter},
                     {kSettleButton, kBoardSettle},    {kPrintButton, kBoardPrintAddresses},
                     {kDriverButton, kBoardChangeDriver}, {kOnTheWayButton, kBoardOnTheWay}};
      // The flag says "hidden", so a button whose display flag is set gets 0.
      for (const auto& b : buttons) HostSetControlFlag(b.control, dialogs::kHidden, (flags & b.flag) ? 0 : 1);
      for (int v = 0; v < 5; ++v) HostSetControlFlag(kFirstViewButton + v, dialogs::kHidden, (flags & kBoardFilters) ? 0 : 1);
      // Each order of the page on an order button of its own.
      for (int i = 0; i < kBoardOrdersPerPage; ++i) {
        auto* button = new OvZamowienieButton(this, kBoardFirstOrderButton + i, 0);
        // Once attached, the button belongs to the dialog. If attaching fails it is deleted here,
        // and the null entry makes Paint write plain text on the control instead.
        if (HostAttachControlObject(kBoardFirstOrderButton + i, button) != 0) {
          delete button;
          button = nullptr;
        }
        buttons_[i] = button;
      }
      HostSetDialogTimer(kBoardReloadMs);
      Paint();
      return dialogs::kDefault;
    }
    if (event == dialogs::kTick) {
      // The tick only asks for a reload; it is done once the event is over.
      refresh_ = true;
      return ServeRefresh(dialogs::kHandled);
    }
    if (event == dialogs::kClosing) {
      // Only closing with OK sets the chosen row; other endings leave it as it was.
      if (id == dialogs::kOk) ChooseFirstMarked();
      return dialogs::kDefault;
    }
    if (event == dialogs::kTypedKey) {
      const char c = static_cast<char>(id);
      if (c == '\b') board_.Backspace();
      else if (!board_.TypeCharacter(c)) return dialogs::kDefault;
      // A changed search gives other rows, and the old page might lie beyond the last of them.
      page_ = 0;
      Paint();
      return dialogs::kHandled;
    }
    if (event != dialogs::kCommand) return dialogs::kDefault;
    if (id >= kBoardFirstOrderButton && id < kBoardFirstOrderButton + kBoardOrdersPerPage) {
      // With 12 orders to a page, the third button of page 2 means row 2 * 12 + 2 = 26; both
      // counts start at 0.
      board_.ToggleMark(page_ * kBoardOrdersPerPage + (id - kBoardFirstOrderButton));
    } else if (id >= kFirstPageButton && id < kFirstPageButton + 4) {
      const int pages = (board_.RowCount() + kBoardOrdersPerPage - 1) / kBoardOrdersPerPage;
      const int last = pages > 0 ? pages - 1 : 0;
      const int step = id - kFirstPageButton;
      // Steps 0 to 3 are first, back, forward and last; back stops at 0 and forward at the last
      // page.
      page_ = step == 0 ? 0 : step == 1 ? std::max(0, page_ - 1) : step == 2 ? std::min(last, page_ + 1) : last;
    } else if (id >= kFirstViewButton && id < kFirstViewButton + 5) {
      // Choosing a view, even the current one, drops all marks and their locks.
      board_.ApplyView(static_cast<BoardView>(id - kFirstViewButton));
      page_ = 0;
    } else if (id == kNewButton) {
      HostEndDialog(kListNew);
      return dialogs::kHandled;
    } else if (id == kFilterButton) {
      BoardFilterRecord r{};
      FilterWindow filter(board_, r);
      // Marks are added only when the dialog ends with OK; any other end leaves the board as it
      // was.
      if (RunDialogWithSlots(&filter, 31877, &r) == dialogs::kOk) {
        BoardFilterBounds b;
        b.numberFrom = r.numberFrom;
        b.numberTo = r.numberTo;
        b.dateFrom = FieldText(r.dateFrom);
        b.dateTo = FieldText(r.dateTo);
        b.timeFrom = FieldText(r.timeFrom);
        b.timeTo = FieldText(r.timeTo);
        b.driver = r.driver;
        b.hall = r.hall;
        b.table = r.table;
        b.operatorNumber = r.operatorNumber;
        board_.MarkMatching(b);
      }
    } else if (id == kSettleButton) {
      board_.Settle();
    } else if (id == kPrintButton) {
      board_.PrintAddresses();
    } else if (id == kDriverButton) {
      board_.ChangeDriver();
    } else if (id == kOnTheWayButton) {
      board_.MarkOnTheWay();
    } else {
      return dialogs::kDefault;
    }
    // Reached after refused commands too, as a command may have changed rows or marks before it
    // failed.
    Paint();
    return dialogs::kHandled;
  }

  // Looks at displayed rows only, so a marked order hidden by the search is not found. With no
  // mark found, row 0 is chosen.
  void ChooseFirstMarked() {
    list_.chosenRow = 0;
    for (int row = 0; row < board_.RowCount(); ++row)
      if (board_.IsMarked(row)) {
        list_.chosenRow = static_cast<int16_t>(row);
        break;
      }
  }

  void Paint() {
    HostSetControlText(kBoardCaption, board_.Caption().c_str());
    HostSetControlText(kBoardSearchField, board_.SearchText());
    for (int i = 0; i < kBoardOrdersPerPage; ++i) {
      const int row = page_ * kBoardOrdersPerPage + i;
      const int control = kBoardFirstOrderButton + i;
      // Buttons past the last row are hidden; they are shown again below once a row falls on them.
      if (row >= board_.RowCount()) {
        HostSetControlFlag(control, dialogs::kHidden, 1);
        continue;
      }
      const OrderHeaderRecord& h = board_.Row(row);
      if (OvZamowienieButton* b = buttons_[i]) {
        // The order drawn by its button; a marked order shows its mark.
        FillOrderButtonState(&b->orders[0], WaiterName(h.NrOperatora).c_str(), &h);
        b->tableNumber = h.NrStolika;
        b->SetStatePicture(board_.IsMarked(row) ? 1 : 0);
        b->Refresh();
      } else {
        char text[200];
        // Used for a control without a button object; the name is cut to 40 characters.
        std::snprintf(text, sizeof text, "%s#%04d %.2f\n%.40s", board_.IsMarked(row) ? "\xFB " : "", h.NrZamowienia,
                      h.Wartosc / kMoneyScale, FieldText(h.WynosNazwa).c_str());
        HostSetControlText(control, text);
      }
      HostSetControlFlag(control, dialogs::kHidden, 0);
    }
    HostSetControlFlag(0, dialogs::kRepaint, 1);
  }

  // The waiter's name for an order button (read once a waiter).
  const std::string& WaiterName(int number) {
    auto found = waiterNames_.find(number);
    if (found != waiterNames_.end()) return found->second;
    WaiterRecord w{};
    CKelner operators;
    // An unknown or zero number is stored with an empty name as well, so it is not looked up again
    // at each repaint.
    std::string name = number > 0 && operators.FindOperatorByNumber(&w, number) > 0 ? FieldText(w.name) : "";
    // References into a std::map stay valid when more names are added, so the result can be held
    // safely across later calls.
    return waiterNames_.emplace(number, name).first->second;
  }

  CIdDokZamowienia& list_;
  DeliveryBoard board_;
  int page_ = 0;
  bool refresh_ = false;
  OvZamowienieButton* buttons_[kBoardOrdersPerPage] = {};  // the dialog's
  std::map<int, std::string> waiterNames_;
};

}  // namespace

int RunDeliveryBoard(CIdDokZamowienia& list, const BoardOperator& actor) {
  MESORA_TRACE(-310810);
  // A settlement cut short is finished before its orders are shown.
  FinishInterruptedSettlement();
  BoardWindow window(list, actor);
  const int r = RunDialogWithSlots(&window, 32192, nullptr);
  // Runs however the dialog ended, so no order stays locked once the board is closed.
  ReleaseMarkedOrders();
  // OK on an empty board would leave chosenRow at 0 with no such row, so it is reported as -1.
  if (r == kListOk && list.rowCount == 0) return -1;
  return r;
}

// A number of zero or less, or one that is not found, gives a default operator that carries just
// that number.
BoardOperator BoardOperatorOf(int operatorNumber) {
  CKelner operators;
  WaiterRecord w{};
  if (operatorNumber <= 0 || operators.FindOperatorByNumber(&w, operatorNumber) <= 0) {
    BoardOperator none;
    none.number = operatorNumber;
    return none;
  }
  return FromRecord(w);
}

int RunDeliveryBoardForWaiter(CIdDokZamowienia& list) { return RunDeliveryBoard(list, BoardOperatorOf(list.waiter)); }

}  // namespace mesora

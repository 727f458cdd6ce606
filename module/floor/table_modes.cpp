// The table modes of the working screen: choosing a mode, the tap on a
// table in each mode, and the screen's other commands.
#include "module/floor/table_modes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/billing/closed_list.h"
#include "module/billing/closing_journal.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/login/login.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/floor/main_view.h"
#include "module/floor/reservations_list.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/billing/cash_documents.h"
#include "module/kitchen/kuchnia.h"
#include "module/kitchen/phrase_dictionary.h"
#include "module/printing/print_jobs.h"
#include "module/operators/operator_list.h"
#include "module/operators/screen_services.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/order_window_opener.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {
namespace {

// JoinOrders and AssignCustomer go on only when the box answers exactly this value; whatever else
// it returns counts as a no.
constexpr int kAnswerYes = 0x5009;
constexpr int kAnswerOk = 0x5001;
// Both ends belong to the range. HandleViewCommand turns these ids away before it looks for a
// mode, so a mode command placed between them would never be recognised.
constexpr int kFirstTableCommand = 17665;
constexpr int kLastTableCommand = 17741;
constexpr int kKindTableOrTakeaway = kKindTable | kKindTakeaway;           // 3
// Offered by RemoveFinished only; the other actions on a bill leave the paid kind out of their
// choice.
constexpr int kKindFinished = kKindTable | kKindTakeaway | kKindPaid;       // 67
// Bits of StatusZam. DishCarried needs both to delete a bill's record, while RemoveFinished looks
// at the finished bit alone.
constexpr uint32_t kBillReady = 0x40;
constexpr uint32_t kBillFinished = 0x8000;
// General options (restaurant word).
constexpr uint16_t kKeepFinishedOrders = 0x0004;
constexpr uint16_t kCashMovesFiscal = 0x0008;
// The register number and three byte offsets into its current record. AssignCustomer reads that
// record as raw bytes, so the offsets have to agree with the record's layout.
constexpr int kContractorRegister = 35;
constexpr int kContractorSymbol = 36;
constexpr int kContractorValue = 192;
constexpr int kContractorNumber = 1532;

// Both lookups scan from the top and take the first match, so a mode or a command may stand in one
// row only; the last column may repeat. The literals are split after \x01 because a hex escape
// swallows every hex digit that follows: "\x01c" would become one character, and so would \x01
// followed by the D of "Dostarczenie".
const TableModeInfo kModes[] = {
    {ModeUnset, 17929, "\x01" "c\x01Tryb nieustalony", "", -1},
    {ModeOrder, 16642, "\x01" "c\x01Zamówienie"_mz, "Wskaż stolik"_mz, 0},
    {ModeMoveTable, 16643, "\x01" "c\x01Zamiana stolików"_mz, "Wybierz pierwotny stolik", 1},
    {ModeJoinTables, 16644, "\x01" "c\x01Łączenie stolików"_mz, "Wybierz stolik dołączany"_mz, 2},
    {ModeTransfer, 16645, "\x01" "c\x01Transfer operatora", "Wskaż stolik do przekazania innemu kelnerowi"_mz, 3},
    {ModeBill, 16646, "\x01" "c\x01Rachunek", "Wskaż stolik do rozliczenia"_mz, 4},
    {ModeNextOrder, 16647, "\x01" "c\x01Zamówienie (kolejne)"_mz, "Wskaż stolik - kolejne zamówienie na stoliku"_mz, 5},
    {ModeSplit, 16648, "\x01" "c\x01Podział zamówienia"_mz, "Wskaż stolik z zamówieniem do podziału"_mz, 6},
    {ModeClosedBills, 16652, "\x01" "c\x01Rachunki zamknięte na stoliku"_mz,
     "Wskaż stolik do pokazania zakończonych rach."_mz, 10},
    {ModeDelivered, 16653, "\x01" "c\x01" "Dostarczenie zamówienia na stolik"_mz,
     "Wskaż stolik, na który zaniesiono danie"_mz, 11},
    {ModeLimit, 16654, "\x01" "c\x01Ustawienie limitu kwoty zamówienia"_mz, "Wskaż stolik w celu ustalenia limitu"_mz, 12},
    {ModePersons, 16655, "\x01" "c\x01Ustawienie ilości osób do zamówienia"_mz,
     "Wskaż stolik w celu wprowadzenia ilości osób"_mz, 12},
    {ModeCustomer, 16656, "\x01" "c\x01Przypisanie klienta do rachunku",
     "Wskaż stolik - przypisanie klienta do zamówienia"_mz, 12},
    {ModeRemoveFinished, 16657, "\x01" "c\x01Usunięcie zakończonego zamówienia"_mz,
     "Wskaż stolik z zakończonym zamówieniem"_mz, 15},
    {ModeHotelGuest, 16658, "\x01" "c\x01Klient hotelowy", "Wskaż stolik dla gościa hotelowego"_mz, -1},
    {ModeReservation, 16721, "\x01" "c\x01Rezerwacja", "Wskaż stolik do rezerwacji"_mz, -1},
};
// Handed out for a mode without a row, so a caller can use the caption and hint without a null
// test.
const TableModeInfo kUnknownMode = {-1, 0, "\x01" "c\x01Nieznany tryb działania"_mz, "", -1};

// One tap: the view, the table tapped and the waiter's numbers.
struct Tap {
  // Borrowed for the length of the tap. The actions change the view's mode, source table and bills
  // through it, although the Tap itself is passed as const.
  CGlowneOkno* v;
  int table;    // the table's number
  int index;    // its place among the loaded tables
  int hall;     // the hall shown
  // The number that bills carry in NrOperatora, as opposed to v->operatorIndex, which the order
  // and settling windows take.
  int waiter;   // the logged-in waiter's number
};

// In a loaded table the number field is the assignment mark, not a record number:
// CStoliki::LoadAll zeroes it and LoadOperatorTables sets 1 for the tables in the waiter's list.
bool HasTableRights(const Tap& t) { return t.v->tables[t.index].number == 1; }

bool HasBill(const Tap& t) { return t.v->TableBillCount(t.hall, t.table) > 0; }

// Refused: no rights to the table.
int NoRights() {
  ShowNoTableRights();
  return kTableRefused;
}

int NoBill(const Tap& t) {
  ShowNoBillAtTable(t.table);
  return kTableRefused;
}

// Whether another waiter's order may be acted on with the right; when not,
// the locks go and the waiter is told.
bool MayTouch(const Tap& t, const OrderHeaderRecord& bill, uint16_t right) {
  // A bill with operator 0 belongs to nobody and is open to everyone. For a bill of operator 5
  // tapped by waiter 7, the answer depends on whether the bit passed in right is set in the
  // waiter's third rights word. On a refusal the locks are already dropped, so the caller can
  // return at once.
  if (bill.NrOperatora == 0 || bill.NrOperatora == t.waiter || (t.v->waiter.rights[2] & right)) return true;
  t.v->UnlockBillRecords();
  ShowOrderOfOtherOperator();
  return false;
}

// The waiter's report of the shift is printed: no more work on orders.
bool ReportDone(const Tap& t) {
  // Tells the waiter itself, so callers just stop. It uses nothing of the Tap but the view and the
  // waiter, which lets RefusedAfterReport call it without a table.
  if (!t.v->options.WaiterReportDone(nullptr, t.waiter)) return false;
  ShowMessageBoxF("Uwaga"_mz,
                  "Operator: %s. Wykonano już raport kelnera.\nNie można pracować do końca tej zmiany.\n"
                  "Wydrukuj raport zmiany w celu dalszej pracy."_mz,
                  0x2001, t.v->waiter.name);
  return true;
}

// The cash declaration a shift may require before work: true when work
// may go on.
CashDeclarationCheck g_cashDeclaration = nullptr;
// Until SetCashDeclarationCheck has installed a check, work may always go on.
bool CashDeclaredBeforeWork(const Tap& t) { return !g_cashDeclaration || g_cashDeclaration(t.v->options, t.waiter); }

// With lock 1 the chosen bill stays locked for this station, and the caller has to reach
// UnlockBillRecords on its later ways out. JoinOrders passes 0 and takes its two locks itself once
// both bills are known.
OrderChoiceCriteria Choice(int table, int hall, const char* title, int lock, int kind, int waiter) {
  OrderChoiceCriteria c;
  c.title = title;
  c.table = table;
  c.hall = hall;
  c.lock = lock;
  c.kindFlags = kind;
  c.waiter = waiter;
  return c;
}

// The waiter's default mode, its caption and an empty hint.
void DefaultMode(CGlowneOkno* v) {
  // Clearing sourceChosen drops a move or join left after its first tap, so its remembered table
  // cannot be used by a later tap.
  v->mode = static_cast<int16_t>(CGlowneOkno::DefaultModeOfWaiter(v->waiter));
  v->sourceChosen = 0;
  HostSetControlText(kModeCaption, CGlowneOkno::ModeCaption(v->mode));
  v->SetHint("");
}

// The hall's open bills read again and shown on the table buttons.
void ReloadBills(CGlowneOkno* v) {
  // When the register cannot be opened, the bills loaded earlier stay and the buttons are filled
  // from them.
  if (v->OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0) {
    v->LoadOpenBills(v->currentHall);
    v->ZamknijPlikRachunkow();
  }
  v->openFileTime = 0;
  v->FillTableButtons();
  v->tableListStale = 1;
}

// The end of every completed action.
int Close(CGlowneOkno* v) {
  // Closes no file: it reloads the bills and returns the screen to the waiter's default mode. Some
  // actions end here after a failure too, such as a limit that was turned down, so reaching it
  // does not prove that something was stored.
  ReloadBills(v);
  DefaultMode(v);
  return kTableRedraw;
}

// The view owns the catalogue, created on first use; callers borrow the pointer and must not
// delete it. LoadCatalogue runs on each call, not just after the creation.
CTowaryGastro* Catalogue(CGlowneOkno* v) {
  if (!v->catalogue) v->catalogue = std::make_unique<CTowaryGastro>();
  v->catalogue->LoadCatalogue(0);
  return v->catalogue.get();
}

// After a screen that may log another operator in, the view takes him over.
void TakeOverOperator(CGlowneOkno* v, short before) {
  // The order window gets a pointer to operatorIndex and may write through it. Comparing with the
  // value saved before the window opened is how a login made inside it is noticed.
  if (v->operatorIndex == before) return;
  v->shownOperator = -1;
  v->OperatorChange(false, false, false, dialogs::kCommand);
}

int OrderModes(const Tap& t, int mode) {
  // The order matters: once the report is printed, the cash check is not run at all, and the
  // rights to the table are looked at last.
  if (ReportDone(t) || !CashDeclaredBeforeWork(t)) return dialogs::kHandled;
  if (!HasTableRights(t)) return NoRights();
  const short before = t.v->operatorIndex;
  OpenOrderWindow(t.table, t.hall, &t.v->operatorIndex, mode, 0, 0, kKindTableOrTakeaway, Catalogue(t.v), 0);
  t.v->loginPrompted = 0;
  TakeOverOperator(t.v, before);
  return Close(t.v);
}

// The mode is left as it is, so the next tap comes back in the same mode and sourceChosen sends it
// to MoveOrder or JoinOrders. The hall is kept with the table because the target may lie in
// another hall. Which bill is meant is asked only at the second tap.
int FirstOfTwoTaps(const Tap& t) {
  if (!HasTableRights(t)) return NoRights();
  if (!HasBill(t)) return NoBill(t);
  t.v->sourceChosen = 1;
  t.v->sourceTable = t.table;
  t.v->sourceHall = t.hall;
  t.v->SetHint("Wybierz docelowy stolik");
  return kTableRedraw;
}

// The tapped table is the target here; rights to the source table were checked at the first tap. A
// refusal leaves sourceChosen set, so the waiter can tap another target without choosing the
// source again.
int MoveOrder(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (!HasTableRights(t)) return NoRights();
  const int order = ChooseOpenOrder(Choice(v->sourceTable, v->sourceHall, "Wskaż rachunek przenoszony"_mz, 1, kKindTableOrTakeaway, t.waiter));
  if (order <= 0) return kTableRefused;
  // A copy, because CRachunki::Current() is one shared buffer that later register reads overwrite,
  // and the notice below still needs this header.
  const OrderHeaderRecord bill = *CRachunki::Current();
  if (!MayTouch(t, bill, kRightMoveOthers)) return kTableRefused;
  if (RefusedForPendingClosing(order, "MoveOrder")) {
    v->UnlockBillRecords();
    return kTableRefused;
  }
  // Starts as a failure, so a register that cannot be opened is reported the same way as a change
  // that did not succeed.
  int failed = 1;
  if (v->OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0) {
    failed = v->SetBillTable(order, static_cast<int16_t>(t.hall), static_cast<int16_t>(t.table));
    v->UnlockBillRecords();
    v->ZamknijPlikRachunkow();
  } else {
    v->UnlockBillRecords();
  }
  if (failed) {
    ShowMessageBox("Uwaga"_mz, "Nie udało się przenieść rachunku na inny stolik."_mz, 0x3C008);
    return kTableRefused;
  }
  // Hall and table are the new place, while the source table goes in as a separate argument; the
  // bill copy still carries the old place. The notice points at the local copy, which lives until
  // this function returns.
  PrintOrder notice;
  notice.hall = t.hall;
  notice.table = t.table;
  notice.operatorNumber = t.waiter;
  notice.orderNumber = bill.NrZamowienia;
  notice.bill = &bill;
  PrintTableChangeNotice(notice, v->sourceTable, 0);
  return Close(v);
}

// The highest item and set numbers over the order's four lists.
void HighestNumbers(CZamowienie& order, int* items, int* sets) {
  *items = *sets = 0;
  // MaxItemNumber and MaxSetNumber are asked once per list by switching currentList, so the
  // caller's selection is saved and put back. The results start at 0, so an order without lines
  // gives no shift.
  const int kept = order.currentList;
  for (int l = 0; l < kOrderLists; ++l) {
    order.currentList = l;
    *items = std::max<int>(*items, order.MaxItemNumber());
    *sets = std::max<int>(*sets, order.MaxSetNumber());
  }
  order.currentList = kept;
}

// Reads the order of the identifier into the object (lists and header).
bool ReadOrder(CZamowienie& order, int identDok, const OrderHeaderRecord& header) {
  *CRachunki::Current() = header;
  // On a failed open there is nothing to close yet, so it returns directly.
  if (order.OtworzPlikZamowienia(identDok) != 0) return false;
  order.Ident_dok = identDok;
  const int read = order.WczytajZamowienie();
  // Closed before the result is judged, so a failed read does not leave the file open.
  order.ZamknijPlikZamowienia();
  // An order read only in part counts as a failure; JoinOrders would otherwise write it back
  // without the lines that were not read.
  return read == 0 && order.ContentsComplete();
}

// Writes the order's lists and its header: true when both are stored.
bool WriteOrder(CZamowienie& order, const OrderHeaderRecord& header) {
  *CRachunki::Current() = header;
  // The lists go first and the header only after them. False can therefore mean that the lists are
  // already stored, which is why JoinOrders writes B again after a failed save.
  if (order.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0) return false;
  return order.ZapiszNaglowekZamowieniaWOtwartych(0, 0) == 0;
}

// Releases no locks, so it fits only the checks made before JoinOrders locks the two bills.
int JoinRefusal(const char* text) {
  ShowMessageBox("Uwaga", text, 0x43C008);
  return kTableRefused;
}

// Adds the lines of order A, from the source table, to order B on the tapped table, then deletes
// A. The checks and both choices come first, without locks. Then both bills are locked, their
// orders read, A's lines renumbered and inserted into B in memory, B stored and A removed. B has
// to be stored before A is deleted, since until then A's file is the only stored copy of its
// lines.
int JoinOrders(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (!HasTableRights(t)) return NoRights();
  if (!HasBill(t)) return NoBill(t);
  if (ShowMessageBoxF("Uwaga"_mz, "Czy dołączyć rachunek ze stolika %d\ndo stolika %d?"_mz, 0x16006, v->sourceTable,
                      t.table) != kAnswerYes)
    return kTableRefused;
  const int a = ChooseOpenOrder(Choice(v->sourceTable, v->sourceHall, "Wskaż rachunek dołączany"_mz, 0, kKindTableOrTakeaway, t.waiter));
  if (a <= 0) return kTableRefused;
  // Good for the checks only: nothing is locked yet, so the header may still change. The join
  // itself works with lockedA and lockedB, filled when the locks are taken.
  const OrderHeaderRecord billA = *CRachunki::Current();
  if (billA.IdWydarzenia != 0) return JoinRefusal("Nie można łączyć zamówienia typu 'impreza'"_mz);
  if (!MayTouch(t, billA, kRightJoinOthersAway)) return kTableRefused;
  const int b = ChooseOpenOrder(Choice(t.table, t.hall, "Wskaż rachunek docelowy"_mz, 0, kKindTableOrTakeaway, t.waiter));
  if (b <= 0) return kTableRefused;
  const OrderHeaderRecord billB = *CRachunki::Current();
  // Possible when the same table is tapped twice: with a single bill on table 5, both choices
  // return it. Joining it to itself would double its lines and then delete the order.
  if (a == b) return JoinRefusal("Nie można przesuwać lub łączyć\ntego samego rachunku"_mz);
  if (billB.IdWydarzenia != 0) return JoinRefusal("Nie można łączyć zamówienia typu 'impreza'"_mz);
  if (!MayTouch(t, billB, kRightJoinIntoOthers)) return kTableRefused;

  // Both orders locked for this station; the locks stay until A is gone.
  if (v->OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
    ShowMessageBox("Uwaga"_mz, "Nie udało się otworzyć rejestru rachunków."_mz, 0x3C008);
    return kTableRefused;
  }
  char holder[hostapi::kHolderComputerSize] = {}, holderUser[hostapi::kHolderUserSize] = {};
  OrderHeaderRecord lockedA{}, lockedB{};
  // 0 means locked, a positive answer means another user holds the bill and holder names the
  // computer, a negative one that the bill is not there. A is tried only after B is locked; if A
  // fails, the unlock below also releases B.
  int held = v->LockBillRecord(b, holder, holderUser, &lockedB);
  if (held == 0) held = v->LockBillRecord(a, holder, holderUser, &lockedA);
  v->ZamknijPlikRachunkow();
  if (held != 0) {
    v->UnlockBillRecords();
    if (held > 0)
      ShowMessageBoxF("", "Nie można połączyć zamówień,\ngdy edytuje je inny użytkownik\n(%s)"_mz, 0x43C008, holder);
    else
      ShowMessageBox("Uwaga"_mz, "Nie odnaleziono rachunku do połączenia."_mz, 0x3C008);
    return kTableRefused;
  }

  // Neither order is one a closing cut short owns (checked before B is
  // written: A could not go then).
  if (RefusedForPendingClosing(a, "JoinOrders") || RefusedForPendingClosing(b, "JoinOrders")) {
    v->UnlockBillRecords();
    return kTableRefused;
  }
  // Drops the locks first, so any restoring of B has to be finished before this is called.
  auto fail = [v](const char* what) {
    v->UnlockBillRecords();
    ModuleLogLine("JoinOrders", what, "", false);
    ShowMessageBox("Uwaga"_mz, "Nie udało się połączyć rachunków.\nOba rachunki pozostały bez zmian."_mz, 0x3C008);
    return kTableRefused;
  };
  CZamowienie orderA, orderB;
  if (!ReadOrder(orderA, a, lockedA)) return fail("odczyt zamówienia dołączanego");
  if (!ReadOrder(orderB, b, lockedB)) return fail("odczyt zamówienia docelowego");
  int items = 0, sets = 0;
  // The shift is taken over B's four lists together, since the same two numbers are added in each
  // list. With 4 as B's highest item and 2 as its highest set, A's item 1 in set 1 becomes item 5
  // in set 3.
  HighestNumbers(orderB, &items, &sets);
  int before[kOrderLists];
  for (int l = 0; l < kOrderLists; ++l) {
    // B's own line count, kept for undoing the join: setting the count back cuts off the added
    // lines. This holds only as long as InsertItem with -2 puts new lines behind the existing
    // ones.
    before[l] = orderB.counts[l];
    ShiftJoinedLines(orderA.lists[l], orderA.counts[l], items, sets);
    orderB.currentList = l;
    // A failed insert leaves through fail before anything is written, so both stored orders are
    // still as they were.
    for (int i = 0; i < orderA.counts[l]; ++i)
      if (orderB.InsertItem(-2, &orderA.lists[l][i]) < 0) return fail("InsertItem");
  }
  orderB.currentList = 0;
  // B holds A's lines before A goes: a failed save of B keeps A whole.
  if (!WriteOrder(orderB, lockedB)) {
    // The failed save may have stored part of the joined order, so B is written once more with its
    // old counts and the header read under the lock.
    for (int l = 0; l < kOrderLists; ++l) orderB.counts[l] = before[l];
    WriteOrder(orderB, lockedB);
    return fail("zapis zamówienia docelowego");
  }
  *CRachunki::Current() = lockedA;
  if (orderA.UsunPlikZamowienia() != 0) {
    // A is still open: B takes back its own lines, so nothing is charged twice.
    for (int l = 0; l < kOrderLists; ++l) orderB.counts[l] = before[l];
    if (!WriteOrder(orderB, lockedB))
      ModuleLogF("PC=%s: X JoinOrders zamówienie %d zawiera pozycje zamówienia %d - NIEUDANE"_mz, GetCachedComputerName(),
                 b, a);
    return fail("usunięcie zamówienia dołączanego");
  }
  v->UnlockBillRecords();
  return Close(v);
}

// The table's rights, a bill on it, and the chosen order (locked for this
// station) that the waiter may act on: its identifier, with its header in
// *bill; otherwise 0 and the tap's answer in *answer. A bill whose closing
// was cut short is not handed to another waiter nor has its header
// changed until that closing is finished (refused with a message).
int ChooseBillToChange(const Tap& t, const char* title, OrderHeaderRecord* bill, int* answer) {
  *answer = kTableRefused;
  // The answer is preset to a refusal, so each return of 0 below already carries it.
  if (!HasTableRights(t)) {
    NoRights();
    return 0;
  }
  if (!HasBill(t)) {
    NoBill(t);
    return 0;
  }
  const int order = ChooseOpenOrder(Choice(t.table, t.hall, title, 1, kKindTableOrTakeaway, t.waiter));
  if (order <= 0) return 0;
  *bill = *CRachunki::Current();
  // MayTouch has released the lock itself when it answers false; the check for a pending closing
  // does not, hence the unlock there.
  if (!MayTouch(t, *bill, kRightActOnOthers)) return 0;
  if (RefusedForPendingClosing(order, "ChooseBillToChange")) {
    t.v->UnlockBillRecords();
    return 0;
  }
  // From here the lock belongs to the caller: each way out of TransferOrder, SetBillField and
  // AssignCustomer has to release it.
  return order;
}

int TransferOrder(const Tap& t) {
  CGlowneOkno* v = t.v;
  OrderHeaderRecord bill{};
  int answer = 0;
  const int order = ChooseBillToChange(t, "Wskaż rachunek transferowany"_mz, &bill, &answer);
  if (order <= 0) return answer;
  // -1 cancelled, -2 "BEZ OPERATORA": the order then belongs to nobody.
  const int chosen = ShowOperatorList(v->operators, 1);
  if (chosen == -1) {
    v->UnlockBillRecords();
    return kTableRefused;
  }
  // The list answers positions from 0 while GetOperatorNumber counts from 1, so the first row, 0,
  // asks for operator 1 of the list. The choice without an operator gives receiver 0.
  const int receiver = chosen >= 0 ? v->operators.GetOperatorNumber(chosen + 1) : 0;
  // Receiver 0 is an error only when a row was picked; with -2 it is the wanted value.
  if (chosen >= 0 && receiver <= 0) {
    v->UnlockBillRecords();
    ShowMessageBox("Uwaga"_mz, "Wybierz kelnera przejmującego zamówienie."_mz, 0x3C008);
    return kTableRefused;
  }
  if (v->waiter.rights[2] & kRightTransferConsent) {
    // Zeroed because the answer of ChooseOperator is ignored: the comma expression runs the login
    // and then compares just the number left in this record with the receiver's.
    WaiterRecord who{};
    if (ShowMessageBox("Uwaga"_mz,
                       "Masz włączoną opcję zapytania o zgodę kelnera.\nprzejmującego zamówienie.\n"
                       "Musi autoryzować przejęcie zamówienia."_mz,
                       0x36009) != kAnswerOk ||
        (ChooseOperator(&who), who.number != receiver)) {
      v->UnlockBillRecords();
      return kTableRefused;
    }
  }
  int failed = 1;
  if (v->OtworzPlikRachunkow(GASTRO_RACHUNKI) == 0) {
    failed = v->SetBillOperator(order, static_cast<int16_t>(receiver));
    v->UnlockBillRecords();
    v->ZamknijPlikRachunkow();
  } else {
    v->UnlockBillRecords();
  }
  // A failed transfer is reported but still ends the mode, unlike MoveOrder, which stays in its
  // mode to allow another try.
  if (failed) ShowMessageBox("Uwaga"_mz, "Nie udało się przekazać rachunku."_mz, 0x3C008);
  return Close(v);
}

int SettleBill(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (ReportDone(t)) return dialogs::kHandled;
  // Answers with a redraw instead of the usual refusal, after refilling the buttons; the mode
  // stays as it is.
  if (!HasTableRights(t)) {
    ShowNoTableRights();
    v->FillTableButtons();
    HostSetControlFlag(0, dialogs::kRepaint, 1);
    return kTableRedraw;
  }
  const int answer = SettleTableBill(t.hall, t.table, v->operatorIndex);
  // Has to come before the hint: it passes through DefaultMode, which empties the hint line and
  // would wipe out the message set next.
  Close(v);
  if (answer == 0) v->SetHint("Brak zamówień"_mz);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return kTableRedraw;
}

int SplitOrder(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (!HasTableRights(t)) {
    // Missing rights also end the split mode here, while a table without a bill or a split that
    // was not carried out leaves it on.
    ShowNoTableRights();
    v->FillTableButtons();
    DefaultMode(v);
    return kTableRedraw;
  }
  if (!HasBill(t)) return NoBill(t);
  if (SplitTableOrder(t.table, t.hall, v->operatorIndex, Catalogue(v)) != 0) return kTableRefused;
  return Close(v);
}

// Checks no rights to the table, as it only shows a list.
int ClosedBills(const Tap& t) {
  ShowClosedBillsList(t.table, t.hall, "Rachunki zamknięte na stoliku"_mz, t.waiter);
  return Close(t.v);
}

// The open-bill record of the identifier changed with the register open.
template <class Change>
int WithBillsOpen(CGlowneOkno* v, Change change) {
  // A register that does not open gives -1, the same sign the callbacks use for their own
  // failures, so callers need a single test for a negative result. The callback must return
  // normally, since nothing else closes the register.
  if (v->OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return -1;
  const int r = change();
  v->ZamknijPlikRachunkow();
  return r;
}

int DishCarried(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (!HasTableRights(t)) return NoRights();
  // Done before the test for a bill because a table may have a reservation notice and no bill.
  // When a notice was marked, the missing bill is not reported.
  const int acknowledged = v->AcknowledgeReservationNotice(t.hall, t.table, v->notices);
  if (acknowledged <= 0 && !HasBill(t)) return NoBill(t);
  const char* title = "Wskaż rachunek dostarczony na stolik"_mz;
  int order = ChooseOpenOrder(Choice(t.table, t.hall, title, 1, kKindReady, t.waiter));
  // Ready orders are offered first. Only the answer 0 leads to the wider choice; a negative answer
  // goes straight to the refusal below.
  if (order == 0) order = ChooseOpenOrder(Choice(t.table, t.hall, title, 1, kKindTableOrTakeaway, t.waiter));
  if (order <= 0) return kTableRefused;
  const OrderHeaderRecord bill = *CRachunki::Current();
  if (!MayTouch(t, bill, kRightActOnOthers)) return kTableRefused;
  // Status 0x8040 has both bits, so the record is deleted. With 0x8000 or 0x0040 alone the bill
  // stays and is marked as served.
  if ((bill.StatusZam & kBillFinished) && (bill.StatusZam & kBillReady)) {
    WithBillsOpen(v, [&] {
      return v->UsunRekordRachunkuWgStolikaSaliNrZamowienia(order, bill.NrSali, bill.NrStolika, bill.NrZamowienia);
    });
  } else {
    // An order not yet marked ready is taken off the kitchen first; a ready one skips this step.
    if (!(bill.StatusZam & kBillReady)) RemoveOrderFromKitchen(order, 0);
    WithBillsOpen(v, [&] { return v->UstawStatusZeDanieNaStoliku(order); });
  }
  v->UnlockBillRecords();
  const int answer = Close(v);
  v->CheckNotices();
  return answer;
}

// Modes 10 and 11: one field of the chosen bill, asked for and stored.
struct BillField {
  const char* prompt;   // the order list's title
  const char* failure;  // the bill could not be found again
  // Asks for the new value from the bill's: false when cancelled.
  bool (*ask)(const OrderHeaderRecord& bill, double* value);
  // Stores it into the record: false (with a message) when refused.
  bool (*store)(OrderHeaderRecord* bill, double value);
};

bool AskLimit(const OrderHeaderRecord& bill, double* value) {
  *value = bill.LimitKwoty;
  // The value goes in as the present limit and comes out as the one entered. An answer of 0 or
  // less counts as cancelled.
  return HostInputMoney("Podaj limit dla rachunku", value) > 0;
}

// The limit is compared with the record just read from the register, not with the copy from the
// time of the choice. For an order worth 50.00, the limits 0 and 50.00 are stored and 49.99 is
// refused. The small tolerance lets a rounding remainder near zero count as no limit.
bool StoreLimit(OrderHeaderRecord* bill, double limit) {
  // No limit (0) always; any other limit not below the order's value.
  if (std::fabs(limit) >= 0.00001 && limit < bill->Wartosc) {
    ShowMessageBox("Uwaga"_mz, "Limit musi być większy niż obecna wartość zamówienia"_mz, 0x3C008);
    return false;
  }
  bill->LimitKwoty = limit;
  return true;
}

bool AskPersons(const OrderHeaderRecord& bill, double* value) {
  // Only a negative answer means cancelled, so 0 persons can be stored. The number travels as a
  // double just to share the signature with the limit, and a whole number of this size survives
  // that exactly.
  const int n = HostNumberPad("Podaj ilość osób"_mz, 100, 2290, bill.IloscOsob);
  *value = n;
  return n >= 0;
}

bool StorePersons(OrderHeaderRecord* bill, double persons) {
  bill->IloscOsob = static_cast<int16_t>(persons);
  return true;
}

const BillField kLimitField = {"Wskaż rachunek w celu ustalenia limitu"_mz, "Błąd - nie ustawiono limitu!"_mz, AskLimit,
                               StoreLimit};
const BillField kPersonsField = {"Wskaż rachunek w celu ustalenia ilości osób"_mz,
                                 "Błąd - nie ustawiono ilości osób!"_mz, AskPersons, StorePersons};

// The value is asked for while the register is closed, so it is not held open during typing. The
// bill is then searched for again by its identifier, since its position may have changed; the lock
// from the choice is kept all the while.
int SetBillField(const Tap& t, const BillField& field) {
  CGlowneOkno* v = t.v;
  OrderHeaderRecord chosen{};
  int answer = 0;
  const int order = ChooseBillToChange(t, field.prompt, &chosen, &answer);
  if (order <= 0) return answer;
  double value = 0;
  if (!field.ask(chosen, &value)) {
    v->UnlockBillRecords();
    return kTableRefused;
  }
  const int r = WithBillsOpen(v, [&] {
    const int at = v->FindBillByIdent(order);
    if (at < 0) return -1;
    // 1 means that store refused the value and has already said why. It is kept apart from -1 so
    // that no second message appears below.
    if (!field.store(CRachunki::Current(), value)) return 1;
    return v->ZapiszRekordRachunku(at) == 0 ? 0 : -1;
  });
  if (r < 0) ShowMessageBox("Uwaga"_mz, field.failure, 0x3C008);
  v->UnlockBillRecords();
  return Close(v);
}

int AssignCustomer(const Tap& t) {
  CGlowneOkno* v = t.v;
  OrderHeaderRecord chosen{};
  int answer = 0;
  const int order = ChooseBillToChange(t, "Wskaż rachunek w celu przypisania klienta"_mz, &chosen, &answer);
  if (order <= 0) return answer;
  static const char* const kFailure = "Błąd - nie przypisano klienta do rachunku!"_mz;
  OrderHeaderRecord bill{};
  // This first pass only fetches the current header for the question and the contractor list. The
  // position it returns is not reused, because the register is closed again while the dialogs are
  // open.
  const int found = WithBillsOpen(v, [&] {
    const int at = v->FindBillByIdent(order);
    if (at >= 0) bill = *CRachunki::Current();
    return at;
  });
  // The single way out once the bill is locked: it unlocks, reloads and leaves the mode. Pass true
  // for a failure to be reported and false when the waiter gave up.
  auto end = [&](bool failed) {
    if (failed) ShowMessageBox("Uwaga"_mz, kFailure, 0x3C008);
    v->UnlockBillRecords();
    return Close(v);
  };
  if (found < 0) return end(true);
  if (bill.Opis[0] && ShowMessageBoxF("Uwaga"_mz, "Do rachunku przypisano klienta o symbolu:%s.\nCzy go zmienić?"_mz,
                                      0x16006, bill.Opis) != kAnswerYes)
    return end(false);
  if (HostSelectContractor(3068, 3, bill.IdentKon, "Gastro", 0) < 0) return end(false);
  RegisterDescriptor* d = HostGetRegisterDescriptor(kContractorRegister);
  // Points into the descriptor's own buffer, or is null when there is no descriptor or the
  // contractor was not loaded. The needed fields are copied out before the bills register is
  // opened.
  const auto* c = d && HostLoadContractor(-1) == 1 ? static_cast<const uint8_t*>(d->currentRecord) : nullptr;
  if (!c) return end(true);
  int32_t number = 0;
  int16_t value = 0;
  // memcpy because the buffer is plain bytes: it reads the number without relying on alignment or
  // on a typed view of the record.
  std::memcpy(&number, c + kContractorNumber, sizeof number);
  std::memcpy(&value, c + kContractorValue, sizeof value);
  // Filled with zeros and copied one byte short of its size, so the symbol is always terminated,
  // even when the source fills the whole field.
  char symbol[sizeof bill.Opis] = {};
  std::memcpy(symbol, c + kContractorSymbol, sizeof symbol - 1);
  const int written = WithBillsOpen(v, [&] {
    const int at = v->FindBillByIdent(order);
    if (at < 0) return -1;
    OrderHeaderRecord* h = CRachunki::Current();
    PutText(h->Opis, symbol);
    h->IdentKon = number;
    // The 16-bit value goes into the first two bytes of the reserved area; the rest of that area
    // stays as stored.
    std::memcpy(h->reserved448, &value, sizeof value);
    return v->ZapiszRekordRachunku(at) == 0 ? 0 : -1;
  });
  return end(written < 0);
}

int RemoveFinished(const Tap& t) {
  CGlowneOkno* v = t.v;
  if (!HasTableRights(t)) return NoRights();
  const int acknowledged = v->AcknowledgeReservationNotice(t.hall, t.table, v->notices);
  if (acknowledged <= 0 && !HasBill(t)) return NoBill(t);
  const int order = ChooseOpenOrder(Choice(t.table, t.hall, "Wskaż rachunek zakończony"_mz, 1, kKindFinished, t.waiter));
  // Unlike the other choices of a bill, leaving this list without a bill also ends the mode.
  if (order <= 0) {
    DefaultMode(v);
    return kTableRedraw;
  }
  const OrderHeaderRecord bill = *CRachunki::Current();
  if (!MayTouch(t, bill, kRightActOnOthers)) return kTableRefused;
  // The list can also offer bills that are not finished. Such a bill is left untouched, and the
  // mode ends all the same.
  if (bill.StatusZam & kBillFinished)
    WithBillsOpen(v, [&] {
      return v->UsunRekordRachunkuWgStolikaSaliNrZamowienia(order, bill.NrSali, bill.NrStolika, bill.NrZamowienia);
    });
  v->UnlockBillRecords();
  const int answer = Close(v);
  v->CheckNotices();
  return answer;
}

int Reservations(const Tap& t) {
  CGlowneOkno* v = t.v;
  // A tap that marks a notice does nothing more. The mode stays on, and the list of reservations
  // opens on a tap that finds no notice to mark.
  if (v->AcknowledgeReservationNotice(t.hall, t.table, v->notices) > 0) {
    v->SetHint("");
    return kTableRefused;
  }
  OpenReservations(t.table, t.hall, "Rezerwacje stolików"_mz, t.waiter);
  const int home = CGlowneOkno::HomeHall(v->waiter);
  // Returns to the waiter's home hall; when he has none, the hall in view is refreshed instead.
  v->RefreshHall(home > 0 ? home : v->viewHall, 0, 1);
  DefaultMode(v);
  return kTableRefused;
}

// 16650, 16732 and 16733 refuse a waiter whose report is done, as mode 1.
bool RefusedAfterReport(CGlowneOkno* v) {
  // No table is involved, hence the index -1. This Tap must not reach HasTableRights, which would
  // index the loaded tables with it.
  const Tap t{v, 0, -1, v->currentHall, v->waiter.number};
  return ReportDone(t);
}

int ChooseMode(CGlowneOkno* v, int mode) {
  if (mode == ModeRemoveFinished && !(v->options.Data().global.restaurantOptions & kKeepFinishedOrders)) {
    ShowMessageBox("Uwaga"_mz,
                   "Rachunki zakończone nie są pozostawiane.\nWłącz opcję globalną:\n"
                   "'Pozostaw zakończone zamówienia na stoliku'"_mz,
                   0x3C008);
    return dialogs::kHandled;
  }
  v->mode = static_cast<int16_t>(mode);
  // Move and join are the modes in which HandleTableCommand reads sourceChosen. Both are listed,
  // so choosing either again starts with the source table, even after a half-finished attempt.
  if (mode == ModeMoveTable || mode == ModeJoinTables || mode == ModeTransfer || mode == ModeBill ||
      mode == ModeReservation)
    v->sourceChosen = 0;
  HostSetControlText(kModeCaption, CGlowneOkno::ModeCaption(mode));
  v->SetHint(TableModeInfoOf(mode).hint);
  return kTableRedraw;
}

}  // namespace

// Passing null removes the check, and work is then no longer held back by it.
void SetCashDeclarationCheck(CashDeclarationCheck check) { g_cashDeclaration = check; }

// The reference points to static data, so it stays valid for the whole run.
const TableModeInfo& TableModeInfoOf(int mode) {
  for (const TableModeInfo& m : kModes)
    if (m.mode == mode) return m;
  return kUnknownMode;
}

int TableModeOfCommand(int command) {
  // Six commands lead to the unset mode: 17929 and 17932 to 17936. The loop below skips that
  // mode's row, as it is already dealt with here.
  if (command == 17929 || (command >= 17932 && command <= 17936)) return ModeUnset;
  for (const TableModeInfo& m : kModes)
    if (m.mode != ModeUnset && m.command == command) return m.mode;
  return -1;
}

// 0 means that a line has no number or belongs to no set, and it stays 0; shifting it would tie
// the line to a set of the other order. The sums are stored in 16 bits, so the highest number plus
// the shift must not exceed 32767.
void ShiftJoinedLines(OrderItemRecord* lines, int count, int itemShift, int setShift) {
  for (int i = 0; i < count; ++i) {
    if (lines[i].NrTowaru != 0) lines[i].NrTowaru = static_cast<int16_t>(lines[i].NrTowaru + itemShift);
    if (lines[i].NrZestawu != 0) lines[i].NrZestawu = static_cast<int16_t>(lines[i].NrZestawu + setShift);
  }
}

// Turns a tapped button into a Tap and passes it to the action of the mode. The login is checked
// first, then the button, then the shift report; rights to the table are left to the actions,
// since the closed bills and the reservations do without them.
int HandleTableCommand(CGlowneOkno* v, int controlId, int mode) {
  MESORA_TRACE(-610501);
  if (v->operatorIndex == 0) {
    ShowMessageBox("Uwaga"_mz, "Proszę się zalogować!"_mz, 0x2001);
    return dialogs::kHandled;
  }
  const int index = v->TableIndexOfButton(controlId);
  if (index < 0) {
    HostShowNotice("Nie odnaleziono stolika!");
    return dialogs::kHandled;
  }
  v->tappedTable = index;
  const Tap t{v, v->tables[index].table, index, v->currentHall, v->waiter.number};
  // A waiter whose report is printed changes no order in any mode (the
  // order and bill modes ask first about the cash too); the closed bills
  // and the reservations stay open to him.
  const bool changesOrders = mode == ModeMoveTable || mode == ModeJoinTables || mode == ModeTransfer ||
                             mode == ModeSplit || (mode >= ModeDelivered && mode <= ModeRemoveFinished);
  // The range test depends on the order of the mode values: a mode placed between ModeDelivered
  // and ModeRemoveFinished is stopped here too. The order modes and the bill mode are absent
  // because they call ReportDone themselves.
  if (changesOrders && ReportDone(t)) return dialogs::kHandled;
  switch (mode) {
    case ModeOrder:
    case ModeNextOrder:
    case ModeHotelGuest:
      return OrderModes(t, mode);
    case ModeMoveTable:
      // The same mode serves both taps; sourceChosen tells the second from the first.
      return v->sourceChosen ? MoveOrder(t) : FirstOfTwoTaps(t);
    case ModeJoinTables:
      return v->sourceChosen ? JoinOrders(t) : FirstOfTwoTaps(t);
    case ModeTransfer:
      return TransferOrder(t);
    case ModeBill:
      return SettleBill(t);
    case ModeSplit:
      return SplitOrder(t);
    case ModeClosedBills:
      return ClosedBills(t);
    case ModeDelivered:
      return DishCarried(t);
    case ModeLimit:
      return SetBillField(t, kLimitField);
    case ModePersons:
      return SetBillField(t, kPersonsField);
    case ModeCustomer:
      return AssignCustomer(t);
    case ModeRemoveFinished:
      return RemoveFinished(t);
    case ModeReservation:
      return Reservations(t);
    default:
      // Reached by the unset mode among others, as it has no action of its own.
      ShowMessageBox("Uwaga", "Najpierw wybierz tryb obsługi"_mz, 0x80001);
      return kTableRefused;
  }
}

// Sorts a command in three steps: table buttons are handed back to the caller, mode commands go to
// ChooseMode, and the rest is carried out here. kNotViewCommand tells the caller that the command
// was not dealt with.
int HandleViewCommand(CGlowneOkno* v, int controlId) {
  MESORA_TRACE(-610502);
  if (controlId >= kFirstTableCommand && controlId <= kLastTableCommand) return kNotViewCommand;
  const int mode = TableModeOfCommand(controlId);
  if (mode >= 0) return ChooseMode(v, mode);
  switch (controlId) {
    case 16649: {
      KitchenMessageOrder message;
      message.hall = v->currentHall;
      message.operatorNumber = v->waiter.number;
      PrintKitchenMessage(message);
      return dialogs::kHandled;
    }
    case 16650: {
      if (RefusedAfterReport(v)) return dialogs::kHandled;
      const short before = v->operatorIndex;
      // Table -1 opens the window without a tapped table. What follows is a refresh of the hall
      // and not Close, so this branch itself does not put the default mode back.
      OpenOrderWindow(-1, v->currentHall, &v->operatorIndex, 0, 0, 1, kKindTableOrTakeaway, Catalogue(v), 0);
      TakeOverOperator(v, before);
      v->RefreshHall(v->viewHall, 0, 0);
      return dialogs::kHandled;
    }
    case 16651:
      // With -1 in place of a table the list covers the whole hall.
      ShowClosedBillsList(-1, v->currentHall, "Rachunki zamknięte na sali"_mz, v->waiter.number);
      return dialogs::kHandled;
    case 16731:
      HostOpenCashDrawer();
      return dialogs::kHandled;
    case 16732:
    case 16733:
      if (RefusedAfterReport(v)) return dialogs::kHandled;
      RegisterCashInOut(controlId == 16733 ? 1 : 0, v->waiter.number,
                        (v->options.Data().global.restaurantOptions & kCashMovesFiscal) ? 1 : 0);
      return dialogs::kHandled;
    // Accepted without any action, so the caller does not see them as unknown commands.
    case 17416:
    case 17417:
    case 17418:
    case 17926:
    case 17930:
    case 17931:
      return dialogs::kHandled;
    default:
      return kNotViewCommand;
  }
}

// --- the reservation notices of a table

int CGlowneOkno::MarkReservationNoticed(int hall, int table, const NoticeList* list) {
  // Needs the reservations register open, as AcknowledgeReservationNotice leaves it. Marks the
  // first stored reservation of the table that is also in the notice list, one per call. 1 marked,
  // 0 nothing marked or a read or write failed, -1 no open register, no list or no usable index.
  MESORA_TRACE(-610310);
  if (!CRezerwacje::dataFile || !list) return -1;
  RegisterDescriptor* d = BoundModuleDescriptor(1285);
  const int32_t count = HostCountRegisterRecords(CRezerwacje::dataFile);
  if (count < 0) return -1;
  // The record count in the file differs from the one held, so the index table no longer matches
  // and is read again before positions are used.
  if (count != CRezerwacje::recordCount) {
    // Four bytes per entry plus room for ten more, so the size is not zero even for an empty
    // register.
    auto* fresh = static_cast<int32_t*>(std::malloc(size_t(count) * 4 + 40));
    if (!fresh || HostReadIndex(fresh, count, CRezerwacje::indexFile, 0, 0, 0) != 1) {
      std::free(fresh);
      return -1;
    }
    // The old table is freed only after the new one has been read in full; on a failure above it
    // stays in use together with its count.
    std::free(CRezerwacje::indexTable);
    CRezerwacje::indexTable = fresh;
    CRezerwacje::recordCount = count;
  }
  const NoticeEntry* e = NoticeEntries(list);
  ReservationRecord r;
  for (int32_t i = 0; i < CRezerwacje::recordCount; ++i) {
    if (od_fseek(CRezerwacje::dataFile, i, CRezerwacje::indexTable, d, &r) <= 0) return 0;
    if (r.number == 0 || r.hall != hall || r.table != table) continue;
    bool listed = false;
    // A reservation of this table that is not in the notice list is passed over, and the scan goes
    // on to the next record.
    for (int32_t k = 0; k < list->count && !listed; ++k) listed = e[k].reservation == r.number;
    if (!listed) continue;
    r.noticed = 1;
    return za_fseek(CRezerwacje::dataFile, i, CRezerwacje::indexTable, d, &r) > 0 ? 1 : 0;
  }
  return 0;
}

int CGlowneOkno::AcknowledgeReservationNotice(int hall, int table, const NoticeList* list) {
  MESORA_TRACE(-610311);
  // Callers test for a result above 0, so a register that does not open is treated like a table
  // without a notice.
  if (CRezerwacje::Open() != 0) return -1;
  const int marked = MarkReservationNoticed(hall, table, list);
  CRezerwacje::Close();
  // Runs after the register is closed, and also when nothing was marked, so the notices and the
  // hall are brought up to date in either case.
  CheckNotices();
  RefreshHall(hall, 0, 1);
  return marked;
}

}  // namespace mesora

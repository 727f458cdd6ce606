// The list dialogs of the bill: handing out, the payment correction and the
// returns.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunek.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/orders/ready_display.h"
#include "module/kitchen/pager.h"
#include "module/inc/list_paging.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Runs the three list dialogs of a bill over the same order lines, which sit in up to three lists
// shown as one run of rows. RunListDialog notes in activeDialog which dialog is open; HandleSlot
// then answers the host's requests for the row count and row texts, while HandleEvent3 and
// HandleEvent4 handle the commands that work on issueData and returnData. Commands change the
// lines in place, so the next drawing shows the new quantities. After such a change they set
// skipRow, which TakeRowLine consumes at the next row request.
constexpr int kList = 0x4001;
constexpr int kKeyF2 = 0x3C00, kKeyF3 = 0x3D00, kKeyF4 = 0x3E00, kKeyF5 = 0x3F00, kKeyF7 = 0x4100;
constexpr int kPlus = 0x002B, kMinus = 0x002D;
constexpr int kPagingKeys[] = {0x8400, 0x4900, 0x5100, 0x7600};
constexpr int kLinesList = 0x4001;
constexpr int kShowData = 0x1002;
constexpr int kYes = 0x5009, kYesNo = 0x2009;
// Byte offset of the handed-out quantity inside an OrderItemRecord; HandedOut and SetHandedOut
// must both go through it.
constexpr size_t kHandedOutAt = 452;
// The correction's form buttons and their amounts (hidden at first).
constexpr int kFormButtons[4] = {0x410C, 0x410E, 0x4110, 0x4112};
// Index k pairs a button with its amount field and with cash, card, voucher and cheque in
// HandleEvent3, so these tables must keep that order.
constexpr int kFormAmounts[4] = {0x4103, 0x4105, 0x4107, 0x4109};

// The second currency's name as the host gives it ("" when it has none).
const char* SecondCurrencyName() {
  // A null name becomes an empty text because the result goes straight to a %s in snprintf.
  const char* name = HostCurrencyName();
  return name ? name : "";
}

// Bit 0x100 must be set and 0x200 clear: status 0x100 is a component, 0x300 is not.
bool IsSetComponent(const OrderItemRecord& l) { return (l.Status & 0x300) == 0x100; }
bool IsSeparator(const OrderItemRecord& l) { return (l.Status & 0x4000) != 0; }

// Gives the style byte that precedes each cell's text. For Ilosc 2000, a handed-out 1000 keeps the
// base style, 2000 gives 3 and 3000 gives 2. The result is never 0, which would end the row text
// early.
char RowStyle(const OrderItemRecord& l, int32_t handedOut, bool withHandedOut) {
  char style = l.Ilosc == l.IloscKuchnia ? 1 : IsSetComponent(l) ? 5 : 4;
  if (withHandedOut && handedOut > 0) style = handedOut == l.Ilosc ? 3 : handedOut > l.Ilosc ? 2 : style;
  return style;
}

// The length is bounded by the field because a name that fills Nazwa has no terminating zero.
std::string LineName(const OrderItemRecord& line) {
  return std::string(line.Nazwa, strnlen(line.Nazwa, sizeof line.Nazwa));
}

}  // namespace

// Quantities are in thousandths, so value * 1000 / quantity is the unit price. A value of 180000
// for quantity 2000 gives 90000; against a full price of 100000 that is 10 percent. A unit price
// above the full one gives a negative percentage, and a quantity of zero or less gives 0.
double DiscountPercentFromValue(double value, double quantity, double fullPrice) {
  MESORA_TRACE(-5250);
  const double unit = quantity > 0 ? value * 1000.0 / quantity : fullPrice;
  return fullPrice > 0 ? (fullPrice - unit) * 100.0 / fullPrice : 0;
}

int32_t CRachunek::HandedOut(const OrderItemRecord& line) {
  MESORA_TRACE(-5251);
  int32_t v;
  std::memcpy(&v, reinterpret_cast<const char*>(&line) + kHandedOutAt, sizeof v);
  return v;
}

// Stores the quantity as given; keeping it from going below zero is the caller's job, as handOut
// in HandleEvent3 does.
void CRachunek::SetHandedOut(OrderItemRecord& line, int32_t quantity) {
  MESORA_TRACE(-5252);
  std::memcpy(reinterpret_cast<char*>(&line) + kHandedOutAt, &quantity, sizeof quantity);
}

// Walks the lists in order and skips null ones. With counts 3, 0 and 2, row 4 passes the first
// three rows and lands in list 2 at position 1. On false, for a negative row or one past the end,
// the outputs are left untouched.
bool CRachunek::RowToLine(int row, int* list, int* position) const {
  MESORA_TRACE(-5253);
  if (row < 0) return false;
  int before = 0;
  for (int l = 0; l < 3; ++l) {
    if (!lists[l]) continue;
    if (row < before + counts[l]) {
      *list = l;
      *position = row - before;
      return true;
    }
    before += counts[l];
  }
  return false;
}

const OrderItemRecord* CRachunek::TakeRowLine(int row) {
  MESORA_TRACE(-5265);
  // A row asked for right after a change is answered empty once: the host
  // then draws the list again.
  if (skipRow) {
    // Cleared at once, so a single request is answered empty and the following ones get their
    // lines again.
    skipRow = false;
    return nullptr;
  }
  int l = 0, i = 0;
  // The pointer leads into the live list, not to a copy.
  return RowToLine(row, &l, &i) ? &lists[l][i] : nullptr;
}

// Must count the same lists that RowToLine walks, or the host would ask for rows that have no
// line.
int CRachunek::RowCount() const {
  MESORA_TRACE(-5263);
  int n = 0;
  for (int l = 0; l < 3; ++l)
    if (lists[l]) n += counts[l];
  return n;
}

// Flattens the quantities of all lists into one row-ordered vector; HandleEvent4 finds a line's
// entry by the same order. The unary plus passes a temporary value, so push_back binds no
// reference to the record's field.
void CRachunek::KeepSoldQuantities() {
  MESORA_TRACE(-5254);
  soldQuantities.clear();
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i) soldQuantities.push_back(+lists[l][i].Ilosc);
}

// Builds a row for dialogs 1 and 2, with each cell ended by \r. The returned pointer leads into
// rowText and holds only until the next row is built; null means there is no such line.
const char* CRachunek::HandleEvent22(int row) {
  MESORA_TRACE(-5255);
  char text[512];
  // Row -2 asks for the summary under the list, not for a line.
  if (row == -2) {
    const double discount = LinesDiscount();
    if (IsNoAmount(discount) && currencyRate <= 0) return "";
    // The sign of the discount is told by the word, so the number is printed without it. A lines
    // value of 1000000 at rate 4 shows as 25.00 in the second currency; without a rate it shows
    // 0.00.
    std::snprintf(text, sizeof text, "%s: %.2f\r%.2f %s\r", discount > 0 ? "Rabat" : "Narzut",
                  std::fabs(discount) / 10000.0, currencyRate > 0 ? LinesValue() / currencyRate / 10000.0 : 0.0,
                  SecondCurrencyName());
    // The text moves from the local buffer to the member because the host reads it after this
    // method has returned.
    rowText = text;
    return rowText.c_str();
  }
  const OrderItemRecord* found = TakeRowLine(row);
  if (!found) return nullptr;
  const OrderItemRecord& line = *found;
  const std::string name = LineName(line);
  if (IsSeparator(line)) {
    // A separator keeps the same six cells as a normal row, with only the row number filled in.
    std::snprintf(text, sizeof text, "%d\r\r\r\r\r\r", row + 1);
  } else {
    const int32_t handed = HandedOut(line);
    const char s = RowStyle(line, handed, true);
    // Quantities and Rabat are in thousandths, the value in ten-thousandths: Ilosc 1500 prints as
    // 1.5 and WartoscBrutto 123400 as 12.34.
    std::snprintf(text, sizeof text, "%d\r%c%g\r%c%g\r%c%s\r%c%.2f\r%c%.2f\r", row + 1, s, line.Ilosc / 1000.0, s,
                  handed / 1000.0, s, name.c_str(), s, line.WartoscBrutto / 10000.0, s, line.Rabat / 1000.0);
  }
  rowText = text;
  return rowText.c_str();
}

// The return list has five cells, with the name before the quantity and no handed-out column; its
// pointer follows the same rowText rule as HandleEvent22.
const char* CRachunek::HandleEvent23(int row) {
  MESORA_TRACE(-5256);
  char text[512];
  if (row == -2) {
    std::snprintf(text, sizeof text, "Zwrot: %.2f (%s:%.2f)\r", LinesValue() / 10000.0, SecondCurrencyName(),
                  currencyRate > 0 ? LinesValue() / currencyRate / 10000.0 : 0.0);
    rowText = text;
    return rowText.c_str();
  }
  const OrderItemRecord* found = TakeRowLine(row);
  if (!found) return nullptr;
  const OrderItemRecord& line = *found;
  const char s = line.Ilosc == line.IloscKuchnia ? 1 : 4;
  std::snprintf(text, sizeof text, "%d\r%c%s\r%c%g\r%c%.2f\r%c%.2f\r", row + 1, s, LineName(line).c_str(), s, line.Ilosc / 1000.0, s,
                line.WartoscBrutto / 10000.0, s, line.Rabat / 1000.0);
  rowText = text;
  return rowText.c_str();
}

// The slot after kEventSlot serves the list and all others go to the base class. The result is a
// count for row -1 and otherwise a text pointer carried as an integer, with 0 as the fallback
// given to GuardedCallback.
intptr_t CRachunek::HandleSlot(int slot, short a, short b) {
  MESORA_TRACE(-5257);
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    if (a == -1) return RowCount();
    const char* t = activeDialog == 3 ? HandleEvent23(a) : HandleEvent22(a);
    return reinterpret_cast<intptr_t>(t);
  });
}

// activeDialog has to be set before the dialog starts, since the handlers called during the run
// choose their row layout and keys by it.
int CRachunek::RunListDialog(int which, int templateId, void* data) {
  MESORA_TRACE(-5258);
  activeDialog = which;
  const int key = RunDialogWithSlots(this, templateId, data, 2);
  activeDialog = 0;
  return key;
}

int CRachunek::RunIssueDialog() {
  MESORA_TRACE(-5259);
  return RunListDialog(1, 31934, &issueData);
}

int CRachunek::RunPaymentCorrectionDialog() {
  MESORA_TRACE(-5260);
  // The amount fields show złoty: while the dialog runs its record holds
  // the amounts so, and money (x10,000) again after it.
  const auto scale = [this](bool toZloty) {
    double* amounts[4] = {&issueData.cash, &issueData.card, &issueData.voucher, &issueData.cheque};
    for (double* a : amounts) {
      double v;
      std::memcpy(&v, a, sizeof v);
      // Rounding on the way back removes the binary error of the division, so 123400 shown as
      // 12.34 returns as exactly 123400.
      v = toZloty ? v / 10000.0 : std::round(v * 10000.0);
      std::memcpy(a, &v, sizeof v);
    }
  };
  scale(true);
  const int key = RunListDialog(2, 31865, &issueData);
  // Runs whatever key closed the dialog; leaving it out would keep issueData in złoty for later
  // users of the amounts.
  scale(false);
  return key;
}

int CRachunek::RunReturnDialog() {
  MESORA_TRACE(-5264);
  // Taken only while empty: the dialog lowers Ilosc itself, so a new snapshot at a second opening
  // would take the reduced quantities as the sold ones.
  if (soldQuantities.empty()) KeepSoldQuantities();
  return RunListDialog(3, 31884, &returnData);
}

// Serves both the hand-out and the correction dialog; the correction flag decides which keys
// apply, and a key of the other dialog is left to the default handling.
int CRachunek::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-5261);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    const bool correction = activeDialog == 2;
    if (eventCode == dialogs::kStart) {
      if (correction)
        for (int k = 0; k < 4; ++k) {
          HostSetControlFlag(kFormButtons[k], dialogs::kHidden, 1);
          HostSetControlFlag(kFormAmounts[k], dialogs::kHidden, 1);
        }
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    // Codes such as 0x8400 are negative as a short, so without this cast they would not match the
    // int constants.
    const int id = static_cast<unsigned short>(controlId);
    for (int key : kPagingKeys)
      if (id == key) return PageList(id) ? kLinesList : dialogs::kHandled;
    // Fetches the selected row and the typed amounts; RowToLine below would otherwise work on an
    // old row.
    HostUpdateDialogData(&issueData, dialogs::kControlsToData);
    int l = 0, i = 0;
    const bool onLine = RowToLine(issueData.row, &l, &i) && !IsSeparator(lists[l][i]);
    // Adds to what is already handed out and stops at zero. An excess is only warned about: with
    // Ilosc 2000 and 1500 handed out, one more piece stores 2500 and shows the message.
    auto handOut = [&](int32_t more) {
      OrderItemRecord& line = lists[l][i];
      const int32_t handed = HandedOut(line) + more;
      SetHandedOut(line, handed < 0 ? 0 : handed);
      if (handed > line.Ilosc) ShowMessageBox("Uwaga", "Przekroczono ilość zamówioną!"_mz, 0x2001);
      skipRow = true;
      return kShowData;
    };
    switch (id) {
      case kKeyF2: {
        if (!onLine) return dialogs::kHandled;
        // The input starts from the whole ordered quantity, and the number entered is added to the
        // handed-out one, not put in its place.
        double quantity = lists[l][i].Ilosc / 1000.0;
        if (HostInputNumber("Ilość wydawana"_mz, &quantity, 0, 1000000, 3) != 1) return dialogs::kHandled;
        return handOut(static_cast<int32_t>(std::lround(quantity * 1000)));
      }
      case kPlus:
        return onLine ? handOut(1000) : dialogs::kHandled;
      case kMinus:
        // Nothing handed out means nothing to take back; a remainder under one piece, such as 500,
        // ends at 0 through the floor in handOut.
        if (!onLine || HandedOut(lists[l][i]) <= 0) return dialogs::kHandled;
        if (ShowMessageBox("Uwaga", "Czy zmniejszyć ilość wydaną o jeden?"_mz, kYesNo) != kYes) return dialogs::kHandled;
        return handOut(-1000);
      case kKeyF3: {
        if (correction) return dialogs::kDefault;
        // "Nr na TV": the order's number to the ready-order display, three
        // datagrams (the display may miss one).
        int sent = 0;
        for (int k = 0; k < 3; ++k)
          if (ReadyNumberDatagram(orderNumber) == 0) ++sent;
        // One datagram that went out is enough; the failure is logged only when all three returned
        // an error.
        if (sent == 0)
          ModuleLogStepF("CRachunek::HandleEvent3", false, "numer zamówienia nr %d na ekranie"_mz, orderNumber);
        return dialogs::kHandled;
      }
      case kKeyF4: {
        // "Przywołaj": the guest's pager, for the order's own waiter, hall
        // and table.
        CallOrderPager(1, orderNumber, bill.NrOperatora, bill.NrSali, bill.NrStolika, "CRachunek::HandleEvent3");
        return dialogs::kHandled;
      }
      case kKeyF5:
        if (!correction) return dialogs::kDefault;
        // The manager is the operator at the station, whoever the waiter.
        if (!actingKnown || acting.type != kOperatorManager) {
          ShowMessageBox("Uwaga", "Zamiana form płatności dostępna tylko\ndla operatora typu 'Menedżer'"_mz, 0x2001);
          return dialogs::kHandled;
        }
        // The button hides itself once the form buttons and amounts are revealed; the start event
        // hides those again at the next opening.
        HostSetControlFlag(kKeyF5, dialogs::kHidden, 1);
        for (int k = 0; k < 4; ++k) {
          HostSetControlFlag(kFormButtons[k], dialogs::kHidden, 0);
          HostSetControlFlag(kFormAmounts[k], dialogs::kHidden, 0);
        }
        return kShowData;
      case kKeyF7:
        if (!correction) return dialogs::kDefault;
        // The tip is not among the amounts that RunPaymentCorrectionDialog rescales.
        HostInputMoney("Napiwek", &tip);
        return dialogs::kHandled;
      default:
        break;
    }
    // The chosen form takes the whole value of the lines and the other three drop to zero, so a
    // button replaces the split and does not add to it. A lines value of 456000 is written as
    // 45.60.
    for (int k = 0; correction && k < 4; ++k) {
      if (id != kFormButtons[k]) continue;
      double* amounts[4] = {&issueData.cash, &issueData.card, &issueData.voucher, &issueData.cheque};
      double values[4] = {0, 0, 0, 0};
      values[k] = LinesValue() / 10000.0;  // the fields show złoty
      for (int j = 0; j < 4; ++j) std::memcpy(amounts[j], &values[j], sizeof values[j]);
      // Pushed to the controls at once, because the next command copies the controls back over
      // issueData.
      HostUpdateDialogData(&issueData, dialogs::kDataToControls);
      return kShowData;
    }
    return dialogs::kDefault;
  });
}

// The return is entered by editing Ilosc of the bill's own lines, so LinesValue serves as the
// refund amount.
int CRachunek::HandleEvent4(short controlId, short eventCode) {
  MESORA_TRACE(-5262);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    const int id = static_cast<unsigned short>(controlId);
    for (int key : kPagingKeys)
      if (id == key) return PageList(id) ? kLinesList : dialogs::kHandled;
    HostUpdateDialogData(&returnData, dialogs::kControlsToData);
    switch (id) {
      case kKeyF2: {
        int l = 0, i = 0;
        if (!RowToLine(returnData.row, &l, &i)) return dialogs::kHandled;
        // At most what the receipt sold of the line.
        int index = i;
        // Rebuilds the line's place in soldQuantities: with counts 3 and 2 in lists 0 and 2 and a
        // null list between, position 1 of list 2 is entry 4. An entry beyond the vector allows a
        // return of 0.
        for (int k = 0; k < l; ++k) index += lists[k] ? counts[k] : 0;
        const double sold = index < static_cast<int>(soldQuantities.size()) ? soldQuantities[index] / 1000.0 : 0;
        double quantity = lists[l][i].Ilosc / 1000.0;
        if (HostInputNumber("Ilość zwracana"_mz, &quantity, 0, sold, 3) != 1) return dialogs::kHandled;
        lists[l][i].Ilosc = static_cast<int32_t>(std::lround(quantity * 1000));
        // Has to follow each change of Ilosc, as the refund total is taken from the lines.
        RecalcOrderItem(&lists[l][i], 0);
        skipRow = true;
        return kShowData;
      }
      // Clears the return on all lines; soldQuantities stays, so F2 can still raise each one up to
      // what was sold.
      case kKeyF4:
        for (int l = 0; l < kOrderLists; ++l)
          for (int i = 0; lists[l] && i < counts[l]; ++i) {
            lists[l][i].Ilosc = 0;
            RecalcOrderItem(&lists[l][i], 0);
          }
        skipRow = true;
        return kShowData;
      case kKeyF3: {
        // A 64-bit sum keeps many 32-bit quantities from overflowing.
        int64_t total = 0;
        for (int l = 0; l < kOrderLists; ++l)
          for (int i = 0; lists[l] && i < counts[l]; ++i) total += lists[l][i].Ilosc;
        if (total == 0) {
          ShowMessageBox("Uwaga", "Proszę wprowadzić ilości zwracanych towarów"_mz, 0x2001);
          return dialogs::kHandled;
        }
        if (ShowMessageBoxF("Uwaga", "Kwota zwrotu dla klienta: %.2f. Wykonać zwrot?"_mz, kYesNo,
                            LinesValue() / 10000.0) != kYes)
          return dialogs::kHandled;
        // Only a confirmed refund reaches the default handling; an empty return or a refusal ends
        // as handled.
        return dialogs::kDefault;
      }
      default:
        return dialogs::kDefault;
    }
  });
}

}  // namespace mesora

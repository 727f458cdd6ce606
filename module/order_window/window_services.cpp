// The order window's hotel-credit opening, its sales simulation (a
// manager's demonstration mode feeding random commands to the window), the
// automatic-close value of its dialogs, the idle mark, the tickets issued
// for some products, and its commands of the kitchen preview, the clock and
// the clipboard.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/hotels/hotel.h"
#include "module/orders/rachunki.h"
#include "module/core/binding.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/kitchen_display/kitchen_terminal.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/order_window.h"
#include "module/order_window/product_panel.h"
#include "module/order_window/window_services.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kOpenBillsRegister = 1858;
constexpr int kYes = 0x5009;
constexpr int kKeyCtrlV = 0x0016;
constexpr int kSimulationA = 0x0001;
constexpr int kSimulationB = 0x0002;
constexpr int kKeyF12 = 0x8600;
// Buttons the simulation presses: products of the current group from
// 17734, groups from 17756.
constexpr int kSimulatedProducts = 17734, kSimulatedProductCount = 20;
// Product buttons run from 17734 to 17753 and group buttons from 17756 to 17770, so a random
// offset must stay below its count or the press lands on some other control.
constexpr int kSimulatedGroups = 17756, kSimulatedGroupCount = 15;
constexpr int kSimulatedClose = 16747;
constexpr int kSimulatedKitchen = 16795;
constexpr int kSimulatedDelivery = 16802;
// Price not typed, weight not typed, add-on missing, weight not confirmed.
constexpr uint16_t kSimulationClearedMarks = 0x1430;
// Windows gives 259 as the exit code of a process that is still running, so a program that really
// ends with 259 is taken as running too.
constexpr int kStillActive = 259;
// The ticket forms of products and their fields.
constexpr int kTicketRegister = 177;
constexpr int kTicketCopiesDialog = 1717;
constexpr size_t kTicketNumberAt = 1451, kTicketNumberSize = 32;
constexpr size_t kTicketPlainNumberAt = 1484, kTicketPlainNumberSize = 16;
constexpr size_t kTicketDescriptionAt = 2115, kTicketDescriptionSize = 100;
constexpr size_t kTicketLabelAt = 2326, kTicketLabelSize = 16;

bool NoLimit(double limit) { return std::fabs(limit) < 0.00001; }

// The field is zeroed whole and at most size - 1 bytes are copied, so it stays terminated and
// keeps nothing of its former text: a 16-byte field holds 15 characters and the rest is cut. The
// caller must have checked that the record reaches at + size.
void PutField(unsigned char* record, size_t at, size_t size, const char* text) {
  std::memset(record + at, 0, size);
  std::memcpy(record + at, text, std::min(std::strlen(text), size - 1));
}

}  // namespace

// Works on the current bill header in memory and, for a non-zero `bill`, repeats the change in the
// stored record. An order already tied to a reservation is offered its removal; any other one goes
// to the choice of a reservation. With bill 0 nothing is written to the file, and a newly marked
// order returns kHotelCreditGoOn instead of kOpenRan.
int CZamowienie2::MarkHotelCredit(int bill, OrderHeaderRecord* local) {
  MESORA_TRACE(-6180001);
  // A bill whose closing was cut short keeps its hotel status (the
  // closing's hotel charge takes it) until that closing is finished.
  if (bill != 0 && RefusedForPendingClosing(bill, "MarkHotelCredit")) {
    UnlockBillRecords();
    return kOpenNothing;
  }
  CHotelDialog hotel;
  OrderHeaderRecord* header = CRachunki::Current();
  *local = *header;
  // Kept whole before anything changes, so that a failed write further down can put the header
  // back.
  const OrderHeaderRecord before = *header;
  if (local->IdRezerwacjiHotel != 0) {
    HotelReservationRecord r{};
    const int found = hotel.GetBillReservation(&r, local, 1);
    // One byte fewer than the field is copied into a zeroed buffer, so the name is terminated even
    // when it fills the whole field.
    char guest[sizeof r.guest] = {};
    std::memcpy(guest, r.guest, sizeof guest - 1);
    int answer = 0;
    if (found != 0)
      answer = ShowMessageBox("Uwaga",
                              "To zamówienie jest ustawione jako hotelowe.\n"
                              "Czy chcesz usunąć status zamówienia hotelowego?"_mz,
                              0x16006);
    else if (NoLimit(r.amountLimit))
      answer = ShowMessageBoxF("Uwaga",
                               "To zamówienie jest ustawione jako hotelowe.\nPokój: %d %s\n"
                               "Czy chcesz usunąć status zamówienia hotelowego?"_mz,
                               0x16006, r.room, guest);
    else
      answer = ShowMessageBoxF("Uwaga",
                               "To zamówienie jest ustawione jako hotelowe.\nPokój: %d Limit: %.2f %s\n"
                               "Czy chcesz usunąć status zamówienia hotelowego?"_mz,
                               0x16006, r.room, r.amountLimit / 10000.0, guest);
    // Anything but an explicit yes, a closed box included, leaves the reservation in place and
    // lets the bill's lock go.
    if (answer != kYes) {
      UnlockBillRecords();
      return kOpenOnlyShown;
    }
    // A zero reservation number is what marks an order as not a hotel one. Only this number is
    // cleared; the room and the limit are carried on below as they were.
    local->IdRezerwacjiHotel = 0;
  } else if (hotel.ChooseReservation(local) != 0) {
    UnlockBillRecords();
    return kOpenOnlyShown;
  }
  // The number, the limit and the room belong together and are copied as a set, here and again
  // into the stored record.
  header->IdRezerwacjiHotel = local->IdRezerwacjiHotel;
  header->LimitKwoty = local->LimitKwoty;
  header->NrPokoju = local->NrPokoju;
  if (bill != 0) {
    // The open bill takes the status where it is stored; when that cannot
    // be done the order stays as it was and nothing is said to be marked.
    bool stored = false;
    if (OtworzPlikRachunkow(kOpenBillsRegister) != 0) {
      ShowMessageBox("Uwaga", "Błąd - nie można otworzyć pliku rachunków!"_mz, 0x3C008);
    } else {
      // The position found is also the one written back to. Just the three hotel fields of that
      // record are replaced, so the rest of the stored bill stays as it was read.
      const int n = FindBillByIdent(bill);
      if (n < 0) {
        ShowMessageBox("Uwaga", "Błąd - nie można odczytać danych o rachunku!"_mz, 0x3C008);
      } else {
        OrderHeaderRecord* record = CRachunki::Current();
        record->IdRezerwacjiHotel = local->IdRezerwacjiHotel;
        record->LimitKwoty = local->LimitKwoty;
        record->NrPokoju = local->NrPokoju;
        stored = ZapiszRekordRachunku(n) == 0;
        if (!stored) ShowMessageBox("Uwaga", "Błąd - nie można zapisać danych o rachunku!"_mz, 0x3C008);
      }
      // The file is closed only if it was opened, and before the bill's lock is released, whether
      // or not the write succeeded.
      ZamknijPlikRachunkow();
    }
    UnlockBillRecords();
    if (!stored) {
      *CRachunki::Current() = before;
      ModuleLogF("PC=%s: %c PokazOknoZamowienia - status hotelowy rachunku %d niezapisany", GetCachedComputerName(),
                 'X', bill);
      return kOpenNothing;
    }
  }
  // The status was taken off, so there is no room or limit to announce.
  if (local->IdRezerwacjiHotel == 0) return kOpenRan;
  // Limits are held in ten-thousandths: 1500000 shows as 150.00.
  ShowMessageBoxF("Uwaga", "Oznaczono jako zamówienie na  kredyt hotelowy\nPokój:%d\nLimit: %.2f"_mz, 0x2001,
                  local->NrPokoju, local->LimitKwoty / 10000.0);
  return bill == 0 ? kHotelCreditGoOn : kOpenRan;
}

// Makes one random step and hands the result back: a control to press in `command`, or `handled`
// set to 1 when the step did its work itself. Both stay 0 when there is nothing to do. A draw up
// to 3 presses a product, 4 to 6 ends the order, 7 changes the group, 8 clears line marks and a
// higher one tries the kitchen.
void CZamowienie2::TestStep(int* command, int* handled, int ticks) {
  MESORA_TRACE(-6180002);
  *command = 0;
  *handled = 0;
  if (!salesSimulation || ticks == 0) return;
  const int products = productPanel ? productPanel->Search().Count(productPanel->CurrentGroup()) : 0;
  const int groups = catalogue ? catalogue->Groups().Count() : 0;
  // The draw is limited to the groups that exist and to the 15 buttons: 40 groups still draw among
  // 15, 4 groups among 4. With no groups it gives 0, which means no press.
  const auto groupButton = [&] {
    return groups > 0 ? kSimulatedGroups + HostRandom(std::min(groups, kSimulatedGroupCount)) : 0;
  };
  const int r = HostRandom(11);
  if (r <= 3) {
    if (products > 0) *command = kSimulatedProducts + HostRandom(std::min(products, kSimulatedProductCount));
  } else if (r <= 6) {
    if (salesSimulation == kSimulationB && !(status & kOrderTakeaway)) {
      // A delivery order: the address form gets the order's number.
      char text[16];
      std::snprintf(text, sizeof text, "#%d", orderNumber);
      // The texts and keys are sent before the command goes back to the caller, so they are
      // already there when the form it opens asks for input.
      for (int i = 0; i < 4; ++i) {
        HostTypeText(text);
        HostPushKey(kKeyF12);
      }
      *command = kSimulatedDelivery;
    } else if (CheckAddOnsBeforeApprove(0) != 0) {
      *command = kSimulatedClose;
    } else {
      *command = groupButton();
    }
  } else if (r == 7) {
    *command = groupButton();
  } else if (r == 8) {
    // Clears the four marks on the lines of the first three lists and leaves the other bits alone:
    // 0x1630 becomes 0x0200. A list that has not been allocated is skipped.
    for (int l = 0; l < 3; ++l)
      for (int i = 0; lists[l] && i < counts[l]; ++i) lists[l][i].Status &= static_cast<uint16_t>(~kSimulationClearedMarks);
    itemsListChanged[0] = 1;
    *handled = 1;
  } else if (CheckAddOnsBeforeKitchen(1) != 0) {
    *command = kSimulatedKitchen;
  }
}

// Works as a switch: while a simulation runs, either key stops it, whichever one started it.
// Otherwise `key` becomes the mode that TestStep reads. The operator check comes first, so
// stopping needs a manager as well.
int CZamowienie2::SimulationCommand(int key) {
  MESORA_TRACE(-6180003);
  // The simulation closes orders in cash and sends to the kitchen: a
  // manager's tool only.
  if (windowOperator.type != kOperatorTypeManager) {
    ShowMessageBox("Uwaga", "Symulacja sprzedaży wymaga uprawnień kierownika."_mz, 0x3C008);
    return dialogs::kHandled;
  }
  if (salesSimulation) {
    HostSetDialogTimer(1000);
    ShowMessageBox("Uwaga", "Wyłączono tryb symulacji"_mz, 0x2001);
    salesSimulation = 0;
    return dialogs::kHandled;
  }
  if (ShowMessageBox("Uwaga", "Czy przełączyć program w tryb demonstracyjny\nsymulacja sprzedaży na Mesora?"_mz,
                     0x16006) != kYes)
    return dialogs::kHandled;
  // The delay in thousandths on the pad: 100 ms unless another is typed.
  const int typed = HostNumberPad("Podaj czas opóźnienia klawiszy w ms"_mz, 10000 * 1000, 0, 100 * 1000);
  // A negative answer means the pad was cancelled, and neither the timer nor the mode has been
  // touched yet.
  if (typed < 0) return dialogs::kHandled;
  // The pad's thousandths become whole milliseconds: 100000 gives 100. A typed 0 or a fraction
  // such as 500 would give 0, so it is raised to 1.
  const int delay = std::clamp(typed / 1000, 1, 10000);
  // The seed is the mode itself, so each start of the same mode begins from the same point of the
  // random sequence.
  HostSeedRandom(static_cast<uint32_t>(key));
  HostSetDialogTimer(delay);
  simulationTicks = 0;
  salesSimulation = key;
  return dialogs::kHandled;
}

// Gives milliseconds, so 30 seconds return 30009. Outside self-service, or with no abandon time
// set, the result is 0.
int CZamowienie2::DialogAutoCloseTime() const {
  return windowMode == kWindowSelfService && abandonSeconds > 0 ? abandonSeconds * 1000 + 9 : 0;
}

// With `check` 0 the idle time starts now, replacing an earlier mark. Otherwise it starts only
// once the started program has ended, and only if no mark is set; the program is then forgotten,
// so its exit code is not asked for again.
void CZamowienie2::MarkIdleStart(int check) {
  MESORA_TRACE(-6180004);
  if (check == 0) {
    idleMoment = Time64();
    return;
  }
  if (idleMoment != 0 || startedProgram == 0) return;
  const int code = HostProgramExitCode(startedProgram);
  if (code == kStillActive) return;
  // The program has ended: the idle time starts now.
  idleMoment = Time64();
  startedProgram = 0;
}

int TicketCopiesOfLine(const OrderItemRecord& line) {
  if (!(line.Status3 & 0xC000)) return 0;
  if (!(line.Status3 & 0x8000)) return 1;
  // Quantities are in thousandths: 2500 gives 2 tickets, and 400 would give 0 and is raised to 1.
  return std::max(1, static_cast<int>(line.Ilosc / 1000));
}

// Asks for the number of tickets with `copies` as the suggestion, then fills one form record and
// issues it that many times. The product and warehouse must be made current before the product is
// loaded, and each failed step ends the work before anything is issued.
void CZamowienie2::IssueItemTickets(int copies, int product, short warehouse) {
  MESORA_TRACE(-6180005);
  const int asked = HostNumberPad("Ilość biletów"_mz, 999, kTicketCopiesDialog, copies);
  if (asked <= 0) return;
  RegisterDescriptor* d = HostGetRegisterDescriptor(kTicketRegister);
  auto* record = d ? static_cast<unsigned char*>(HostInitRegisterBuffer(d, 255)) : nullptr;
  // The label is the field that ends furthest into the record, at byte 2342, so this one check
  // covers the other fields written below.
  if (!d || !record || d->recordSize < kTicketLabelAt + kTicketLabelSize) return;
  std::memset(record, 0, d->recordSize);
  *HostCurrentProductNumberRef() = product;
  *HostCurrentWarehouseRef() = warehouse;
  // Success is 1 here, while the form calls below report it with 0.
  if (HostLoadProduct(-1, 0) != 1) return;
  if (HostBeginRegisterForm(d, record) != 0) return;
  char text[40];
  // The number goes in twice, padded and plain: order 37 gives #0037 here and 37 in the next
  // field.
  std::snprintf(text, sizeof text, "#%04d", orderNumber);
  PutField(record, kTicketNumberAt, kTicketNumberSize, text);
  std::snprintf(text, sizeof text, "%d", orderNumber);
  PutField(record, kTicketPlainNumberAt, kTicketPlainNumberSize, text);
  // One byte longer than the order's description, which may fill its array without a terminator.
  char description[sizeof opis + 1] = {};
  std::memcpy(description, opis, sizeof opis);
  PutField(record, kTicketDescriptionAt, kTicketDescriptionSize, description);
  PutField(record, kTicketLabelAt, kTicketLabelSize, orderLabel);
  if (HostIssueRegisterForm(d, record, asked) != 0)
    ModuleLogF("PC=%s: %c bilety towaru %d nie wydane", GetCachedComputerName(), 'X', product);
}

void AttachClockButton(int controlId) {
  MESORA_TRACE(-6180007);
  auto* clock = new OvZegarekButton(controlId);
  // On success the control holds the clock, so it must not be deleted here; on refusal it is still
  // ours to free. It is started only once attached.
  if (HostAttachControlObject(controlId, clock) != 0) {
    delete clock;
    return;
  }
  clock->Start();
}

int CZamowienie2::WindowServicesCommand(int command) {
  MESORA_TRACE(-6180006);
  switch (command) {
    case kCmdKitchenPreview: {
      {
        // The inner block ends the overlay's life as soon as the preview returns, so the veil is
        // gone before the list is rebuilt.
        OrderScreenOverlay overlay;
        ShowKitchenPreview();
      }
      RebuildCurrentList();
      return dialogs::kShowData;
    }
    case kCmdClock:
      watchDog.Activate(1);
      return dialogs::kHandled;
    case kKeyCtrlV: {
      char text[256] = {};
      // The clipboard text is entered as typed characters, so it goes wherever typing would go; an
      // empty clipboard types nothing.
      if (HostClipboardText(text, sizeof text) > 0) HostTypeText(text);
      return dialogs::kHandled;
    }
    case kSimulationA:
    case kSimulationB:
      return SimulationCommand(command);
    // Tells the caller that the command does not belong to this group, unlike kHandled, which ends
    // its processing.
    default:
      return kNotMine;
  }
}

}  // namespace mesora

// The pre-bill and the takeaway slip from the order window: the order is
// saved, checked and printed on the printers of the bill (or takeaway)
// role without being closed. A printed pre-bill marks the order (0x20) so
// the waiter's prohibitions after a pre-bill apply from then on.
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/mazovia.h"
#include "module/orders/rachunki.h"
#include "module/core/messages.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/buttons/order_commands.h"
#include "module/order_window/user_programs.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr int kTakeawaySlip = 0x4158;
// "Zakazy" (rights word 4).
constexpr uint16_t kNoPreBillBeforeKitchen = 0x0040;
constexpr uint16_t kNoSecondPreBill = 0x0400;

void Refuse(const char* text) { ShowMessageBox("Uwaga", text, 0x3C008); }

bool AnyLineForKitchen(const CZamowienie2& w) {
  for (int l = 0; l < 3; ++l)
    for (int i = 0; w.lists[l] && i < w.counts[l]; ++i)
      if (LineWaitsForKitchen(w.lists[l][i])) return true;
  return false;
}

}  // namespace

// The window's order as a print job takes it, over the saved header.
PrintOrder PrintViewOf(CZamowienie2& w, const OrderHeaderRecord* header) {
  PrintOrder v;
  for (int l = 0; l < kOrderLists; ++l) {
    v.lists[l] = w.lists[l];
    v.counts[l] = w.lists[l] ? w.counts[l] : 0;
  }
  v.hall = w.stoliki.currentHall;
  v.table = w.tableNumber;
  v.operatorNumber = w.windowOperator.number;
  v.orderNumber = w.orderNumber;
  v.deliveryWord = header->WynosSposobDostawy;
  v.description = header->Opis;
  v.bill = header;
  return v;
}

int CZamowienie2::PreBillCommand(int command) {
  MESORA_TRACE(-6690001);
  const bool takeaway = command == kTakeawaySlip;
  if (CountNonEmptyLists() == 0) return dialogs::kHandled;
  OrderHeaderRecord* h = SaveForFinishing();
  if (!h) return dialogs::kHandled;
  // The window's label and card go with the order; the flags stay the
  // order's own.
  if (orderLabel[0]) {
    std::memset(h->Opis, 0, sizeof h->Opis);
    std::memcpy(h->Opis, orderLabel, strnlen(orderLabel, sizeof orderLabel));
  }
  std::memset(h->KartaRabatowa, 0, sizeof h->KartaRabatowa);
  std::memcpy(h->KartaRabatowa, cardBlock.holder, strnlen(cardBlock.holder, sizeof h->KartaRabatowa - 1));
  ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  if (!CheckAddOnsBeforeBill(1)) return dialogs::kHandled;
  const uint16_t forbid = Prohibitions();
  if ((forbid & kNoSecondPreBill) && PreBillPrinted()) {
    Refuse("Brak uprawnień do wielokrotnego druku\nrachunku wstępnego."_mz);
    return dialogs::kHandled;
  }
  if ((forbid & kNoPreBillBeforeKitchen) && AnyLineForKitchen(*this)) {
    Refuse("Brak uprawnień wydruku rach. wstępnego\nprzed wysłaniem do kuchni."_mz);
    return dialogs::kHandled;
  }
  if (CheckOrderLimit()) return dialogs::kHandled;
  if (const int promotions = ZastosujPromocjeZProgramu(*this); promotions == 2 || promotions == 3)
    itemsListChanged[0] = 1;
  if (const int next = RunUserProgramHook(kProgramBillPrint); next > 0)
    HandleEvent(static_cast<short>(next), dialogs::kCommand);
  // What the program or the command changed is printed as it now stands.
  h = CRachunki::Current();
  const PrintOrder view = PrintViewOf(*this, h);
  const int printed = takeaway ? PrintTakeawaySlip(view, driverNumber) : PrintBill(view, 1);
  if (printed != 0) {
    Refuse("Nic nie wydrukowano."_mz);
  } else if (!takeaway) {
    status |= kOrderPreBill;
    h->StatusZam |= kOrderPreBill;
    lineSaveResult = ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr);
    ZapiszNaglowekZamowieniaWOtwartych(1, 0);
  }
  itemsListChanged[0] = 1;
  RefreshOrderedItemsList();
  return dialogs::kShowData;
}

}  // namespace mesora

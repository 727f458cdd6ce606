// Quantities of order lines from outside the keyboard: weight barcodes and
// the confirmation of weights measured after preparation.
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/core/time_charges.h"
#include "module/inc/trace.h"
#include "module/order_window/order_input.h"
#include "module/order_commands/weights.h"
#include "module/order_window/zamowienie2.h"
#include "module/inc/run_dialog.h"

namespace mesora {
namespace {

// Puts scanned weights onto order lines. One path fills a single line handed in by the caller, the
// other searches lists 0 to 2 for a line whose symbol matches the code. Both read a code through
// the dialog, let the host decode it into a product symbol and a quantity, and finish in
// SetWeighed; a failed check returns before a line is touched.
constexpr uint16_t kWeightMissing = 0x0020;
constexpr uint16_t kWeightFromBarcode = 0x0800;
constexpr uint16_t kWeightToConfirm = 0x1000;
constexpr int kCodeBuffer = 256;

void ErrorTones() {
  static const int32_t tones[] = {1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 1800, 60, 1, 2000, 60, 1, 0};
  HostPlayTones(tones);
}

// One scanned or typed code into buf: false when cancelled or empty.
bool ReadOneCode(char (&buf)[kCodeBuffer]) {
  CSzybkieWczytanieWagiDialog dialog(buf, kCodeBuffer);
  if (dialog.ReadCode() != 0) return false;
  buf[kCodeBuffer - 1] = 0;
  // ReadCode also returns 0 for an empty code, so the empty buffer is told apart here.
  return buf[0] != 0;
}

// Moves the status bits together with the quantity and leaves the others alone: 0x1021 becomes
// 0x0801. The bit set here is what makes a later scan refuse or pass over the line.
void SetWeighed(OrderItemRecord& line, int32_t quantity) {
  line.Ilosc = quantity;
  line.Status = static_cast<uint16_t>((line.Status & ~(kWeightMissing | kWeightToConfirm)) | kWeightFromBarcode);
}

}  // namespace

int CSzybkieWczytanieWagiDialog::ReadCode() {
  MESORA_TRACE(-31220);
  if (!buffer_ || size_ <= 0) return 1;
  std::memset(buffer_, 0, static_cast<size_t>(size_));
  // The template's field holds 255 characters and a zero: a smaller buffer
  // of the caller gets the code through a full-size record.
  char record[kCodeBuffer] = {};
  // HandleEvent works on the field through data_, so it points at the local record just while the
  // dialog runs.
  data_ = record;
  const int r = RunDialogWithSlots(this, 31866, record);
  data_ = nullptr;
  if (r == dialogs::kCancel || r == -1) return 1;
  record[kCodeBuffer - 1] = 0;
  std::snprintf(buffer_, static_cast<size_t>(size_), "%s", record);
  return 0;
}

int CSzybkieWczytanieWagiDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    MESORA_TRACE(-31225);
    return ScanOnlyFieldEvent(eventCode, data_, kCodeBuffer, timers_);
  });
}

int CZamowienie2::WeightFromBarcode(OrderItemRecord* line) {
  MESORA_TRACE(-31221);
  if (!line) return 1;
  if (line->Status & kWeightFromBarcode) {
    ShowMessageBox("Uwaga", "Towar ma już wprowadzoną ilość\npoprzez kod wagowy."_mz, 0x2001);
    return 1;
  }
  char code[kCodeBuffer] = {};
  if (!ReadOneCode(code)) return 1;
  char product[kCodeBuffer] = {};
  int32_t quantity = 0, second = 0;
  // Only the low 16 bits of the answer are tested; zero there means the code was not decoded.
  if ((HostDecodeWeightBarcode(code, product, &quantity, &second, 0, 0, 0) & 0xFFFF) == 0) {
    ShowMessageF("Uwaga", "Kod:%s nie jest kodem wagowym."_mz, 0x2001, code);
    return 1;
  }
  // One byte longer than the field and zeroed, so the copy ends with a zero even when the symbol
  // fills its field.
  char symbol[sizeof line->Symbol + 1] = {};
  std::memcpy(symbol, line->Symbol, sizeof line->Symbol);
  if (std::strcmp(product, symbol) != 0) {
    ShowMessageF("Uwaga", "Zdekodowany kod:%s nie\u00A0pasuje\ndo\nkodu produktu:%s"_mz, 0x2001, product, symbol);
    return 1;
  }
  SetWeighed(*line, quantity);
  return 0;
}

// Returns -1 when nothing waits or no code was given, 1 when no line waits any more, and 0
// otherwise: both after a refused code and after a line filled while others still wait.
int CZamowienie2::ConfirmWeightByBarcode() {
  MESORA_TRACE(-31222);
  auto waiting = [this] {
    int n = 0;
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < counts[l]; ++i)
        if (lists[l][i].Status & kWeightToConfirm) ++n;
    return n;
  };
  if (waiting() == 0) {
    ShowMessageBox("Uwaga", "W zamówieniu nie ma produktów,\nktóre wymagają zatwierdzenia wagi."_mz, 0x2001);
    return -1;
  }
  char code[kCodeBuffer] = {};
  if (!ReadOneCode(code)) return -1;
  char product[kCodeBuffer] = {};
  int32_t quantity = 0, second = 0;
  if ((HostDecodeWeightBarcode(code, product, &quantity, &second, 0, 0, 0) & 0xFFFF) == 0) {
    ErrorTones();
    ShowMessageF("Uwaga", "Odczytany kod:%s\nnie jest kodem wagowym."_mz, 0x2001, code);
    return 0;
  }
  OrderItemRecord* found = nullptr;
  for (int l = 0; l < 3 && !found; ++l)
    for (int i = 0; i < counts[l] && !found; ++i) {
      OrderItemRecord& line = lists[l][i];
      // With two lines of the same product, the first scan fills the first line and the second
      // scan passes over it to the next.
      if (line.Status & kWeightFromBarcode) continue;
      // The length test keeps a longer code from matching on its first characters, which strncmp
      // alone would accept.
      if (strncmp(line.Symbol, product, sizeof line.Symbol) == 0 && std::strlen(product) < sizeof line.Symbol)
        found = &line;
    }
  if (!found) {
    ErrorTones();
    ShowMessageF("Uwaga", "W zamówieniu nie ma produktu o kodzie %s,\nktóry wymaga zatwierdzenia wagi."_mz, 0x2001,
                 product);
    return 0;
  }
  // The weighed dish is prepared already: all of it counts as sent.
  SetWeighed(*found, quantity);
  found->IloscKuchnia = quantity;
  RecalcOrderItem(found, 0);
  if (waiting() == 0) {
    static const int32_t done[] = {1800, 60, 100, 1800, 60, 1, 0};
    HostPlayTones(done);
    ShowMessageBox("Uwaga", "Zatwierdzono wszystkie produkty."_mz, 0x2001);
    return 1;
  }
  static const int32_t one[] = {1800, 60, 1, 0};
  HostPlayTones(one);
  return 0;
}

}  // namespace mesora

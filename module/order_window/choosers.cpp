// The order window's button-list choosers and the choice lists they show.
#include "module/order_window/choosers.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

// Runs the order window's choosers and supplies their rows. A Choose method stores what the list
// is about in the window, then RunWindowChooser shows the buttons, whose rows come back through
// WindowRows to the HandleEvent method of that list number. The answer is a row number, so the
// fixed rows at the top of each list and the offsets in the Choose methods must change together.
// Texts built for a row share rowText_, so each one lasts only until the next is built.
constexpr uint16_t kOwnPrice = 0x8000;  // a loaded barcode with a price of its own
constexpr char kTabs[] = "\x01tl10l32l38p46\x01";

// Gives the rows of one of the window's choice lists to a chooser.
class WindowRows : public WDialogBase {
 public:
  WindowRows(CZamowienie2& window, int list) : window_(window), list_(list) {}
  intptr_t HandleSlot(int slot, short a, short b) override {
    return GuardedCallback<intptr_t>(0, [&] { return Rows(slot, a, b); });
  }

 private:
  intptr_t Rows(int slot, short a, short b) {
    // Only the slot of the list being shown is answered here, so one window can serve several
    // lists without mixing their rows.
    if (slot != list_) return WDialogBase::HandleSlot(slot, a, b);
    switch (list_) {
      case 22: return window_.HandleEvent22(a, b);
      case 27: return window_.HandleEvent27(a, b);
      case 28: return window_.HandleEvent28(a, b);
      case 31: return window_.HandleEvent31(a, b);
      default: return 0;
    }
  }

  CZamowienie2& window_;
  int list_;
};

}  // namespace

OvSelectCzesci::OvSelectCzesci(HostThunk* rows, void* owner)
    : OvSelectCombo(rows, owner, nullptr, kChooserTemplate, 0x4102, kChooserButtons, 3, 0, 5) {
  MESORA_TRACE(-312471);
  SetupCombo(28, 2);
}
OvSelectCzesci::~OvSelectCzesci() = default;

OvSelectBarkod::OvSelectBarkod(HostThunk* rows, void* owner)
    : OvSelectCombo(rows, owner, nullptr, kChooserTemplate, 0x4102, kChooserButtons, 3, 0, 5) {
  MESORA_TRACE(-312472);
  SetupCombo(48, 2);
}
OvSelectBarkod::~OvSelectBarkod() = default;

int RunWindowChooser(CZamowienie2& window, int list, bool packages) {
  MESORA_TRACE(-312473);
  WindowRows rows(window, list);
  HostThunk* thunk = HostMakeThunk(&rows, list);
  int answer = dialogs::kCancel;
  if (packages) {
    OvSelectBarkod chooser(thunk, &window);
    answer = chooser.Select(0);
    ReleaseButtonListDialog(&chooser);
  } else {
    OvSelectCzesci chooser(thunk, &window);
    answer = chooser.Select(0);
    ReleaseButtonListDialog(&chooser);
  }
  // The thunk is released last, because the chooser draws its rows through it and is gone only
  // after its block ends.
  HostReleaseThunk(thunk);
  return answer;
}

intptr_t CZamowienie2::HandleEvent31(short row, short /*eventCode*/) {
  MESORA_TRACE(-312474);
  // Two fixed rows precede the discounts, so discount i stands in row i + 2.
  if (row == -1) return definedDiscounts.Count() + 2;
  if (row == 0) return reinterpret_cast<intptr_t>("\x01" "c\x01" "Wyjdź"_mz);
  if (row == 1) return reinterpret_cast<intptr_t>("\x01" "c\x01" "Anuluj wszystkie"_mz);
  const DiscountDefinitionRecord* d = definedDiscounts.At(row - 2);
  if (!d) return 0;
  rowText_ = std::string("\x01" "c\x01") + d->description;
  return reinterpret_cast<intptr_t>(rowText_.c_str());
}

intptr_t CZamowienie2::HandleEvent28(short row, short /*eventCode*/) {
  MESORA_TRACE(-312475);
  const int separators = CountSeparatorLines(courseChoiceList);
  // Separators divide the order into one more course than there are lines, and the row for the
  // whole order adds another. Two separators give four rows: the whole, then courses 1, 2 and 3.
  if (row == -1) return separators + 2;
  if (row == 0) return reinterpret_cast<intptr_t>("\x01" "c\x01" "Całość"_mz);
  if (row < 0 || row > separators + 1) return 0;
  char text[32];
  std::snprintf(text, sizeof text, "\x01" "c\x01" "danie %d", row);
  rowText_ = text;
  return reinterpret_cast<intptr_t>(rowText_.c_str());
}

intptr_t CZamowienie2::HandleEvent27(short row, short /*eventCode*/) {
  MESORA_TRACE(-312476);
  CBarkody* codes = catalogue ? &catalogue->Barcodes() : nullptr;
  // Row 0 cancels, row 1 is the single piece, and collected code i stands in row i + 2.
  if (row == -1) return (codes ? codes->CollectedCount() : 0) + 2;
  if (row == 0) return reinterpret_cast<intptr_t>("\x01" "c\x01" "Anuluj");
  const ProductEntry* p = packageProduct;
  char text[300];
  if (row == 1) {
    if (!p) return reinterpret_cast<intptr_t>("");
    std::snprintf(text, sizeof text, "%s%.10s\t%s\t1%s", kTabs, p->symbol, p->name, p->unit);
  } else {
    const BarcodeRecord* r = codes ? codes->Collected(row - 2) : nullptr;
    if (!p || !r) return reinterpret_cast<intptr_t>("");
    char quantity[32];
    // Quantities are kept in thousandths: 1000 shows as 1 and 500 as 0.5.
    if (r->multiplier == 1000)
      std::snprintf(quantity, sizeof quantity, "1");
    else
      std::snprintf(quantity, sizeof quantity, "%g", r->multiplier / 1000.0);
    char price[32] = "";
    if (std::fabs(r->price) >= kZero) std::snprintf(price, sizeof price, "%.2f", r->price / 10000.0);
    // The stored fields need not end in a zero, so they are copied into buffers one byte longer.
    char code[sizeof r->code + 1] = {};
    std::memcpy(code, r->code, sizeof r->code);
    char name[sizeof r->description + 1] = {};
    std::memcpy(name, r->description, sizeof r->description);
    std::snprintf(text, sizeof text, "%s%.10s\t%.22s\t%s%s\t%s", kTabs, code, name[0] ? name : p->name, quantity,
                  p->unit, price);
  }
  rowText_ = text;
  return reinterpret_cast<intptr_t>(rowText_.c_str());
}

int CZamowienie2::ChooseCourse(int list) {
  MESORA_TRACE(-312477);
  const int course = ChooseCourseToSend(list);
  // Cancelling counts as the whole order here; callers that must tell them apart use
  // ChooseCourseToSend.
  return course < 0 ? 0 : course;
}

int CZamowienie2::ChooseCourseToSend(int list) {
  MESORA_TRACE(-312479);
  if (CountSeparatorLines(list) == 0) return 0;
  // Must be set before the run, as HandleEvent28 counts the separators of this list.
  courseChoiceList = list;
  const int answer = RunWindowChooser(*this, 28, false);
  return answer == dialogs::kCancel ? -1 : answer;
}

// Returns 1 when a barcode was chosen, 0 for the plain piece, -1 when cancelled, and -2 when there
// is nothing to choose from.
int CZamowienie2::ChoosePackage(ProductEntry* entry, int priceLevel) {
  MESORA_TRACE(-312478);
  if (!catalogue || !entry) return -2;
  // Clears the earlier choice first, so no early return leaves an old package in force.
  catalogue->SetChosenBarcode(nullptr, 0);
  CBarkody& codes = catalogue->Barcodes();
  if (codes.CollectCodes(entry->warehouse, entry->productId, entry) == 0) return -2;
  int options = 0;
  const BarcodeRecord* before = nullptr;
  for (int i = 0; i < codes.CollectedCount(); ++i) {
    BarcodeRecord* r = codes.Collected(i);
    // The price is rounded to whole hundredths: multiplier 6000 at price 12345 gives 74070,
    // rounded to 74100, shown as 7.41. A single-piece code counts as an option only if its price
    // differs from the code just before it.
    if (r->multiplier != 0 && r->multiplier != 1000) {
      ++options;
      // A package without a price of its own is priced at the level asked
      // for each time (not at the level of an earlier choice).
      if (!(r->flags & kOwnPrice) && priceLevel >= 0 && priceLevel <= 9)
        r->price = std::round(r->multiplier * entry->pricesB[priceLevel] / 1000.0 / 100.0) * 100.0;
    } else if (before && std::fabs(r->price - before->price) >= kZero) {
      ++options;
    }
    before = r;
  }
  if (options == 0) return 0;
  // HandleEvent27 reads the product from here while the chooser runs.
  packageProduct = entry;
  const int answer = RunWindowChooser(*this, 27, true);
  packageProduct = nullptr;
  if (answer == dialogs::kCancel || answer == 0) return -1;
  if (answer == 1) return 0;
  BarcodeRecord* chosen = codes.Collected(answer - 2);
  if (!chosen) return -1;
  catalogue->SetChosenBarcode(chosen, 1);
  return 1;
}

}  // namespace mesora

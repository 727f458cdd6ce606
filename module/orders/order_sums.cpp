// Sums, counts and queries over the four lists of an order, the saved copy
// of the lists, and the readiness checks before approving, billing and
// sending to the kitchen.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {

// Counts how many of lists 0 to 2 hold lines; list 3, the cancelled lines, is left out. Gaps do
// not show in the answer: with lines in lists 0 and 2 it is 2, so it cannot serve as the bound of
// a loop over the lists.
int CZamowienie::CountNonEmptyLists() {
  MESORA_TRACE(-3620);
  int n = 0;
  for (int l = 0; l < 3; ++l)
    if (lists[l] && counts[l] > 0) ++n;
  return n;
}

// Walks back from list 2, so the first filled list met is the last one and its index plus 1 is a
// loop bound. With lines in lists 0 and 2 the answer is 3, where CountNonEmptyLists gives 2.
int CZamowienie::CountUpToLastNonEmptyList() {
  MESORA_TRACE(-3621);
  for (int l = 2; l >= 0; --l)
    if (lists[l] && counts[l] > 0) return l + 1;
  return 0;
}

// Stops at the first line in lists 0 to 2 with bit 0x1 of Status2 set, unless its Vat is 8 or 9.
// The null test sits in the loop condition, so an unallocated list is passed over whatever its
// count says.
int CZamowienie::HasReturnedItems() {
  MESORA_TRACE(-3622);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; lists[l] && i < counts[l]; ++i)
      if ((lists[l][i].Status2 & 0x1) && lists[l][i].Vat != 8 && lists[l][i].Vat != 9) return 1;
  return 0;
}

// Answers 1 only when lists 0 to 2 are empty and list 3 has at least one line; an order with no
// lines at all answers 0.
int CZamowienie::HasOnlyCancelledItems() {
  MESORA_TRACE(-3623);
  for (int l = 0; l < 3; ++l)
    if (lists[l] && counts[l] > 0) return 0;
  return lists[3] && counts[3] > 0 ? 1 : 0;
}

// Pointer and count are reset together, because the loops here take either a null list or a zero
// count as empty. The saved copy is separate memory and stays as it is.
void CZamowienie::ClearLists(int includeCancelled) {
  MESORA_TRACE(-3624);
  for (int l = 0; l < (includeCancelled ? 4 : 3); ++l) {
    std::free(lists[l]);
    lists[l] = nullptr;
    counts[l] = 0;
  }
}

// Replaces the earlier copy list by list. The saved count stays 0 until the bytes are copied, so a
// list whose allocation failed looks the same as an empty one, and the caller is not told.
void CZamowienie::SaveItemSnapshot() {
  MESORA_TRACE(-3625);
  for (int l = 0; l < kOrderLists; ++l) {
    std::free(savedLists[l]);
    savedLists[l] = nullptr;
    savedCounts[l] = 0;
    if (!lists[l] || counts[l] <= 0) continue;
    void* copy = std::malloc(sizeof(OrderItemRecord) * static_cast<size_t>(counts[l]));
    if (!copy) continue;
    std::memcpy(copy, lists[l], sizeof(OrderItemRecord) * static_cast<size_t>(counts[l]));
    savedLists[l] = static_cast<OrderItemRecord*>(copy);
    savedCounts[l] = counts[l];
  }
}

namespace {

// Chooses both the wording of a refusal and which conditions are tested: approving tests the most,
// the kitchen only the add-ons.
enum class Check { kApprove, kBill, kKitchen };

// The first line problem of the order for the check, 0 when ready.
int Readiness(CZamowienie& order, Check check, int show) {
  // The caller's wish is not enough: the order's own failureMessages must be on too. Silent or
  // not, the answer is the same.
  const bool messages = show && order.failureMessages;
  for (int l = 0; l < 3; ++l) {
    for (int i = 0; order.lists[l] && i < order.counts[l]; ++i) {
      const OrderItemRecord& line = order.lists[l][i];
      const char* text = nullptr;
      // The tests run in order of precedence and one line gives one message: a line with both
      // 0x0400 and 0x0020 set is reported for its add-ons only.
      if (line.Status & 0x0400) {
        text = check == Check::kApprove ? "W pozycji %d (Lista %d):\n%s\nNie ustalono dodatków do produktu. Nie można zatwierdzić zamówienia."_mz
               : check == Check::kBill  ? "W pozycji %d (Lista %d):\n%s\nNie ustalono dodatków do produktu. Nie można wydrukować rachunku."_mz
                                        : "W pozycji %d (Lista %d):\n%s\nNie ustalono dodatków do produktu. Nie można wysłać do kuchni."_mz;
      } else if (check == Check::kKitchen) {
        // For the kitchen a missing weight or price is no obstacle, so the remaining tests are
        // skipped.
        continue;
      } else if (line.Status & 0x0020) {
        text = check == Check::kApprove ? "W pozycji %d (Lista %d):\n%s\nNie wpisano wagi produktu. Nie można zatwierdzić ani wydrukować zamówienia."_mz
                                        : "W pozycji %d (Lista %d):\n%s\nNie wpisano wagi produktu. Nie można wydrukować rachunku."_mz;
      } else if (line.Status & 0x1000) {
        text = check == Check::kApprove ? "W pozycji %d (Lista %d):\n%s\nNie potwierdzono wagi produktu. Nie można zatwierdzić ani wydrukować zamówienia."_mz
                                        : "W pozycji %d (Lista %d):\n%s\nNie zatwierdzono wagi produktu. Nie można wydrukować rachunku."_mz;
      } else if (line.Status & 0x0010) {
        text = check == Check::kApprove ? "W pozycji %d (Lista %d):\n%s\nNie wpisano ceny produktu. Nie można zatwierdzić ani wydrukować zamówienia."_mz
                                        : "W pozycji %d (Lista %d):\n%s\nNie wpisano ceny produktu.  Nie można wydrukować rachunku."_mz;
      } else if (check == Check::kApprove && (line.Status2 & 0x0008)) {
        text = "W pozycji %d (Lista %d):\n%s\nNie zatwierdzono ilości wyliczanej wg czasu. Nie można zatwierdzić ani wydrukować zamówienia."_mz;
      } else if (check == Check::kApprove && !(line.Status & kItemNoPreparation) && line.IloscKuchnia != line.Ilosc) {
        // This refusal concerns the list, so it names the list alone and returns here instead of
        // using the shared message below, which needs a line number and a name.
        if (messages)
          ShowMessageBoxF("Uwaga"_mz, "Lista %d niewysłana do\u00A0kuchni!\n\nNie można zatwierdzić ani\u00A0wydrukować\u00A0zamówienia."_mz,
                          0x3c008, l + 1);
        return 0;
      } else {
        continue;
      }
      if (messages) {
        // Nazwa may fill its field with no closing zero; the buffer is one byte longer and zeroed,
        // so the text always ends.
        char name[sizeof line.Nazwa + 1] = {};
        std::memcpy(name, line.Nazwa, sizeof line.Nazwa);
        ShowMessageBoxF("Uwaga"_mz, text, 1, i + 1, l + 1, name);
      }
      return 0;
    }
  }
  return 1;
}

}  // namespace

int CZamowienie::CheckAddOnsBeforeApprove(int show) {
  MESORA_TRACE(-3626);
  return Readiness(*this, Check::kApprove, show);
}

int CZamowienie::CheckAddOnsBeforeBill(int show) {
  MESORA_TRACE(-3627);
  return Readiness(*this, Check::kBill, show);
}

int CZamowienie::CheckAddOnsBeforeKitchen(int show) {
  MESORA_TRACE(-3628);
  return Readiness(*this, Check::kKitchen, show);
}

}  // namespace mesora

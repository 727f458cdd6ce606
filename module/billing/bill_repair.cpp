// Repair of the bill registers.
#include "module/billing/bill_repair.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/core/registers.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {

namespace {

// The answer that lets an operation go on. The questions in this file compare against it, so any
// other answer counts as a refusal.
constexpr int kYes = 0x5009;
constexpr int kYesNo = 0x2009;

// The nonzero identifiers of every record of one register in index order
// (closed: the closed register) into list: false when a read failed or the
// list could not grow (logged).
bool CollectIdentifiers(CRachunki& bills, bool closed, GrowArray& list, const char* routine, bool progress) {
  // The count, file, descriptor and record type must all come from the same register, so each is
  // chosen by the one flag. The caller opens that register first and closes it afterwards.
  const int count = closed ? bills.closedCount : bills.openCount;
  FILE* file = closed ? bills.closedData : bills.openData;
  RegisterDescriptor* descriptor = closed ? CRachunki::ClosedDescriptor() : CRachunki::Descriptor();
  const auto identOf = [closed](const void* record) {
    return closed ? static_cast<const ClosedBillRecord*>(record)->IdentDok
                  : static_cast<const OrderHeaderRecord*>(record)->IdentDok;
  };
  // The records many at a time in file order, seen where the host holds
  // them (their identifiers taken before anything else is asked of the
  // host); the last one is left in the register's current record, as a
  // read one by one leaves it. A stretch the host cannot show is read one
  // record at a time, so the record that cannot be read is the one named.
  constexpr int kBatch = 512;
  const void* seen[kBatch];
  int32_t idents[kBatch];
  // The header has no increment because the inner loop moves n by the records really obtained.
  // With 1000 records the requests are for 512 and then 488; if the first gave only 300, the next
  // would start at record 300. An empty register leaves the list as it was and returns true.
  for (int n = 0; n < count;) {
    const int want = std::min(kBatch, count - n);
    int have = HostViewRegisterRecords(file, nullptr, n, want, descriptor, seen);
    if (have > 0) {
      for (int k = 0; k < have; ++k) idents[k] = identOf(seen[k]);
      if (closed)
        std::memcpy(CRachunki::ClosedCurrent(), seen[have - 1], sizeof(ClosedBillRecord));
      else
        std::memcpy(CRachunki::Current(), seen[have - 1], sizeof(OrderHeaderRecord));
    } else {
      // This read fills the register's current record, which is why the identifier is taken from
      // there and no copy is needed. A failed read ends the walk, but identifiers added earlier
      // stay in the list.
      if (od_fseek(file, n, nullptr, descriptor, nullptr) != 1) {
        ModuleLogF("PC=%s: %c %s %s(%d) - %sUDANE", GetCachedComputerName(), 'X', routine,
                   closed ? "OdczytajRekordRachunkuZakonczonego" : "OdczytajRekordRachunku", n, "NIE");
        return false;
      }
      have = 1;
      idents[0] = closed ? CRachunki::ClosedCurrent()->IdentDok : CRachunki::Current()->IdentDok;
    }
    for (int k = 0; k < have; ++k, ++n) {
      if (progress && n % 256 == 0) {
        HostProgressSetPosition(n);
        HostProgressUpdate();
      }
      // Records with identifier 0 are passed over but still count for the position, so n stays the
      // record's index in the file.
      if (idents[k] == 0) continue;
      if (list.addByValue(static_cast<uint32_t>(idents[k])) < 0) {
        ModuleLogF("PC=%s: %c %s safe_realloc(%d+%d) - %sUDANE", GetCachedComputerName(), 'X', routine,
                   list.count(), list.step(), "NIE");
        return false;
      }
    }
  }
  return true;
}

// Collects the identifiers of the closed or open register and sorts them:
// false after the message of a register that could not be opened or read.
bool CollectSorted(CRachunki& bills, bool closed, GrowArray& list, const char* routine) {
  const int opened = closed ? bills.OtworzPlikRachunkowZakonczonych() : bills.OtworzPlikRachunkow(GASTRO_RACHUNKI);
  if (opened != 0) {
    ShowMessageBox("Uwaga", closed ? "Błąd otwarcia rachunków zakończonych"_mz : "Błąd otwarcia rachunków otwartych"_mz,
                   0x2001);
    return false;
  }
  // The result is held until the register is closed, so a failed read does not leave the file
  // open. Repeated identifiers are kept in the list, and CountDuplicates depends on that.
  const bool read = CollectIdentifiers(bills, closed, list, routine, false);
  if (closed)
    bills.ZamknijPlikRachunkowZakonczonych();
  else
    bills.ZamknijPlikRachunkow();
  if (!read) {
    ShowMessageBox("Uwaga",
                   closed ? "Błąd przeglądania rachunków zakończonych"_mz : "Błąd przeglądania rachunków otwartych"_mz,
                   0x2001);
    return false;
  }
  list.Sort();
  return true;
}

// The header fields a re-created bill takes from its order's lines (lists
// 0 to 2, lines with a product and a date): the first such line gives
// date, time, order number, hall, table and waiter; a later line with an
// earlier time gives the time only; one with a later time the order
// number, hall, table and waiter.
void HeaderFromLines(const CZamowienie& order, OrderHeaderRecord* h) {
  // Needed because the header starts zeroed: a comparison with its empty time says nothing, so the
  // first usable line has to set every field whatever byTime holds.
  bool first = true;
  for (int list = 0; list < 3; ++list) {
    for (int i = 0; i < order.counts[list]; ++i) {
      const OrderItemRecord& l = order.lists[list][i];
      if (l.Identyfikator == 0 || l.Data[0] == 0) continue;
      // Compared before this line can replace the opening time, so the result is against the
      // earliest time met so far. The time is compared as text.
      const int byTime = std::strncmp(l.Godz, h->GodzOtwarcia, sizeof l.Godz);
      if (first || byTime < 0) {
        std::memcpy(h->GodzOtwarcia, l.Godz, sizeof h->GodzOtwarcia);
        // The copy takes the whole field, so the last byte is set to zero to keep the text
        // terminated even when the line's field is full.
        h->GodzOtwarcia[sizeof h->GodzOtwarcia - 1] = 0;
      }
      if (first) {
        std::memcpy(h->DataOtwarcia, l.Data, sizeof h->DataOtwarcia);
        h->DataOtwarcia[sizeof h->DataOtwarcia - 1] = 0;
      }
      if (first || byTime > 0) {
        h->NrZamowienia = l.NrZamowienia;
        h->NrSali = l.NrSali;
        h->NrStolika = l.NrStolika;
        h->NrOperatora = l.NrOperatora;
      }
      first = false;
    }
  }
}

}  // namespace

int GrowArray::addByValue(uint32_t value) {
  MESORA_TRACE(-5301);
  // The value goes at the end and no order is kept. Call Sort before using Contains or
  // InsertSorted, as both search by halves.
  if (!items_.Append(value, static_cast<size_t>(step_))) return -1;
  return count() - 1;
}

int GrowArray::InsertAt(int index) {
  MESORA_TRACE(-5302);
  // An index equal to the count is allowed and makes room at the end. The new slot holds 0 until
  // the caller writes it, so an ascending list is out of order for that moment.
  if (index < 0 || index > count()) return -1;
  if (!items_.Insert(static_cast<size_t>(index), 0u, static_cast<size_t>(step_))) return -1;
  return index;
}

int GrowArray::InsertSorted(uint32_t value) {
  MESORA_TRACE(-5303);
  // Finds the first item not below the value. In {5, 9} the value 7 gives index 1 and the list
  // becomes {5, 7, 9}, while 9 gives index 1 and nothing is inserted. The position is turned into
  // an index before InsertAt, since growing may move the items and leave the pointer stale.
  const uint32_t* at = std::lower_bound(items_.begin(), items_.end(), value);
  const int index = static_cast<int>(at - items_.begin());
  if (index < count() && items_[static_cast<size_t>(index)] == value) return index;
  if (InsertAt(index) < 0) return -1;
  items_[static_cast<size_t>(index)] = value;
  return index;
}

bool GrowArray::Reserve(int more) {
  MESORA_TRACE(-5304);
  // Zero or a negative number asks for nothing and succeeds, which also keeps a negative value
  // from becoming a huge size in the cast.
  return more <= 0 || items_.Reserve(items_.size() + static_cast<size_t>(more));
}

void GrowArray::Sort() {
  MESORA_TRACE(-5305);
  std::sort(items_.begin(), items_.end());
}

bool GrowArray::Contains(uint32_t value) const {
  MESORA_TRACE(-5306);
  return std::binary_search(items_.begin(), items_.end(), value);
}

int ParseOrderFileNumber(const char* name, char letter, const char* extension) {
  MESORA_TRACE(-5307);
  // An empty name fails here too, since its first character is the terminator and not the letter.
  if (!name || !extension || std::toupper(static_cast<unsigned char>(name[0])) !=
                                 std::toupper(static_cast<unsigned char>(letter)))
    return -1;
  const char* p = name + 1;
  // At least one digit is required, so "I.GAS" is refused.
  if (!std::isdigit(static_cast<unsigned char>(*p))) return -1;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    value = value * 10 + (*p - '0');
    // Checked after each digit, so the wider type cannot overflow however long the name is.
    // 2147483647 passes and 2147483648 gives -1.
    if (value > std::numeric_limits<int>::max()) return -1;
  }
  // The whole rest of the name must equal the extension: "i123.gas" gives 123, while
  // "I123.GAS.BAK" and "I12A.GAS" give -1. "I0.GAS" gives 0, which callers must rule out
  // themselves if they want real numbers.
  if (*p != '.' || strcasecmp(p, extension) != 0) return -1;
  return static_cast<int>(value);
}

int CountDuplicates(const GrowArray& sorted) {
  MESORA_TRACE(-5308);
  int n = 0;
  // Counts the extra copies, not the values concerned: {4, 4, 4, 7} gives 2. Unequal neighbours
  // are all it sees in an unsorted list, so sort first.
  for (int i = 1; i < sorted.count(); ++i)
    if (sorted[i] == sorted[i - 1]) ++n;
  return n;
}

int CountCommonValues(const GrowArray& a, const GrowArray& b) {
  MESORA_TRACE(-5309);
  int n = 0;
  int i = a.count() - 1;
  // Walks both lists from their high ends. A match leaves i in place, so a value repeated in b
  // counts each time while repeats in a add nothing: {3, 5, 5, 8} with {5, 5, 9} gives 2.
  for (int j = b.count() - 1; j >= 0 && i >= 0; --j) {
    while (i >= 0 && a[i] > b[j]) --i;
    if (i >= 0 && a[i] == b[j]) ++n;
  }
  return n;
}

int CompareUnsigned(const void* a, const void* b) {
  MESORA_TRACE(-5313);
  const uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
  // Compared rather than subtracted, because an unsigned difference does not fit the signed
  // result: 0xFFFFFFFF minus 1 would come out negative.
  return x < y ? -1 : x > y ? 1 : 0;
}

int CompareInts(const void* a, const void* b) {
  MESORA_TRACE(-5314);
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

void SerwisoweOdtworzenieRachunkowOtwartych() {
  MESORA_TRACE(-5310);
  static const char* const kRoutine = "SerwisoweOdtworzenieRachunkowOtwartych";
  CRachunki bills;
  CZamowienie order;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    ShowMessageBox("Uwaga", "Błąd otwarcia rachunków zakończonych"_mz, 0x2001);
    return;
  }
  // Takes the identifiers of both registers in turn, so one search tells whether a bill is known
  // to either.
  GrowArray known(1000);
  bool error = false;
  int recreated = 0;
  HostProgressBegin("Odtwarzanie rachunków otwartych"_mz, 0, bills.closedCount);
  const bool closedRead = CollectIdentifiers(bills, true, known, kRoutine, true);
  bills.ZamknijPlikRachunkowZakonczonych();
  if (!closedRead) error = true;
  if (!error) {
    if (bills.OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
      ShowMessageBox("Uwaga", "Błąd otwarcia rachunków otwartych"_mz, 0x2001);
      error = true;
    } else {
      if (!CollectIdentifiers(bills, false, known, kRoutine, false)) error = true;
      bills.ZamknijPlikRachunkow();
    }
  }
  // With no bill known there is no span to look through.
  if (known.count() == 0) error = true;
  bool asked = false;
  if (!error) {
    known.Sort();
    // Room is made before any number is drawn, so running out of memory stops the work before the
    // host's counter is touched. It also covers the two additions below, whose results are not
    // checked.
    if (!known.Reserve(101)) {
      ModuleLogF("PC=%s: %c %s safe_realloc(%d+%d) - %sUDANE", GetCachedComputerName(), 'X', kRoutine, known.count(),
                 101, "NIE");
      error = true;
    } else {
      int drawn = 0;
      // The numbers are drawn before the question is asked, so they are used up even when the
      // answer is no. Only the last one is kept.
      for (int i = 0; i < 100; ++i) drawn = HostNextNumber(24);
      known.addByValue(static_cast<uint32_t>(drawn));
      // Both marks enter the list as known values, so neither is looked for itself. With 1150
      // drawn they are 1150 and 1050; with 100 or less the second is 0, which keeps the
      // subtraction from going negative.
      known.addByValue(static_cast<uint32_t>(drawn > 100 ? drawn - 100 : 0));
      known.Sort();
      asked = true;
    }
  }
  if (asked && ShowMessageBox("Uwaga",
                              "Czy wyszukać zagubione zamówienia?\nOpcja jest opcją serwisową i sprawdza, czy są "
                              "zawartości zamówień, które nie mają odpowiednich zapisów w rejestrze."_mz,
                              kYesNo) == kYes) {
    // The ends of the sorted list bound the search and are themselves left out. With {10, 12, 15}
    // the candidates looked for are 11, 13 and 14.
    const uint32_t low = known[0], high = known[known.count() - 1];
    HostProgressBegin("Odtwarzanie rachunków otwartych"_mz, 0, static_cast<int>(high - low));
    // The candidates rise, so the list is walked beside them once.
    int next = 0;
    for (uint32_t k = low + 1; k < high; ++k) {
      while (next < known.count() && known[next] < k) ++next;
      if (next < known.count() && known[next] == k) continue;
      HostProgressSetPosition(static_cast<int>(k - low));
      HostProgressUpdate();
      if (HostProgressCancelled(0)) {
        // Cancelling ends the search under the error heading, but bills already re-created stay
        // and are still counted in the message.
        error = true;
        break;
      }
      char path[260] = {};
      if (!BuildRegisterFileName(GASTRO_ZAMOWIENIE, static_cast<int>(k), path)) continue;
      // An order of an older month may sit in the host's archive instead.
      if (::access(path, F_OK) != 0 && HostProbeFile(path) == 0xFFFFFFFFu) continue;
      // A fresh header for each candidate, so nothing carries over from the order before. An order
      // without a usable line leaves only the identifier set.
      OrderHeaderRecord h{};
      h.IdentDok = static_cast<int32_t>(k);
      order.OtworzPlikZamowienia(static_cast<int>(k));
      order.WczytajZamowienie();
      order.ZamknijPlikZamowienia();
      HeaderFromLines(order, &h);
      *CRachunki::Current() = h;
      // The save call is given no header, so the shared current record has to be filled just
      // before it. Only a result of 0 is counted.
      if (order.ZapiszNaglowekZamowieniaWOtwartych(1, 1) == 0) ++recreated;
    }
  }
  HostProgressEnd(0);
  known.Clear();
  ShowMessageF(error ? "Wystąpiły błędy"_mz : "Uwaga", "Ilość odtworzonych rachunków otwartych: %d"_mz,
               error ? 0x4001 : 0x2001, recreated);
}

void XSerwisoweOdtworzenieRachunkowOtwartych(void* owner) {
  MESORA_TRACE(-5311);
  static const char* const kRoutine = "XSerwisoweOdtworzenieRachunkowOtwartych";
  if (ShowMessageBox("Uwaga",
                     "Czy wykonać dodatkowe sprawdzenie bazy pod kątem występowania zagubionych rachunków, które nie "
                     "mają swojego odzwierciedlenia w rejestrach?"_mz,
                     kYesNo) != kYes)
    return;
  // The order files of the data folder and of its month folders.
  GrowArray files(1024);
  char anyName[260] = {};
  // The register's file name is built only to learn the data folder; the file itself is not opened
  // here.
  if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, anyName)) return;
  const std::filesystem::path folder = std::filesystem::path(anyName).parent_path();
  std::error_code ec;
  // With an error code, a folder that cannot be opened gives an empty walk instead of an
  // exception. Subfolders are searched one level deep.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory(ec)) {
      std::error_code inner;
      for (const auto& file : std::filesystem::directory_iterator(entry.path(), inner)) {
        const int n = ParseOrderFileNumber(file.path().filename().string().c_str(), 'I', ".GAS");
        // InsertSorted keeps one entry per number, so an order file found both in the data folder
        // and in a month folder counts once.
        if (n > 0 && files.InsertSorted(static_cast<uint32_t>(n)) < 0) {
          ModuleLogStepF(kRoutine, false, "wynotowanie rachunków w folderze miesiąca"_mz);
          return;
        }
      }
      continue;
    }
    const int n = ParseOrderFileNumber(name.c_str(), 'I', ".GAS");
    if (n > 0 && files.InsertSorted(static_cast<uint32_t>(n)) < 0) return;
  }
  // This count goes to the log only; the figures shown at the end come from the two registers.
  ModuleLogStepF(kRoutine, '+', "ilość rachunków łącznie: %d"_mz, files.count());

  CRachunki bills;
  GrowArray closed(1024), open(1024);
  // The closed register is read first and a failure there skips the open one. CollectSorted has
  // already shown its message, so the return is silent. Both lists come back sorted, as the
  // counting needs.
  if (!CollectSorted(bills, true, closed, kRoutine) || !CollectSorted(bills, false, open, kRoutine)) return;
  // The last figure counts entries of the closed register whose identifier is also open. One open
  // bill 7 with two closed records 7 gives 0, 1 and 2.
  ShowMessageF("Uwaga",
               "\x01tp30\x01"
               "Dodatkowa analiza wykazała, że w bazie są zawartości rachunków, które nie mają zwojego "
               "odzwierciedlenia w rejestrze rachunków otwartych i zamkniętych:\n\nIlość powielonych w rachunkach "
               "otwartych:\t\x02%d\nIlość powielonych w rachunkach zamkniętych:\t\x02%d\nIlość zdublowanych:\t\x02%d"_mz,
               1, CountDuplicates(open), CountDuplicates(closed), CountCommonValues(open, closed));
}

void ServiceMoveBillToClosed(const OrderHeaderRecord* bill) {
  MESORA_TRACE(-5312);
  // Without a bill nothing is asked. The question shows the order number, which the user knows,
  // while the move goes by the document identifier.
  if (!bill) return;
  if (ShowMessageBoxF("uwaga", "Czy przenieść rachunek %d do zamkniętych?\n(opcja serwisowego przeniesienia rachunku)"_mz,
                      kYesNo, static_cast<int>(bill->NrZamowienia)) != kYes)
    return;
  CZamowienie order;
  order.PrzeniesZamowienieDoZamknietych(bill->IdentDok, 0, "", 0, 0, 0, "", 0, 0, 0, 0, 0, nullptr, 0);
}

}  // namespace mesora

// The order object and its order files.
#include "module/orders/zamowienie.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/memtabfile.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"
#include "module/orders/pending_closing.h"

namespace mesora {
namespace {

constexpr const char* kOpenName = "CZamowienie::OtworzPlikZamowienia";
constexpr const char* kReadName = "CZamowienie::WczytajZamowienie";
constexpr const char* kCloseName = "CZamowienie::ZamknijPlikZamowienia";
constexpr const char* kHeaderName = "CZamowienie::ZapiszNaglowekZamowieniaWOtwartych";
constexpr const char* kLinesName = "CZamowienie::ZapiszZawartoscSrodkaZamowienia";
constexpr const char* kDeleteName = "CZamowienie::UsunPlikZamowienia";
constexpr const char* kRewriteName = "CZamowienie::RewriteItemRecords";

constexpr int kRetryWaitMs = 5501;
constexpr int kSaveTries = 7;
constexpr int kSaveWaitMs = 3000;
constexpr int kAnswerRetry = dialogs::kRetry;
constexpr int kAnswerIgnore = dialogs::kIgnore;

RegisterDescriptor* ItemDescriptor() { return ModuleDescriptor(1270); }
// The list descriptor of the tables register.
constexpr int kTablesDescriptor = 1268;

// The timed retry question: Retry, Ignore or anything else.
int AskRetry(const char* text, int failures) {
  return HostTimedMessageBox(kRetryWaitMs, "Uwaga", text, failures < 3 ? 0x5A068 : 0x3A068);
}

void ErrorBox(const char* format, ...) {
  if (UnattendedMode()) return;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  HostMessageBox("Błąd"_mz, text, 0x2001);
}

const char* kTryLater = "Proszę spróbować za chwilę."_mz;

}  // namespace

OrderTables::OrderTables() {
  MESORA_TRACE(-3109);
  BoundModuleDescriptor(kTablesDescriptor);
}

CZamowienie::CZamowienie() : CZamowienie(nullptr) {}

CZamowienie::CZamowienie(void* /*owner*/) {
  MESORA_TRACE(-3110);
  EnsureBillSumFields();
  HostInitRegisterBuffer(ItemDescriptor(), 106);
}

CZamowienie::~CZamowienie() {
  MESORA_TRACE(-3111);
  FreeLists();
  for (int i = 0; i < kOrderLists; ++i) {
    std::free(savedLists[i]);
    savedLists[i] = nullptr;
    savedCounts[i] = 0;
  }
  if (auxiliary != nullptr && auxiliary != reinterpret_cast<void*>(1)) std::free(auxiliary);
  // An order file left open by the caller is closed with the object.
  GuardedCallback([&] { ZamknijPlikZamowienia(); });
}

void CZamowienie::FreeLists() {
  for (int i = 0; i < kOrderLists; ++i) {
    std::free(lists[i]);
    lists[i] = nullptr;
    counts[i] = 0;
  }
}

int CZamowienie::ShiftNumberForNewOrder() {
  MESORA_TRACE(-3112);
  return opcje.Record().shiftNumber;
}

int CZamowienie::StationNumberForNewOrder() const {
  MESORA_TRACE(-3121);
  return opcje.Data().local.stationNumber;
}

void CZamowienie::CopyToHeader(OrderHeaderRecord* header) const {
  MESORA_TRACE(-3113);
  OrderHeaderRecord& h = *header;
  h.NrSali = static_cast<int16_t>(stoliki.currentHall);
  h.NrStolika = static_cast<int16_t>(tableNumber);
  if (h.NrOperatora == 0) h.NrOperatora = static_cast<int16_t>(stoliki.operatorNumber);
  h.NrZamowienia = orderNumber;
  h.StatusZam = status;
  h.NrKierowcy = driverNumber;
  h.NrStrefy = zoneNumber;
  h.IloscOsob = guestCount;
  h.IdWydarzenia = eventId;
  h.IdentKon = contractorId;
  h.LimitKwoty = amountLimit;
  h.IdRezerwacjiHotel = hotelReservationId;
  std::memcpy(h.Opis, opis, sizeof h.Opis);
  h.SposobPlatnosci = paymentMethod;
  std::memcpy(h.WynosSymbol, takeawaySymbol, sizeof h.WynosSymbol);
  std::memcpy(h.WynosNazwa, takeawayName, sizeof h.WynosNazwa);
  std::memcpy(h.WynosAdres, takeawayAddress, sizeof h.WynosAdres);
  std::memcpy(h.WynosInfo, takeawayInfo, sizeof h.WynosInfo);
  std::memcpy(h.WynosNip, takeawayTaxId, sizeof h.WynosNip);
  std::memcpy(h.WynosGodz, takeawayTime, sizeof h.WynosGodz);
  std::memcpy(h.WynosDzien, takeawayDay, sizeof h.WynosDzien);
  h.WynosSposobDostawy = takeawayDeliveryMethod;
  h.DaneDostawy = hasDeliveryData;
  h.KwotaSerwisu = serviceAmount;
  h.ZaplaconoPunktami = paidWithPoints;
}

// One attempt at opening the data and index files: 0 open, 1 the data
// file failed, 2 the index failed.
int CZamowienie::OpenOnce(const char* name) {
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFile(&data, GASTRO_ZAMOWIENIE, name, ItemDescriptor(), &count);
  ModuleLogStepF(kOpenName, data.IsOpen() ? '+' : 'X', "otwarcie '%s'", HostFileNameText(name));
  if (!data.IsOpen()) return 1;
  SAFEFILE index;
  int32_t* table = nullptr;
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  ModuleLogStepF(kOpenName, index.IsOpen() ? '+' : 'X', "otwarcie pliku indeksów do '%s'"_mz, HostFileNameText(name));
  if (!index.IsOpen()) {
    FILE* d = data.Detach();
    FILE* i = nullptr;
    const int closed = HostCloseRegisterFiles(1, &table, &d, &i);
    ModuleLogStepF(kOpenName, closed == 0 ? '+' : 'X', "zamknięcie pliku indeksów i pliku '%s'"_mz, HostFileNameText(name));
    return 2;
  }
  dataFile = data.Detach();
  indexFile = index.Detach();
  indexTable = table;
  recordCount = count;
  return 0;
}

int CZamowienie::OtworzPlikZamowienia(int identDok) {
  MESORA_TRACE(-3114);
  if (identDok == 0) {
    ModuleLogStepF(kOpenName, 'X', "ponieważ Ident_dok==0"_mz);
    return -1;
  }
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_ZAMOWIENIE, identDok, name)) return -1;
  const int orderNo = CRachunki::Current()->NrZamowienia;
  int attemptsLeft = 2;
  int failures = 0;
  for (;;) {
    const int r = OpenOnce(name);
    if (r == 0) {
      Ident_dok = identDok;
      RepairIndexList(recordCount, indexTable);
      return 0;
    }
    ++failures;
    if (r == 1)
      ErrorBox("Nieudane otwarcie zamówienia nr #%04d.\n%s"_mz, orderNo, kTryLater);
    else
      ErrorBox("Nieudane otwarcie indeksów do zamówienia nr #%04d. %s"_mz, orderNo, kTryLater);
    --attemptsLeft;
    if (UnattendedMode()) {
      if (attemptsLeft < 0) return -1;
      HostWaitMs(kRetryWaitMs);
      continue;
    }
    const int answer = AskRetry("Nie można otworzyć pliku zamówienia. Czy ponowić próbę?"_mz, failures);
    if (answer == kAnswerRetry) continue;
    return answer == kAnswerIgnore ? 0 : -1;
  }
}

int CZamowienie::ZamknijPlikZamowienia() {
  MESORA_TRACE(-3115);
  if (!dataFile && !indexFile) {
    std::free(indexTable);
    indexTable = nullptr;
    return 0;
  }
  const std::string name = HostFileNameText(dataFile ? HostGetOpenFileName(dataFile) : nullptr);
  const int r = HostCloseRegisterFiles(1, &indexTable, &dataFile, &indexFile);
  ModuleLogStepF(kCloseName, r == 0 ? '+' : 'X', "zamknięcie '%s'"_mz, name.c_str());
  recordCount = 0;
  return r;
}

bool StoredLineKept(const OrderItemRecord& line) {
  return line.Identyfikator != 0 || (line.Status & kItemCourseSeparator) ||
         (line.Status2 & (kItem2Keep | kItem2Automatic)) || line.Vat == 8 || line.Vat == 9;
}

int StoredLineList(const OrderItemRecord& line) {
  const int list = line.NrDania % kOrderLists;
  return list < 0 ? list + kOrderLists : list;  // a stored negative list number
}

bool ReadStoredOrder(int32_t identDok, StoredOrderLists& lists) {
  for (auto& l : lists) l.clear();
  char name[260] = {};
  if (identDok == 0 || !BuildRegisterFileName(GASTRO_ZAMOWIENIE, identDok, name)) return false;
  OrderItemRecord line{};
  RegisterDescriptor d;
  d.recordSize = sizeof line;
  d.currentRecord = &line;
  void* scan = HostOpenRegisterScan(name, &d, 0);
  if (!scan) return false;
  int next = 0;
  while ((next = HostNextRegisterRecord(scan)) == 1)
    if (StoredLineKept(line)) lists[static_cast<size_t>(StoredLineList(line))].push_back(line);
  HostCloseRegisterScan(scan);
  if (next < 0) {
    for (auto& l : lists) l.clear();
    return false;
  }
  return true;
}

int CZamowienie::WczytajZamowienie() {
  MESORA_TRACE(-3116);
  if (Ident_dok == 0) {
    ModuleLogStepF(kReadName, 'X', "odczyt (zerowy identyfikator zamówienia)"_mz);
    return -1;
  }
  bool openedHere = false;
  if (!dataFile) {
    const int r = OtworzPlikZamowienia(Ident_dok);
    if (r != 0) return r;
    if (!dataFile) {
      // Ignore answered to the open: nothing was read.
      FreeLists();
      contentsComplete_ = false;
      return 0;
    }
    openedHere = true;
  }
  RegisterDescriptor* d = ItemDescriptor();
  const int orderNo = CRachunki::Current()->NrZamowienia;
  int attemptsLeft = 2;
  int failures = 0;
  for (;;) {
    bool ok = true;
    FreeLists();
    if (recordCount > 0) {
      for (int i = 0; i < kOrderLists && ok; ++i) {
        lists[i] = static_cast<OrderItemRecord*>(std::calloc(static_cast<size_t>(recordCount), sizeof(OrderItemRecord)));
        if (!lists[i]) ok = false;
      }
      if (!ok) {
        ModuleLogStepF(kReadName, 'X', "alokacja tablicy dań"_mz);
        ErrorBox("Brak pamięci na tablicę dań. Proszę wyjść z\u00A0programu i uruchomić go ponownie."_mz);
      }
    }
    const std::string fileText = HostFileNameText(HostGetOpenFileName(dataFile));
    for (int32_t i = 0; ok && i < recordCount; ++i) {
      OrderItemRecord line;
      if (od_fseek(dataFile, i, indexTable, d, &line) != 1) {
        ModuleLogSeek(kReadName, i, fileText.c_str(), false);
        ErrorBox("Problemy z wczytaniem zawartości zamówienia nr\u00A0#%04d. %s"_mz, orderNo, kTryLater);
        ok = false;
        break;
      }
      if (!StoredLineKept(line)) continue;
      const int list = StoredLineList(line);
      lists[list][counts[list]++] = line;
    }
    if (ok) {
      contentsComplete_ = true;
      MendHeaderTotals();
      return 0;
    }
    // Failure: nothing half-read stays.
    FreeLists();
    if (openedHere) ZamknijPlikZamowienia();
    ++failures;
    --attemptsLeft;
    if (UnattendedMode()) {
      if (attemptsLeft < 0) return -1;
      HostWaitMs(kRetryWaitMs);
    } else {
      const int answer = AskRetry("Nie można wczytać zamówienia. Czy ponowić próbę?"_mz, failures);
      if (answer == kAnswerIgnore) {
        // The lists are not the stored order: they must never be saved over it.
        contentsComplete_ = false;
        return 0;
      }
      if (answer != kAnswerRetry) return -1;
    }
    // Continue on a freshly opened file.
    ZamknijPlikZamowienia();
    const int r = OtworzPlikZamowienia(Ident_dok);
    if (r != 0) return r;
    if (!dataFile) {
      contentsComplete_ = false;
      return 0;
    }
    openedHere = true;
  }
}

void CZamowienie::MendHeaderTotals() {
  // A save killed between the lines and the header leaves the header's
  // totals behind its lines: the header read with the order is brought to
  // the lines it now has.
  OrderHeaderRecord* h = CRachunki::Current();
  if (h->IdentDok != Ident_dok || (h->StatusZam & kOrderStoredAuthoritative) || !dataFile) return;
  // The order file's running sums are those of its lines.
  RegisterDescriptor* d = ItemDescriptor();
  if (HostReadRegisterSums(d, dataFile) != 1) return;
  if (std::fabs(HostRegisterSum(d, kItemSumValue) - h->Wartosc) < 0.5 &&
      std::fabs(HostRegisterSum(d, kItemSumCancelledValue) - h->WartoscStorn) < 0.5)
    return;
  ModuleLogStepF(kReadName, '!', "nagłówek zamówienia %d nie zgadzał się z jego pozycjami: zapisany ponownie"_mz, Ident_dok);
  ZapiszNaglowekZamowieniaWOtwartych(0, 1);
}

int CZamowienie::WriteLines(OrderItemRecord* const* ls, const int* cs, int n, const char* name) {
  MemTabFile image(ItemDescriptor(), n);
  if (!image.Ok()) {
    ModuleLogStepF(kLinesName, 'X', "MemTabFile cache(RGastro_dok)");
    return -1;
  }
  for (int l = 0; l < kOrderLists; ++l)
    for (int i = 0; i < cs[l]; ++i) {
      ls[l][i].NrDania = static_cast<int16_t>(l);
      if (!image.Add(&ls[l][i])) {
        ModuleLogStepF(kLinesName, 'X', "MemTabFile cache(RGastro_dok)");
        return -1;
      }
    }
  // The new content is written beside the file and put in its place: the
  // stored lines stay whole until the new ones are complete.
  const bool written = image.WriteFile(name) == 1;
  ModuleLogStepF(kLinesName, written ? '+' : 'X', "zapis pliku '%s'", HostFileNameText(name));
  return written ? 0 : -3;
}

namespace {

// Whether the lists sell what the stored order sells (product, name,
// quantity and value of each line, in order): the lines a closing charged.
bool SameSoldLinesAsStored(int identDok, OrderItemRecord* const* ls, const int* cs) {
  MESORA_TRACE(-3125);
  const OrderHeaderRecord current = *CRachunki::Current();
  CZamowienie stored;
  stored.Ident_dok = identDok;
  const bool read = stored.WczytajZamowienie() == 0 && stored.ContentsComplete();
  stored.ZamknijPlikZamowienia();
  *CRachunki::Current() = current;
  if (!read) return false;
  const auto sold = [](const OrderItemRecord* const* lists, const int* counts) {
    std::vector<std::tuple<int16_t, std::string, int32_t, double>> out;
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < counts[list]; ++i) {
        // Copied out of the packed record (no reference to its fields).
        const OrderItemRecord& l = lists[list][i];
        const int16_t product = l.NrTowaru;
        const int32_t quantity = l.Ilosc;
        const double value = l.WartoscBrutto;
        if (quantity != 0)
          out.emplace_back(product, std::string(l.Nazwa, strnlen(l.Nazwa, sizeof l.Nazwa)), quantity, value);
      }
    return out;
  };
  return sold(ls, cs) == sold(stored.lists, stored.counts);
}

}  // namespace

int CZamowienie::ZapiszZawartoscSrodkaZamowienia(OrderItemRecord* const* ls, const int* cs, const char* openDate,
                                                  const char* openTime) {
  MESORA_TRACE(-3117);
  if (!ls) ls = lists;
  if (!cs) cs = counts;
  int n = 0;
  for (int i = 0; i < kOrderLists; ++i) n += cs[i];
  const bool unattended = UnattendedMode();
  OrderHeaderRecord* h = CRachunki::Current();

  // A closing cut short owns its order until it is finished: its lines
  // are what was charged and printed, so they are neither changed (lines
  // added, moved or split off, another order joined) nor, emptied, deleted.
  // A save of the same lines (the payment dialog saves the order it
  // closes) changes nothing and goes on.
  if (Ident_dok != 0 && (n > 0 || eventId == 0) && BillOwnedByPendingClosing(Ident_dok) &&
      (n == 0 || !SameSoldLinesAsStored(Ident_dok, ls, cs))) {
    ModuleLogStepF(kLinesName, 'X', "zapis zamówienia %d (zamknięcie rachunku w toku)", Ident_dok);
    ErrorBox("%s", PendingClosingMessage());
    return -4;
  }
  if (Ident_dok != 0 && !contentsComplete_) {
    // The lists are what was left after a failed read: saving them would
    // replace (or, when empty, delete) the stored order.
    ModuleLogStepF(kLinesName, 'X', "zapis zamówienia %d (zawartość nie została w całości wczytana)"_mz, Ident_dok);
    ErrorBox("Zamówienie #%d nie zostało w całości wczytane i nie zostanie zapisane.\nJego zapisana zawartość "
             "pozostaje bez zmian."_mz,
             Ident_dok);
    return kSaveRefused;
  }

  if (Ident_dok == 0) {
    if (n == 0 && eventId == 0) return 0;
    const int id = NextIdentDok();
    if (id <= 0) {
      ModuleLogStepF(kLinesName, 'X', "nadanie identyfikatora nowemu zamówieniu"_mz);
      ErrorBox("Nie można nadać zamówieniu identyfikatora.\nZamówienie nie zostało zapisane. %s"_mz, kTryLater);
      return kSaveNoIdentifier;
    }
    std::memset(h, 0, sizeof *h);
    char date[16] = {}, time[16] = {};
    HostTodayDate(date);
    HostCurrentTime(time);
    PutText(h->DataOtwarcia, date);
    PutText(h->GodzZmiany, time);
    if (openDate && *openDate) PutText(h->DataOtwarcia, openDate);
    PutText(h->GodzOtwarcia, openTime && *openTime ? openTime : h->GodzZmiany);
    CopyToHeader(h);
    h->NrZmiany = static_cast<uint16_t>(ShiftNumberForNewOrder());
    h->NrStanowiska = static_cast<int16_t>(StationNumberForNewOrder());
    h->IdentDok = id;
    if (dataFile || indexFile) {
      ZamknijPlikZamowienia();
      ModuleLogStepF(kLinesName, '!', "przy zakładaniu nowego zamówienia napotkano otwarty plik innego zamówienia"_mz);
    }
    // The lines first, then the header: an order shows in the open bills
    // only once its lines are stored (a kill in between leaves an order
    // file that no header names, which nobody sees).
    // A new order that could not be stored leaves nothing on the disk; its
    // lines stay in the object, and a later save starts it again.
    auto notStored = [&](int code, const char* text) {
      ModuleLogF("PC=%s: X %s zapis nowego zamówienia #%d - NIEUDANE"_mz, GetCachedComputerName(), kLinesName, id);
      ErrorBox("%s\nZamówienie NIE ZOSTAŁO ZAPISANE (nie zapisano ani nagłówka, ani pozycji). %s"_mz, text, kTryLater);
      h->IdentDok = 0;
      return code;
    };
    char name[260] = {};
    const int written = BuildRegisterFileName(GASTRO_ZAMOWIENIE, id, name) ? WriteLines(ls, cs, n, name) : kSaveNotOpened;
    if (written != 0) return notStored(written, "Błąd zapisu pozycji nowego zamówienia."_mz);
    RecalcOrderHeaderTotals(h);
    char billsName[260] = {};
    BuildRegisterFileName(GASTRO_RACHUNKI, 0, billsName);
    // The new order is this station's from its first header on (released
    // with the station's other locks): the header is appended and locked in
    // one step, so no other station takes or closes it before the next
    // header write.
    bool added = false;
    int appended = -1;
    for (int t = 0; t < kSaveTries && !added; ++t) {
      if (t) HostWaitMs(kSaveWaitMs);
      appended = HostAppendRecordLocked(billsName, CRachunki::Descriptor(), h,
                                        static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), 4);
      added = appended >= 0;
      if (!added) ModuleLogStepF(kLinesName, 'X', "HostAppendRecordLocked(GASTRO_RACHUNKI)");
    }
    if (!added) {
      HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, name, id);
      return notStored(kSaveHeaderNotAdded, "Nie można dopisać nowego zamówienia do rejestru rachunków otwartych."_mz);
    }
    if (appended != 0 && LockBillRecord(id, nullptr, nullptr, nullptr) != 0)
      ModuleLogStepF(kLinesName, '!', "blokada nowego zamówienia %d"_mz, id);
    Ident_dok = id;
    contentsComplete_ = true;
    recordCount = n;
    return 0;
  }

  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_ZAMOWIENIE, Ident_dok, name)) return kSaveNotOpened;
  int code = 0;
  if (!dataFile) {
    // One open (with its own retry question); Ignore leaves nothing open.
    OtworzPlikZamowienia(Ident_dok);
    if (!dataFile) code = kSaveNotOpened;
  }
  if (code == 0) {
    // The old files are closed before the new content takes their place.
    const int closed = ZamknijPlikZamowienia();
    code = WriteLines(ls, cs, n, name);
    if (closed != 0) code -= 100;
    if (code == 0) recordCount = n;
  }
  if (code < 0) {
    char place[64] = "";
    if (h->NrStolika > 0) std::snprintf(place, sizeof place, ",stół %d"_mz, h->NrStolika);
    if (h->NrSali > 0)
      std::snprintf(place + std::strlen(place), sizeof place - std::strlen(place), " na sali %d", h->NrSali);
    ModuleLogStepF(kLinesName, 'X', "zapis zamówienia do bazy (zapisana wcześniej zawartość zamówienia pozostała bez zmian)"_mz);
    char text[512];
    if (code == -100)  // the lines are stored; only the old file's close failed
      std::snprintf(text, sizeof text, "Błąd zamknięcia pliku zamówienia #%d%s.\nZmiany ZOSTAŁY ZAPISANE."_mz,
                    Ident_dok, place);
    else
      std::snprintf(text, sizeof text,
                    "Błąd zapisu zamówienia #%d%s.\nZmiany NIE ZOSTAŁY ZAPISANE; zamówienie zachowało poprzednią "
                    "zawartość."_mz,
                    Ident_dok, place);
    ModuleLogF("%s", text);
    if (!unattended) HostMessageBox("Uwaga", text, 0x2001);
    return code;
  }
  if (n == 0 && eventId == 0) return UsunPlikZamowienia();
  return 0;
}

int CZamowienie::ZapiszNaglowekZamowieniaWOtwartych(int appendWhenMissing, int quiet) {
  MESORA_TRACE(-3118);
  if (!quiet) quiet = UnattendedMode() ? 1 : 0;
  if (Ident_dok == 0) {
    ModuleLogStepF(kHeaderName, 'X', "ponieważ Ident_dok==0"_mz);
    return 0;
  }
  OrderHeaderRecord* h = CRachunki::Current();
  const OrderHeaderRecord copy = *h;
  RegisterDescriptor* d = CRachunki::Descriptor();
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  const std::string registerNameKept = HostFileNameText(name);
  const char* registerName = registerNameKept.c_str();
  int attemptsLeft = 2;
  // A closing cut short owns its bill's header too: what its documents
  // and closed record take from it is not changed until it is finished.
  const bool owned = BillOwnedByPendingClosing(Ident_dok);
  for (;;) {
    bool ok = false;
    const char* problem = "Problemy z przeglądaniem rejestru"_mz;
    if (OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
      if (!quiet) ErrorBox("Nieudane otwarcie rejestru '%s'.\n%s"_mz, registerName, kTryLater);
      problem = nullptr;
    } else {
      const int32_t key = Ident_dok;
      const int32_t keyOffset = static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok));
      // The stored header of this order, found by its key.
      const int32_t at = HostReadRecordKeyed(openData, keyOffset, &key, sizeof key, d, h);
      const bool found = at >= 0, failed = at < -1;
      if (failed) ModuleLogSeek(kHeaderName, 0, registerName, false);
      if (owned && found && ClosingFieldsDiffer(*h, copy)) {
        *h = copy;
        ZamknijPlikRachunkow();
        ModuleLogStepF(kHeaderName, 'X', "zapis nagłówka zamówienia %d (zamknięcie rachunku w toku)", Ident_dok);
        ErrorBox("%s", PendingClosingMessage());
        return 1;
      }
      // The header is written to the record that holds this order when the
      // write happens (another station's delete may have moved it since it
      // was read), appended only when no record holds it; the host changes
      // the register's sums in the same step.
      if (!failed && found && (h->StatusZam & kOrderStoredAuthoritative)) {
        ok = true;  // the stored header stays, and stays in the buffer
      } else if (!failed) {
        *h = copy;
        RecalcOrderHeaderTotals(h);
        const int w = HostWriteRecordKeyed(openData, at, keyOffset, &key, sizeof key, d, h, appendWhenMissing);
        ok = w == 1 || w == 2 || (w == 0 && !appendWhenMissing);
        if (w == 0) *h = copy;  // not stored, nothing written
        if (w < 0 && found) {
          ModuleLogStepF(kHeaderName, 'X', "za_fseek(%d,'%s')", at, registerName);
          problem = "Problemy z zapisem do rejestru"_mz;
        } else if (w < 0) {
          ModuleLogStepF(kHeaderName, 'X', "Nowy_rekord(%s,'%s')", "GASTRO_RACHUNKI", registerName);
          problem = "Problemy z dopisaniem zamówienia do rejestru"_mz;
        }
      }
      const int closed = ZamknijPlikRachunkow();
      bool closeFailed = false;
      if (closed != 0) {
        ModuleLogStepF(kHeaderName, 'X', "do_fclose_like('%s')", registerName);
        if (!quiet) ErrorBox("%s '%s'."_mz, "Problemy z zamknięciem rejestru"_mz, registerName);
        closeFailed = true;
      }
      if (!ok && problem && !quiet) ErrorBox("%s '%s'. %s"_mz, problem, registerName, kTryLater);
      if (closeFailed) ok = false;  // a failed close is a failed write
    }
    if (ok) return 0;
    *h = copy;
    --attemptsLeft;
    if (quiet) {
      if (attemptsLeft < 0) return 1;
      HostWaitMs(kRetryWaitMs);
      continue;
    }
    // The retry box's own captions on its Retry, Ignore and Cancel.
    constexpr int kStyle = 0x3A868;
    const char* const buttons[] = {"~P~onów"_mz, "~I~gnoruj", "~N~ie zapisuj", nullptr};
    const int answer = HostTimedMessageBoxButtons(
        kRetryWaitMs, "Uwaga", "Nie można zapisać nagłówka zamówienia. Czy ponowić próbę?"_mz, kStyle, buttons);
    if (answer == dialogs::OwnButtonAnswer(kStyle, 0)) continue;
    return answer == dialogs::OwnButtonAnswer(kStyle, 1) ? 0 : 1;
  }
}

int CZamowienie::RewriteItemRecords(OrderItemRecord* const* ls, const int* cs, int identDok) {
  MESORA_TRACE(-3119);
  if (!ls) ls = lists;
  if (!cs) cs = counts;
  if (identDok == 0) identDok = NextIdentDok();
  if (identDok <= 0) {
    ModuleLogStepF(kRewriteName, 'X', "nadanie identyfikatora zamówieniu"_mz);
    ErrorBox("Nie można nadać zamówieniu identyfikatora.\nZamówienie nie zostało zapisane. %s"_mz, kTryLater);
    return 0;
  }
  ZamknijPlikZamowienia();
  if (OtworzPlikZamowienia(identDok) != 0 || !dataFile) return 0;
  RegisterDescriptor* d = ItemDescriptor();
  HostClearRegisterSums(d);
  HostWriteRegisterSums(d, dataFile);
  char name[260] = {};
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, identDok, name);
  for (int l = 0; l < kOrderLists; ++l)
    for (int i = 0; i < cs[l]; ++i) {
      OrderItemRecord& line = ls[l][i];
      if (line.Ilosc == 0) continue;
      line.NrDania = static_cast<int16_t>(l);
      if (Nowy_rekord(dataFile, indexFile, &indexTable, &recordCount, name, GASTRO_ZAMOWIENIE, d, &line,
                      hostapi::kAppendToOpenFiles) != 0)
        ModuleLogStepF(kRewriteName, 'X', "Nowy_rekord(GASTRO_ZAMOWIENIE,'%s')", HostFileNameText(name));
    }
  ZamknijPlikZamowienia();
  return identDok;
}

int CZamowienie::UsunPlikZamowienia() {
  MESORA_TRACE(-3120);
  char name[260] = {};
  if (Ident_dok == 0) {
    ModuleLogStepF(kDeleteName, 'X', "ponieważ Ident_dok==0"_mz);
    return 0;
  }
  // A closing cut short keeps its order until it is finished: its charge,
  // receipt and document belong to it.
  if (BillOwnedByPendingClosing(Ident_dok)) {
    ModuleLogStepF(kDeleteName, 'X', "zamknięcie rachunku %d w toku", Ident_dok);
    ErrorBox("%s", PendingClosingMessage());
    return -1;
  }
  BuildRegisterFileName(GASTRO_ZAMOWIENIE, Ident_dok, name);
  char billsName[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, billsName);
  if (OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
    ModuleLogStepF(kDeleteName, 'X', "OtworzPlikRachunkow");
    ErrorBox("Nieudane otwarcie rejestru '%s'\nw celu wykasowania zamówienia."_mz, HostFileNameText(billsName));
    return -1;
  }
  const int removed = UsunRekordRachunku(Ident_dok);
  ZamknijPlikRachunkow();
  if (removed < 0) {
    ModuleLogStepF(kDeleteName, 'X', "UsunRekordRachunku");
    ErrorBox("Nieudane usunięcie zamówienia z rejestru '%s'.\n%s"_mz, HostFileNameText(billsName), kTryLater);
    return -1;
  }
  ZamknijPlikZamowienia();
  const int deleted = HostDeleteRegisterFile(GASTRO_ZAMOWIENIE, name, Ident_dok);
  if (deleted < 0) ModuleLogStepF(kDeleteName, 'X', "usunięcie pliku '%s'"_mz, HostFileNameText(name));
  return 0;
}

}  // namespace mesora

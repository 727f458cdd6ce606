// The bill registers: open and unsettled bills in the open slots.
#include "module/orders/rachunki.h"

#include <time.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/table_button_state.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

const char* OpenFileText(FILE* f) { return HostFileNameText(f ? HostGetOpenFileName(f) : nullptr); }

constexpr int32_t kOpenKey = static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok));
constexpr int32_t kOpenBillBatch = 512;  // open bills seen per host call

// A move about to append the bill's closed record marks the open bill
// first (in bytes no one else uses), so a bill without the mark has no
// closed record and one with it is looked up before a second append.
constexpr size_t kClosingMarkAt = offsetof(OrderHeaderRecord, reserved590);
constexpr uint32_t kClosingMark = 0x4B4D4C43;

// The mark lies in reserved bytes with no typed field of their own, so it is copied out byte by
// byte, with no demand on alignment.
bool HasClosingMark(const OrderHeaderRecord& h) {
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const char*>(&h) + kClosingMarkAt, sizeof v);
  return v == kClosingMark;
}

// Changes only the record in memory; the mark counts once that record is written to the register.
void SetClosingMark(OrderHeaderRecord* h) {
  std::memcpy(reinterpret_cast<char*>(h) + kClosingMarkAt, &kClosingMark, sizeof kClosingMark);
}

// Opens a register's data file (through the host's second open call when
// `ex`) and its index into the slots given: 0, or 1 with the slots left
// empty.
int OpenSlots(const char* routine, int registerType, RegisterDescriptor* descriptor, bool ex, FILE** dataOut,
              FILE** indexOut, int32_t** tableOut, int32_t* countOut) {
  // The caller's slots are assigned only at the very end, when both files are open, so every
  // earlier return leaves them as they were.
  char name[260] = {};
  if (!BuildRegisterFileName(registerType, 0, name)) return 1;
  SAFEFILE data;
  int32_t count = 0;
  if (ex)
    OpenRegisterFileEx(&data, registerType, name, descriptor, &count);
  else
    OpenRegisterFile(&data, registerType, name, descriptor, &count);
  ModuleLogStepF(routine, data.IsOpen(), "otwarcie '%s'", HostFileNameText(name));
  if (!data.IsOpen()) return 1;
  SAFEFILE index;
  int32_t* table = nullptr;
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  ModuleLogStepF(routine, index.IsOpen(), "otwarcie pliku indeksów do '%s'"_mz, HostFileNameText(name));
  if (!index.IsOpen()) {
    // The data file is open but useless without its index: it is detached and closed by the host
    // together with whatever table was made.
    FILE* d = data.Detach();
    FILE* i = nullptr;
    const int closed = HostCloseRegisterFiles(1, &table, &d, &i);
    ModuleLogStepF(routine, closed == 0, "zamknięcie pliku indeksów i pliku '%s'"_mz, HostFileNameText(name));
    return 1;
  }
  *dataOut = data.Detach();
  *indexOut = index.Detach();
  *tableOut = table;
  *countOut = count;
  return 0;
}

// Reads position n of an index into the descriptor's current record: 0,
// 1 outside [0, count), -1 not open or the read failed (each logged).
int ReadAtPosition(const char* routine, FILE* data, const int32_t* table, int32_t count, RegisterDescriptor* descriptor,
                   int n, bool nameInSeekLine) {
  if (!data) {
    ModuleLogStepF(routine, false, "próba odczytu rekordu z nieotwartego pliku"_mz);
    return -1;
  }
  if (n < 0 || n >= count) {
    ModuleLogF("PC=%s: %c %s %s %d, choć ich liczba wynosi %d - %sUDANE"_mz, GetCachedComputerName(), 'X', routine,
               "próbowano odczytać rekord"_mz, n, count, "NIE");
    return 1;
  }
  // With no output buffer given, the record lands in the descriptor's own buffer, the one
  // Current() and ClosedCurrent() return. The host answers 1 for success.
  if (od_fseek(data, n, table, descriptor, nullptr) != 1) {
    if (nameInSeekLine)
      ModuleLogStepF(routine, false, "od_fseek(%d,'%s')", n, OpenFileText(data));
    else
      ModuleLogStepF(routine, false, "od_fseek(%d)", n);
    return -1;
  }
  return 0;
}

// Appends a record to a register the host opens for the call: 0, or 1
// refused.
int AppendToRegister(int registerType, RegisterDescriptor* descriptor, const void* record) {
  char name[260] = {};
  if (!BuildRegisterFileName(registerType, 0, name)) return 1;
  // No open files are passed, only the register's name, so no index table or count in memory is
  // brought up to date by this append.
  return Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name, registerType, descriptor, record, -1) == 0 ? 0 : 1;
}

// Reads a value at a byte offset, for record bytes used without a named field. The caller must
// keep the offset plus the type's size within the record.
template <class T>
T FieldAt(const OrderHeaderRecord& h, size_t at) {
  T v;
  std::memcpy(&v, reinterpret_cast<const char*>(&h) + at, sizeof v);
  return v;
}

// While this is null, a move to the closed bills leaves the driver's commission at 0.
ZoneCommissionSource g_zoneCommission = nullptr;

}  // namespace

ZoneCommissionSource SetZoneCommissionSource(ZoneCommissionSource source) {
  return std::exchange(g_zoneCommission, source);
}

// The one buffer shared by everything that reads open bills through this descriptor. The next such
// read overwrites it, so a caller that needs the record longer must copy it.
OrderHeaderRecord* CRachunki::Current() {
  MESORA_TRACE(-5101);
  return static_cast<OrderHeaderRecord*>(HostInitRegisterBuffer(Descriptor(), 106));
}

RegisterDescriptor* CRachunki::Descriptor() {
  MESORA_TRACE(-5102);
  return ModuleDescriptor(1269);
}

ClosedBillRecord* CRachunki::ClosedCurrent() {
  MESORA_TRACE(-5130);
  return static_cast<ClosedBillRecord*>(HostInitRegisterBuffer(ClosedDescriptor(), 106));
}

RegisterDescriptor* CRachunki::ClosedDescriptor() {
  MESORA_TRACE(-5131);
  return ModuleDescriptor(1273);
}

CRachunki::CRachunki() {
  MESORA_TRACE(-5103);
  HostInitRegisterBuffer(Descriptor(), 106);
  // The closed register's descriptor may be absent; its buffer is prepared only when there is one.
  if (RegisterDescriptor* closed = ClosedDescriptor()) HostInitRegisterBuffer(closed, 106);
  EnsureBillSumFields();
}

CRachunki::~CRachunki() {
  MESORA_TRACE(-5104);
  std::free(bills);
  GuardedCallback([&] {
    ZamknijPlikRachunkow();
    ZamknijPlikRachunkowZakonczonych();
  });
}

// Whatever the slots hold is closed first, so no open file is lost by opening twice. openType is
// set only on success: FindOpenBill and UnlockBillRecords use it to tell whether the slots hold
// the open bills or another register.
int CRachunki::OtworzPlikRachunkow(int registerType) {
  MESORA_TRACE(-5105);
  ZamknijPlikRachunkow();
  if (OpenSlots("CRachunki::OtworzPlikRachunkow", registerType, Descriptor(), true, &openData, &openIndex,
                &openIndexTable, &openCount) != 0)
    return 1;
  openType = registerType;
  return 0;
}

int CRachunki::ZamknijPlikRachunkow() {
  MESORA_TRACE(-5106);
  // Closing with nothing open is allowed and answers 0, which lets the opening and the destructor
  // call it without asking.
  if (!openData && !openIndex) return 0;
  const int r = HostCloseRegisterFiles(1, &openIndexTable, &openData, &openIndex);
  openCount = 0;
  openType = 0;
  return r;
}

// n is a position in the index, not a record number in the file. On success the bill is in
// Current().
int CRachunki::OdczytajRekordRachunku(int n) {
  MESORA_TRACE(-5107);
  return ReadAtPosition("CRachunki::OdczytajRekordRachunku", openData, openIndexTable, openCount, Descriptor(), n,
                        false);
}

// Writes whatever Current() holds to position n, so the caller must have read that same bill there
// first. The place is found by position only; the methods that write by key also check the bill's
// identity.
int CRachunki::ZapiszRekordRachunku(int n) {
  MESORA_TRACE(-5108);
  static const char* const kRoutine = "CRachunki::ZapiszRekordRachunku";
  if (!openData) {
    ModuleLogStepF(kRoutine, false, "próba zapisania rekordu do nieotwartego pliku"_mz);
    return -1;
  }
  if (n < 0 || n >= openCount) {
    ModuleLogF("PC=%s: %c %s %s %d, choć ich liczba wynosi %d - %sUDANE"_mz, GetCachedComputerName(), 'X', kRoutine,
               "próbowano zmodyfikować rekord"_mz, n, openCount, "NIE");
    return 1;
  }
  if (za_fseek(openData, n, openIndexTable, Descriptor(), nullptr) != 1) {
    ModuleLogStepF(kRoutine, false, "za_fseek(%d)", n);
    return -1;
  }
  return 0;
}

// Answers the index position and leaves the bill in Current(), ready for ZapiszRekordRachunku. Not
// found, not open and a failed read all answer -1. The position holds only until the index
// changes.
int CRachunki::FindBillByIdent(int identDok) {
  MESORA_TRACE(-5109);
  if (identDok == 0 || !openData) return -1;
  for (int n = 0; n < openCount; ++n) {
    if (OdczytajRekordRachunku(n) != 0) return -1;
    if (Current()->IdentDok == identDok) return n;
  }
  return -1;
}

// Answers the record's number in the file, not an index position: -1 means there is no such bill
// and -2 that it could not be told. A caller must keep the two apart, since after -2 the bill may
// well exist. out is written only when the bill was found.
int CRachunki::FindOpenBill(int identDok, OrderHeaderRecord* out) {
  MESORA_TRACE(-5161);
  if (identDok == 0) return -1;
  // The slots may hold another register with the same layout, such as the unsettled bills; then
  // the open bills are opened separately for this call.
  FILE* file = openType == GASTRO_RACHUNKI ? openData : nullptr;
  SAFEFILE own;
  if (!file) {
    char name[260] = {};
    if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return -2;
    int32_t ignored = 0;
    OpenRegisterFile(&own, GASTRO_RACHUNKI, name, Descriptor(), &ignored);
    if (!own.IsOpen()) return -2;
    file = own.Get();
  }
  OrderHeaderRecord found;
  const int32_t key = identDok;
  const int32_t at = HostReadRecordKeyed(file, kOpenKey, &key, sizeof key, Descriptor(), &found);
  if (at >= 0 && out) *out = found;
  return at >= 0 ? at : at == -1 ? -1 : -2;
}

// Finds out by trying to take the lock: 0 means free or no such bill, 1 held by another station,
// -1 could not be told. holder needs room for 64 bytes and is empty unless the answer is 1.
int CRachunki::BillHeldElsewhere(int identDok, char* holder) {
  MESORA_TRACE(-5162);
  if (holder) holder[0] = 0;
  if (identDok == 0) return 0;
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return -1;
  SAFEFILE own;
  int32_t ignored = 0;
  OpenRegisterFile(&own, GASTRO_RACHUNKI, name, Descriptor(), &ignored);
  if (!own.IsOpen()) return -1;
  OrderHeaderRecord found;
  const int32_t key = identDok;
  const int32_t at = HostReadRecordKeyed(own.Get(), kOpenKey, &key, sizeof key, Descriptor(), &found);
  if (at == -1) return 0;
  if (at < 0) return -1;
  // Noted before the attempt, because afterwards a lock this station already had looks the same as
  // one just taken.
  const bool heldBefore = HostLockedRecordNumber(own.Get()) == at;
  char computer[64] = {}, user[64] = {};
  const int held = TryLockBillAt(own.Get(), -1, identDok, computer, user);
  if (held > 0) {
    if (holder) std::snprintf(holder, 64, "%s", computer);
    return 1;
  }
  // Gives back only the lock this probe took; releasing an earlier one would open a bill this
  // station is still working on.
  if (held == 0 && !heldBefore) HostRecordLock(own.Get(), 0, at);
  return held == 0 ? 0 : -1;
}

// Answers 0 when deleted, 1 when no such bill exists and -1 on a failure. A zero identDok or a
// closed register is logged and also answers 0.
int CRachunki::UsunRekordRachunku(int identDok) {
  MESORA_TRACE(-5110);
  static const char* const kRoutine = "CRachunki::UsunRekordRachunku";
  if (identDok == 0 || !openData) {
    ModuleLogStepF(kRoutine, false, "%s", identDok == 0 ? "ponieważ Ident_dok==0"_mz : "próba usunięcia rekordu z nieotwartego pliku"_mz);
    return 0;
  }
  int n = 0;
  for (; n < openCount; ++n) {
    if (OdczytajRekordRachunku(n) != 0) return -1;
    if (Current()->IdentDok == identDok) break;
  }
  RegisterDescriptor* d = Descriptor();
  const std::string fileKept = OpenFileText(openData);
  const char* file = fileKept.c_str();
  // The bill is deleted where it is when the delete happens: another
  // station's delete may have moved it since the scan. The host takes it
  // out of the register's sums in the same step.
  // (The scan takes no lock: a bill it did not see, because it moved
  // meanwhile, is still looked for under the register's lock.)
  const int32_t key = identDok;
  // The scan's result is only a hint. Index entries count records from 1 and the host from 0, so
  // an entry of 8 gives 7; when the scan found nothing, -1 leaves the search to the host.
  const int32_t hint = n == openCount ? -1 : openIndexTable ? openIndexTable[n] - 1 : n;
  const int deleted = HostDeleteRecordKeyed(openData, hint,
                                            static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), &key,
                                            sizeof key, d);
  ModuleLogF("PC=%s: %c %s %s %d z pliku '%s' - %sUDANE", GetCachedComputerName(), deleted == 1 ? '+' : 'X', kRoutine,
             "usunięcie rekordu"_mz, n, file, deleted == 1 ? "" : "NIE");
  // The register as it is now.
  const int32_t count = HostCountRegisterRecords(openData);
  // The index is read again into the table already allocated, so a count larger than the old one
  // is not taken over.
  if (count >= 0 && count <= openCount) {
    openCount = count;
    // When the index cannot be read, the records are taken in file order, numbered from 1 as the
    // index would number them.
    if (openIndexTable && !HostReadIndex(openIndexTable, openCount, openIndex, 0, 0, 0))
      for (int32_t i = 0; i < openCount; ++i) openIndexTable[i] = i + 1;
  }
  // The host answers 1 for deleted and 0 for no such key; anything else is a failure.
  if (deleted == 0) {
    ModuleLogStepF(kRoutine, false, "nie znaleziono rachunku o Ident_dok=%d", identDok);
    return 1;
  }
  if (deleted != 1) return -1;
  if (HostReadRegisterSums(d, openData) != 1) ModuleLogStepF(kRoutine, false, "odczyt sumy rekordów z pliku '%s'"_mz, file);
  return 0;
}

int CRachunki::OtworzPlikRachunkowZakonczonych() {
  MESORA_TRACE(-5132);
  ZamknijPlikRachunkowZakonczonych();
  return OpenSlots("CRachunki::OtworzPlikRachunkowZakonczonych", GASTRO_RACHUNKI_ZAMKNIETE, ClosedDescriptor(), false,
                   &closedData, &closedIndex, &closedIndexTable, &closedCount);
}

// Resets the slots even when nothing was open, so it may be called at any time and the appends and
// searches then see a closed register.
void CRachunki::ZamknijPlikRachunkowZakonczonych() {
  MESORA_TRACE(-5133);
  if (closedData || closedIndex) HostCloseRegisterFiles(1, &closedIndexTable, &closedData, &closedIndex);
  closedData = closedIndex = nullptr;
  closedIndexTable = nullptr;
  closedCount = 0;
}

int CRachunki::OdczytajRekordRachunkuZakonczonego(int n) {
  MESORA_TRACE(-5134);
  return ReadAtPosition("CRachunki::OdczytajRekordRachunkuZakonczonego", closedData, closedIndexTable, closedCount,
                        ClosedDescriptor(), n, true);
}

// Writes the content of ClosedCurrent() to position n, so that record must have been read and
// changed there first.
int CRachunki::WriteClosedBillRecord(int n) {
  MESORA_TRACE(-5135);
  if (!closedData || n < 0 || n >= closedCount) return -1;
  return za_fseek(closedData, n, closedIndexTable, ClosedDescriptor(), nullptr) == 1 ? 0 : -1;
}

int CRachunki::DeleteClosedBillRecord(int n) {
  MESORA_TRACE(-5136);
  static const char* const kRoutine = "CRachunki::DeleteClosedBillRecord";
  if (!closedData) return -1;
  const std::string file = OpenFileText(closedData);
  // The host gets the addresses of the table's data and the count, and with them keeps the open
  // slots in step with the file.
  const int deleted = HostDeleteRegisterRecord(closedIndexTable, n, ClosedDescriptor(), &closedCount, closedData,
                                               closedIndex, 1);
  ModuleLogF("PC=%s: %c %s %s %d z pliku '%s' - %sUDANE", GetCachedComputerName(), deleted == 1 ? '+' : 'X', kRoutine,
             "usunięcie rekordu"_mz, n, file.c_str(), deleted == 1 ? "" : "NIE");
  return deleted == 1 ? 0 : 1;
}

// With the register open the append goes through the slots, so the table and the count grow with
// it; otherwise the host opens the register by name for this one call.
int CRachunki::AppendClosedBillRecord(const ClosedBillRecord& record) {
  MESORA_TRACE(-5137);
  if (!closedData) return AppendToRegister(GASTRO_RACHUNKI_ZAMKNIETE, ClosedDescriptor(), &record);
  return Nowy_rekord(closedData, closedIndex, &closedIndexTable, &closedCount, nullptr, GASTRO_RACHUNKI_ZAMKNIETE,
                     ClosedDescriptor(), &record, -2) == 0
             ? 0
             : 1;
}

// Answers like FindOpenBill: a record number, -1 for none, -2 when it could not be told. The move
// below depends on that difference when it decides whether to append.
int CRachunki::FindClosedBill(int identDok, ClosedBillRecord* out) {
  MESORA_TRACE(-5138);
  if (identDok == 0) return -1;
  FILE* file = closedData;
  SAFEFILE own;
  if (!file) {
    char name[260] = {};
    if (!BuildRegisterFileName(GASTRO_RACHUNKI_ZAMKNIETE, 0, name)) return -2;
    int32_t ignored = 0;
    OpenRegisterFile(&own, GASTRO_RACHUNKI_ZAMKNIETE, name, ClosedDescriptor(), &ignored);
    if (!own.IsOpen()) return -2;
    file = own.Get();
  }
  ClosedBillRecord found;
  const int32_t key = identDok;
  const int32_t at = HostReadRecordKeyed(file, static_cast<int32_t>(offsetof(ClosedBillRecord, IdentDok)), &key,
                                         sizeof key, ClosedDescriptor(), &found);
  if (at >= 0 && out) *out = found;
  return at >= 0 ? at : at == -1 ? -1 : -2;
}

// Copies what both records share; a null bill means the one in Current(). The closing date, the
// document numbers, the settling operator and the commission are not touched, so the caller starts
// from a zeroed record and sets them afterwards.
void FillClosedBillRecord(ClosedBillRecord* out, const OrderHeaderRecord* bill) {
  MESORA_TRACE(-5139);
  if (!out) return;
  const OrderHeaderRecord& h = bill ? *bill : *CRachunki::Current();
  out->Wartosc = h.Wartosc;
  out->KwotaRabatu = h.KwotaRabatu;
  out->NrZamowienia = h.NrZamowienia;
  out->NrSali = h.NrSali;
  out->NrStolika = h.NrStolika;
  out->NrOperatora = h.NrOperatora;
  PutText(out->DataZamowienia, h.DataOtwarcia);
  PutText(out->GodzZamowienia, h.GodzOtwarcia);
  out->StatusZam = h.StatusZam;
  out->Gotowka = h.Gotowka;
  out->Karta = h.Karta;
  out->Bon = h.Bon;
  out->Czek = h.Czek;
  out->Euro = h.Euro;
  out->Reszta = h.Reszta;
  out->Przelew = h.Przelew;
  out->IloscStorn = static_cast<int16_t>(h.IloscStorn);
  out->WartoscStorn = h.WartoscStorn;
  out->IloscOsob = h.IloscOsob;
  out->NrPalmtopa = h.NrPalmtopa;
  out->NrZmiany = static_cast<int16_t>(h.NrZmiany);
  out->OdjeteDodatki = h.OdjeteDodatki;
  out->NrKierowcy = h.NrKierowcy;
  PutText(out->Opis, h.Opis);
  PutText(out->WynosSymbol, h.WynosSymbol);
  PutText(out->WynosNazwa, h.WynosNazwa);
  PutText(out->WynosAdres, h.WynosAdres);
  PutText(out->WynosInfo, h.WynosInfo);
  // The bill's service amount becomes the tip of the closed record.
  out->Napiwek = h.KwotaSerwisu;
  out->WynosSposobDostawy = h.WynosSposobDostawy;
  out->IdentDok = h.IdentDok;
  out->IdentKon = h.IdentKon;
  // Three amounts of 8 bytes each, one after another from byte 550, which are read by offset.
  out->Forma5 = FieldAt<double>(h, 550);
  out->Forma6 = FieldAt<double>(h, 558);
  out->Forma7 = FieldAt<double>(h, 566);
}

int CRachunki::PrzeniesZamowienieDoZamknietych(int identDok, int16_t kind, const char* number, int32_t documentId,
                                                int32_t documentKey, int16_t kind2, const char* number2,
                                                int32_t documentId2, int32_t documentKey2, int16_t settlingOperator,
                                                int16_t station, uint32_t flags, const char* description,
                                                uint32_t options) {
  // The order of writes matters: the open bill is locked and marked, the closed record appended, a
  // takeaway bill copied to the unsettled ones, and only then is the open bill removed or flagged.
  // A break in between leaves the bill in two registers but never in none, and the mark lets the
  // next run recognise that.
  MESORA_TRACE(-5140);
  static const char* const kRoutine = "CRachunki::PrzeniesZamowienieDoZamknietych";
  if (identDok == 0) {
    ModuleLogStepF(kRoutine, false, "ponieważ Ident_dok==0"_mz);
    return kMoveDone;
  }
  // Copied before any register is read: Current() is overwritten further on, and a description
  // pointing into it would change.
  char text[256] = {};
  PutText(text, description);
  if (OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) {
    ModuleLogStepF(kRoutine, false, "z powodu błędu w OtworzPlikRachunkow(GASTRO_RACHUNKI)"_mz);
    return kMoveOpenRegisterFailed;
  }
  // Closes the register and logs, but releases no lock; paths that took one must do that before,
  // while the file is still open.
  const auto fail = [&](int answer, const char* format, int value) {
    ZamknijPlikRachunkow();
    ModuleLogStepF(kRoutine, false, format, value);
    return answer;
  };
  // Another station settling the same bill waits for this one: the bill
  // is locked for the move (a lock this station holds already is kept as
  // it is).
  const int32_t key = identDok;
  OrderHeaderRecord bill;
  // The read takes no lock: another station's change cut short is read
  // again.
  const auto readBill = [&] {
    int32_t found = -2;
    // Only -2, a read that failed, is tried again. A bill that is not there answers -1 and ends
    // the loop at once.
    for (int attempt = 0; attempt < kBillLockRetries && found == -2; ++attempt)
      found = HostReadRecordKeyed(openData, kOpenKey, &key, sizeof key, Descriptor(), &bill);
    return found;
  };
  int32_t at = readBill();
  if (at == -2) return fail(kMoveOpenRegisterFailed, "odczyt rachunku o Ident_dok=%d", identDok);
  const bool heldBefore = at >= 0 && HostLockedRecordNumber(openData) == at;
  if (at >= 0) {
    char computer[64] = {}, user[64] = {};
    const int held = TryLockBillAt(openData, -1, identDok, computer, user);
    if (held > 0) return fail(kMoveHeldElsewhere, "rachunek o Ident_dok=%d jest edytowany na innym stanowisku", identDok);
    if (held == -1) return fail(kMoveOpenRegisterFailed, "zablokowanie rachunku o Ident_dok=%d", identDok);
    // Read again under the lock: the record as it is now.
    const int32_t seen = at;
    // An answer of -2 to the lock means the bill has gone since the first read, and it is then
    // treated as not found.
    at = held == 0 ? readBill() : -1;
    if (at == -2) {
      // The second read gave no record number, so the lock is released by the number from the
      // first.
      if (!heldBefore) HostRecordLock(openData, 0, seen);
      return fail(kMoveOpenRegisterFailed, "odczyt rachunku o Ident_dok=%d", identDok);
    }
  }
  // A paid bill kept only for its dish state is closed already.
  if (at < 0 || (bill.StatusZam & kOrderFinishedWaiting))
    return fail(kMoveNoOpenBill, "nie odnaleziono rachunku o Ident_dok=%d", identDok);
  *Current() = bill;
  // A lock held before the move belongs to the caller's work on the bill and must outlive this
  // call.
  const auto releaseOwnLock = [&] {
    if (!heldBefore) HostRecordLock(openData, 0, at);
  };

  ClosedBillRecord closed{};
  HostTodayDate(closed.DataZamkniecia);
  HostCurrentTime(closed.GodzZamkniecia);
  // Must come before the lines below: it overwrites StatusZam and Opis, which they then extend or
  // replace.
  FillClosedBillRecord(&closed, &bill);
  closed.StatusZam |= flags;
  closed.RodzajDok = kind;
  PutText(closed.NrDok, number);
  closed.IdDokumentu = documentId;
  closed.KluczDokumentu = documentKey;
  closed.RodzajDok2 = kind2;
  PutText(closed.NrDok2, number2);
  closed.IdDokumentu2 = documentId2;
  closed.KluczDokumentu2 = documentKey2;
  closed.NrOperatoraRozliczenia = (options & kMoveOperatorFromBill) ? bill.NrOperatora : settlingOperator;
  closed.NrStanowiska = station;
  // An empty description keeps the one copied from the bill.
  if (text[0]) PutText(closed.Opis, text);
  // Without a zone, without a source or when the source refuses, the commission stays 0 from the
  // zeroed record.
  if (bill.NrStrefy != 0 && g_zoneCommission) {
    double commission = 0;
    if (g_zoneCommission(bill.NrStrefy, &commission)) closed.ProwizjaKierowcy = commission;
  }

  if (OtworzPlikRachunkowZakonczonych() != 0) {
    releaseOwnLock();
    return fail(kMoveClosedRegisterFailed, "z powodu błędu w OtworzPlikRachunkowZakonczonych() Ident_dok=%d", identDok);
  }
  // A bill marked by an earlier move may have its closed record already.
  const bool resumed = HasClosingMark(bill);
  // An unmarked bill cannot have a closed record, so the search is spared and -1 stands for none.
  const int closedAt = resumed ? FindClosedBill(identDok, nullptr) : -1;
  if (closedAt == -2) {
    // Whether the earlier move appended cannot be told: nothing appended.
    ZamknijPlikRachunkowZakonczonych();
    releaseOwnLock();
    return fail(kMoveClosedRegisterFailed, "odczyt rachunków ZAKOŃCZONYCH dla Ident_dok=%d", identDok);
  }
  // 0 means that a closed record exists, whether found or just appended. It starts as a failure,
  // so a mark that could not be written also ends the move.
  int appended = 1;
  if (closedAt >= 0) {
    appended = 0;
    ModuleLogStepF(kRoutine, '+', "rekord rachunku ZAKOŃCZONEGO o Ident_dok=%d już dopisany"_mz, identDok);
  } else {
    bool marked = resumed;
    if (!marked) {
      // The mark must be in the file before the append. Were it written after, a break between the
      // two would leave a closed record that the next run does not look for, and the bill would be
      // closed twice.
      SetClosingMark(&bill);
      marked = HostWriteRecordKeyed(openData, at, kOpenKey, &key, sizeof key, Descriptor(), &bill, 0) == 1;
    }
    // The register is closed right after: its index table is not taken back.
    if (marked)
      appended = Nowy_rekord(closedData, closedIndex, nullptr, nullptr, nullptr, GASTRO_RACHUNKI_ZAMKNIETE,
                             ClosedDescriptor(), &closed, -2) == 0
                     ? 0
                     : 1;
    ModuleLogStepF(kRoutine, appended == 0, "dopisanie rekordu do rachunków ZAKOŃCZONYCH o Ident_dok=%d"_mz, identDok);
  }
  ZamknijPlikRachunkowZakonczonych();
  // The open bill stays, with its mark if that was written, so the move can be repeated and will
  // look for the closed record first.
  if (appended != 0) {
    releaseOwnLock();
    ZamknijPlikRachunkow();
    ModuleLogF("PC=%s: %c %s %s%d!!!", GetCachedComputerName(), 'X', kRoutine,
               "PRAWDOPODOBIEŃSTWO ZDUPLIKOWANIA ZAMÓWIENIA o Ident_dok="_mz, identDok);
    return kMoveAppendFailed;
  }

  if (bill.StatusZam & kOrderTakeaway) {
    bool there = false;
    // Only a repeated move can have left a copy in the unsettled register already, so only then is
    // it looked up.
    if (resumed) {
      SAFEFILE unsettled;
      char name[260] = {};
      int32_t ignored = 0;
      if (BuildRegisterFileName(GASTRO_RACHUNKI_NIEROZLICZONE, 0, name))
        OpenRegisterFile(&unsettled, GASTRO_RACHUNKI_NIEROZLICZONE, name, Descriptor(), &ignored);
      OrderHeaderRecord seen;
      there = unsettled.IsOpen() &&
              HostReadRecordKeyed(unsettled.Get(), kOpenKey, &key, sizeof key, Descriptor(), &seen) >= 0;
    }
    OrderHeaderRecord copy = bill;
    // The mark concerns the open register only, so the copy goes out without it.
    std::memset(reinterpret_cast<char*>(&copy) + kClosingMarkAt, 0, sizeof kClosingMark);
    const bool ok = there || AppendToRegister(GASTRO_RACHUNKI_NIEROZLICZONE, Descriptor(), &copy) == 0;
    // A failure here is logged but does not stop the move, since the closed record already exists.
    ModuleLogStepF(kRoutine, ok, "dopisanie rekordu do rachunków NIEROZLICZONYCH o Ident_dok=%d"_mz, identDok);
  }

  bool done = false;
  // A bill is kept for its dishes only if it stands on a table: the option is given, it is not a
  // takeaway and both its hall and table are set. The flag makes a later move answer
  // kMoveNoOpenBill for it.
  if ((options & kMoveKeepTableBill) && !(bill.StatusZam & kOrderTakeaway) && bill.NrStolika != 0 &&
      bill.NrSali != 0) {
    bill.StatusZam |= kOrderFinishedWaiting;
    done = HostWriteRecordKeyed(openData, at, kOpenKey, &key, sizeof key, Descriptor(), &bill, 0) == 1;
    ModuleLogStepF(kRoutine, done, "zapisanie zmodyfikowanego rekordu o Ident_dok=%d", identDok);
    releaseOwnLock();
  } else {
    done = HostDeleteRecordKeyed(openData, at, kOpenKey, &key, sizeof key, Descriptor()) == 1;
    ModuleLogStepF(kRoutine, done, "usunięcie rekordu z rejestru zamówień OTWARTYCH o Ident_dok=%d"_mz, identDok);
    // After a successful delete there is no record left to unlock.
    if (!done) releaseOwnLock();
  }
  if (ZamknijPlikRachunkow() != 0) {
    ModuleLogStepF(kRoutine, false, "ZamknijPlikRachunkow() zakończone błędem dla Ident_dok=%d"_mz, identDok);
    return kMoveOpenBillLeft;
  }
  // kMoveOpenBillLeft means the bill is closed and recorded, but its open record could not be
  // removed or flagged.
  return done ? kMoveDone : kMoveOpenBillLeft;
}

// Deletes by index position without checking whose bill it is, so the position must come from the
// present state of the slots. Answers 0 deleted, 1 refused or out of range, -1 not open.
int CRachunki::UsunRekordRachunkuWgNrRekordu(int n) {
  MESORA_TRACE(-5141);
  static const char* const kRoutine = "CRachunki::UsunRekordRachunkuWgNrRekordu";
  if (!openData) {
    ModuleLogStepF(kRoutine, false, "próba usunięcia rekordu z nieotwartego pliku"_mz);
    return -1;
  }
  const std::string file = OpenFileText(openData);
  if (n < 0 || n >= openCount) {
    ModuleLogStepF(kRoutine, false, "próba usunięcia rekordu z pliku '%s' %d, który jest spoza zakresu [0,%d)"_mz,
                   file.c_str(), n, openCount);
    return 1;
  }
  const int deleted =
      HostDeleteRegisterRecord(openIndexTable, n, Descriptor(), &openCount, openData, openIndex, 1);
  ModuleLogF("PC=%s: %c %s %s %d z pliku '%s' - %sUDANE", GetCachedComputerName(), deleted == 1 ? '+' : 'X', kRoutine,
             "usunięcie rekordu"_mz, n, file.c_str(), deleted == 1 ? "" : "NIE");
  return deleted == 1 ? 0 : 1;
}

// All four values must agree, so a bill moved to another table or hall since the caller saw it is
// left alone and the answer is 1.
int CRachunki::UsunRekordRachunkuWgStolikaSaliNrZamowienia(int identDok, int hall, int table, int orderNo) {
  MESORA_TRACE(-5142);
  static const char* const kRoutine = "CRachunki::UsunRekordRachunkuWgStolikaSaliNrZamowienia";
  if (!openData) return -1;
  for (int n = 0; n < openCount; ++n) {
    if (OdczytajRekordRachunku(n) != 0) return -1;
    const OrderHeaderRecord& h = *Current();
    if (h.IdentDok != identDok || h.NrSali != hall || h.NrStolika != table || h.NrZamowienia != orderNo) continue;
    const std::string file = OpenFileText(openData);
    const int32_t key = identDok;
    // The scan holds no lock, so the delete goes by key, with the record number (index entry less
    // 1) only as a hint.
    const int deleted = HostDeleteRecordKeyed(openData, openIndexTable ? openIndexTable[n] - 1 : n, kOpenKey, &key,
                                              sizeof key, Descriptor());
    ModuleLogF("PC=%s: %c %s %s %d z pliku '%s' - %sUDANE", GetCachedComputerName(), deleted == 1 ? '+' : 'X',
               kRoutine, "usunięcie rekordu"_mz, n, file.c_str(), deleted == 1 ? "" : "NIE");
    // The keyed delete gets neither the table nor the count, so both are read again from the file.
    ReadIndexAgain();
    return deleted == 1 ? 0 : -1;
  }
  ModuleLogStepF(kRoutine, false, "nie znaleziono rachunku o Ident_dok=%d, nrsali=%d, nrstolika=%d, nrzamowienia=%d",
                 identDok, hall, table, orderNo);
  return 1;
}

// Finds a bill by its identDok or by the handheld's number and the order number given there; the
// handheld pair counts only when both are set. The first record that fits either way wins. Answers
// the index position or -1.
int CRachunki::WyszukajRekordRachunkuDlaPondrel(int* identDok, int handheldNo, int handheldOrderId) {
  MESORA_TRACE(-5143);
  static const char* const kRoutine = "CRachunki::WyszukajRekordRachunkuDlaPondrel";
  const int ident = identDok ? *identDok : 0;
  const bool byHandheld = handheldNo != 0 && handheldOrderId != 0;
  if (ident == 0 && !byHandheld) {
    ModuleLogStepF(kRoutine, false, "ponieważ wszystkie identifikatory są zerowe"_mz);
    return -1;
  }
  if (!openData) return -1;
  for (int n = 0; n < openCount; ++n) {
    if (OdczytajRekordRachunku(n) != 0) return -1;
    const OrderHeaderRecord& h = *Current();
    if (ident != 0 && h.IdentDok == ident) return n;
    // The handheld's own order number is a 32-bit value at byte 462 of the record.
    if (byHandheld && h.NrPalmtopa == handheldNo && FieldAt<int32_t>(h, 462) == handheldOrderId) {
      // Tells the caller the bill's real number, for an order it knew only by the handheld's.
      if (identDok) *identDok = h.IdentDok;
      return n;
    }
  }
  ModuleLogF("PC=%s: %c %s(Ident_dok=%ld,nr_palma=%ld,Identyfikator_palma=%ld) - %sUDANE", GetCachedComputerName(), 'X',
             kRoutine, static_cast<long>(ident), static_cast<long>(handheldNo), static_cast<long>(handheldOrderId),
             "NIE");
  return -1;
}

// Reads the bill by key, lets change alter a copy and writes it back by key, so a record that
// moved in between is not overwritten by the wrong bill. Answers 0 written, 1 no such bill, -1
// failed. The register must be open; the callers test that.
int CRachunki::ChangeBill(int identDok, bool (*change)(OrderHeaderRecord*, const void*), const void* data) {
  MESORA_TRACE(-5144);
  const int32_t key = identDok;
  OrderHeaderRecord h;
  const int32_t at = HostReadRecordKeyed(openData, kOpenKey, &key, sizeof key, Descriptor(), &h);
  if (at == -1) return 1;
  if (at < 0) return -1;
  change(&h, data);
  const int written = HostWriteRecordKeyed(openData, at, kOpenKey, &key, sizeof key, Descriptor(), &h, 0);
  // Current() takes the change only after the write, so it does not show a state the file never
  // got.
  if (written == 1) *Current() = h;
  return written == 1 ? 0 : written == 0 ? 1 : -1;
}

// Answers 0 when the flag was written and 1 when the bill was not found or the write failed. With
// the register closed it logs and answers 0.
int CRachunki::UstawStatusZeDanieNaStoliku(int identDok) {
  MESORA_TRACE(-5145);
  static const char* const kRoutine = "CRachunki::UstawStatusZeDanieNaStoliku";
  if (!openData) {
    ModuleLogStepF(kRoutine, false, "próba zapisania rekordu do nieotwartego pliku"_mz);
    return 0;
  }
  const int r = ChangeBill(identDok, [](OrderHeaderRecord* h, const void*) {
    h->StatusZam |= kOrderDishCarried;
    return true;
  }, nullptr);
  if (r == 1) ModuleLogStepF(kRoutine, false, "nie znaleziono rekordu o Ident_dok=%d", identDok);
  if (r == -1) ModuleLogStepF(kRoutine, false, "za_fseek(%d,'%s')", identDok, OpenFileText(openData));
  return r == 0 ? 0 : 1;
}

// Only a failed read or write answers 1. A bill that no longer exists counts as done, and so does
// a closed register.
int CRachunki::SetBillOperator(int identDok, int16_t waiter) {
  MESORA_TRACE(-5146);
  if (!openData) return 0;
  return ChangeBill(identDok, [](OrderHeaderRecord* h, const void* w) {
    h->NrOperatora = *static_cast<const int16_t*>(w);
    return true;
  }, &waiter) == -1 ? 1 : 0;
}

int CRachunki::SetBillTable(int identDok, int16_t hall, int16_t table) {
  MESORA_TRACE(-5147);
  if (!openData) return 0;
  // Handed over as one block, since the callback takes a single pointer: the hall first, the table
  // second.
  const int16_t place[2] = {hall, table};
  return ChangeBill(identDok, [](OrderHeaderRecord* h, const void* p) {
    h->NrSali = static_cast<const int16_t*>(p)[0];
    h->NrStolika = static_cast<const int16_t*>(p)[1];
    return true;
  }, place) == -1 ? 1 : 0;
}

// Opens and closes the closed register itself, so a caller that had it open finds its slots empty
// afterwards. Answers 0 only when the changed record was written; not found and failed both give
// -1.
int CRachunki::ChangeClosedBill(int identDok, const std::function<void(ClosedBillRecord&)>& change) {
  MESORA_TRACE(-5155);
  if (identDok == 0 || OtworzPlikRachunkowZakonczonych() != 0) return -1;
  ClosedBillRecord r;
  const int at = FindClosedBill(identDok, &r);
  int answer = -1;
  if (at >= 0) {
    change(r);
    const int32_t key = identDok;
    if (HostWriteRecordKeyed(closedData, at, static_cast<int32_t>(offsetof(ClosedBillRecord, IdentDok)), &key,
                             sizeof key, ClosedDescriptor(), &r, 0) == 1)
      answer = 0;
  }
  ZamknijPlikRachunkowZakonczonych();
  return answer;
}

int CRachunki::SetClosedBillFiscalised(int identDok, int fiscalised) {
  MESORA_TRACE(-5148);
  return ChangeClosedBill(identDok, [&](ClosedBillRecord& r) {
    if (fiscalised)
      r.StatusZam |= kOrderFiscalised;
    else
      r.StatusZam &= ~static_cast<uint32_t>(kOrderFiscalised);
  });
}

// Answers 0 when marked, 1 when the record could not be written and -1 when the bill could not be
// locked, with the reason in message, which needs 512 bytes. With the register closed nothing is
// done and the answer is 0.
int CRachunki::MarkDishReady(int identDok, const KitchenItemRecord* item, char* message) {
  MESORA_TRACE(-5149);
  if (message) message[0] = 0;
  if (!openData) return 0;
  const int32_t key = identDok;
  OrderHeaderRecord seen;
  const int32_t before = HostReadRecordKeyed(openData, kOpenKey, &key, sizeof key, Descriptor(), &seen);
  // Remembers whether this station already had the bill locked, so that such a lock is kept at the
  // end.
  const bool heldBefore = before >= 0 && HostLockedRecordNumber(openData) == before;
  char holder[128] = {}, holderUser[128] = {};
  OrderHeaderRecord copy;
  const int locked = LockBillRecord(identDok, holder, holderUser, &copy);
  if (locked == 0) {
    // A newly ready dish has not been carried out yet, so the earlier carried flag is cleared in
    // the same write.
    copy.StatusZam = (copy.StatusZam | kOrderKitchenReady) & ~static_cast<uint32_t>(kOrderDishCarried);
    // LockBillRecord gives the bill's content but not its place, so the record number is looked up
    // here; the lock keeps it valid until the write.
    const int32_t at = HostReadRecordKeyed(openData, kOpenKey, &key, sizeof key, Descriptor(), nullptr);
    const int written =
        at >= 0 ? HostWriteRecordKeyed(openData, at, kOpenKey, &key, sizeof key, Descriptor(), &copy, 0) : -1;
    if (!heldBefore && at >= 0) HostRecordLock(openData, 0, at);
    return written == 1 ? 0 : 1;
  }
  if (locked > 0) {
    if (message)
      std::snprintf(message, 512,
                    "Nie można w tej chwili zaznaczyć gotowości dania,\ngdyż zamówienie jest edytowane przez innego "
                    "użytkownika\n(%s)"_mz,
                    holder);
    return -1;
  }
  // The bill is no longer among the open ones but its dish has just become ready: a small record
  // is made from the kitchen item, just to carry that state.
  if (locked == -2 && item && identDok != 0) {
    // The kitchen item's own fields (its stored layout): date 2, time 11,
    // hall 190, table 192, waiter 194, order number 196.
    const auto* bytes = reinterpret_cast<const char*>(item);
    OrderHeaderRecord h{};
    // The finished flag keeps this record from being settled again: the move to the closed bills
    // passes such a record over.
    h.StatusZam = kOrderFinishedWaiting | kOrderKitchenReady;
    std::memcpy(&h.NrZamowienia, bytes + 196, 2);
    std::memcpy(&h.NrSali, bytes + 190, 2);
    std::memcpy(&h.NrStolika, bytes + 192, 2);
    std::memcpy(&h.NrOperatora, bytes + 194, 2);
    std::memcpy(h.DataOtwarcia, bytes + 2, 8);
    std::memcpy(h.GodzOtwarcia, bytes + 11, 8);
    h.IdentDok = identDok;
    return AppendToRegister(GASTRO_RACHUNKI, Descriptor(), &h) == 0 ? 0 : 1;
  }
  if (message)
    std::snprintf(message, 512, "%s",
                  "Wystąpiły błędy przy próbie zablokowania zamówienia\ndla kucharza. Proszę spróbować za chwilę."_mz);
  return -1;
}

// Builds the new table completely before the old one is freed, so a failure leaves the slots as
// they were. Positions found before this call may point to other bills after it.
int CRachunki::ReadIndexAgain() {
  MESORA_TRACE(-5150);
  const int32_t count = HostCountRegisterRecords(openData);
  if (count < 0) return -1;
  auto* table = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(count + 10)));
  if (!table) return -1;
  if (!HostReadIndex(table, count, openIndex, 0, 0, 0))
    for (int32_t i = 0; i < count; ++i) table[i] = i + 1;
  std::free(openIndexTable);
  openIndexTable = table;
  openCount = count;
  return 0;
}

// Fills bills with the open bills of one hall, or of all halls for 0. Answers 1 when complete, -1
// when nothing could be loaded and 0 when a read failed on the way, with the bills read until then
// left in the list.
int CRachunki::LoadOpenBills(int hall) {
  MESORA_TRACE(-5151);
  if (!openData) return -1;
  const int32_t count = HostCountRegisterRecords(openData);
  if (count < 0) return -1;
  if (count != openCount && ReadIndexAgain() != 0) return -1;
  // The list only grows. The extra place gives an empty register an allocated list too, which
  // matters because RefreshHallBills takes a null one as never loaded.
  if (count + 1 > billCapacity) {
    auto* grown = static_cast<OrderHeaderRecord*>(
        std::realloc(bills, sizeof(OrderHeaderRecord) * static_cast<size_t>(count + 1)));
    if (!grown) {
      ModuleLogRealloc("CRachunki::LoadOpenBills", "bills", unsigned(sizeof(OrderHeaderRecord) * (count + 1)), false);
      return -1;
    }
    bills = grown;
    billCapacity = count + 1;
  }
  billCount = 0;
  // The records in file order, many per host call (seen in place, each
  // copied into the list); a stretch the host cannot give is read one
  // record at a time, so a read fails at the record that cannot be read.
  const void* seen[kOpenBillBatch];
  for (int32_t r = 0; r < count;) {
    const int32_t got =
        HostViewRegisterRecords(openData, nullptr, r, std::min(kOpenBillBatch, count - r), Descriptor(), seen);
    if (got <= 0) {
      // Each record is written to the next free place and counted only if its hall fits; otherwise
      // the following record overwrites it. With halls 1, 2, 1 and hall 1 wanted, the third bill
      // replaces the second.
      OrderHeaderRecord& h = bills[billCount];
      if (od_fseek(openData, r, nullptr, Descriptor(), &h) != 1) return 0;
      if (hall == 0 || h.NrSali == hall) ++billCount;
      ++r;
      continue;
    }
    for (int32_t i = 0; i < got; ++i) {
      OrderHeaderRecord& h = bills[billCount];
      std::memcpy(&h, seen[i], sizeof h);
      if (hall == 0 || h.NrSali == hall) ++billCount;
    }
    r += got;
  }
  return 1;
}

// The file lock is taken before the load so that the list is read under it, and it is still held
// on return; UnlockBillRecords is what lets it go.
int CRachunki::ReloadOpenBills(int hall) {
  MESORA_TRACE(-5152);
  if (openData) HostLockFile(openData);
  return LoadOpenBills(hall);
}

// Answers 0 without reading anything when the file's time and size are those of the last load for
// the same hall; otherwise it loads and passes on the answer of LoadOpenBills.
int CRachunki::RefreshHallBills(int hall) {
  MESORA_TRACE(-5153);
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return -1;
  int64_t stamp = 0, size = -1;
  // Taken before the file is opened: a write during the load then gives the file another stamp,
  // and the next call loads again.
  const bool stamped = HostFileStamp(name, &stamp, &size) == 1;
  if (stamped && loadedHall == hall && bills && stamp == openFileTime && size == openFileSize) return 0;
  if (OtworzPlikRachunkow(GASTRO_RACHUNKI) != 0) return -1;
  const int loaded = LoadOpenBills(hall);
  ZamknijPlikRachunkow();
  // A stamp as fresh as the file system's clock tick may be shared by a
  // write still to come: such a list is loaded again next time.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const int64_t nowNs = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  // The limit is 20 ms in nanoseconds. A file written 5 ms ago is not settled, so 0 and -1 are
  // stored below, and no real file has a size of -1 to match them.
  const bool settled = stamped && nowNs - stamp > 20 * 1000000;
  if (loaded >= 1) {
    loadedHall = hall;
    openFileTime = settled ? stamp : 0;
    openFileSize = settled ? size : -1;
  }
  return loaded;
}

// Answers 1 when all bills were visited or the callback stopped the walk by returning false, 0
// when a record could not be read, -1 when the register is not open. The callback gets a copy,
// valid only during its call, so changes to it do not reach the file.
int CRachunki::ForEachOpenBill(OpenBillCallback callback, void* data) {
  MESORA_TRACE(-5154);
  if (!openData) return -1;
  if (HostCountRegisterRecords(openData) != openCount && ReadIndexAgain() != 0) return -1;
  // The records in index order, many per host call, copied out before any
  // callback runs (a callback may make register calls of its own); a
  // stretch the host cannot give is read one record at a time.
  thread_local std::vector<OrderHeaderRecord> block;
  std::vector<OrderHeaderRecord> records;
  records.swap(block);  // a callback's own walk takes a block of its own
  records.resize(kOpenBillBatch);
  const void* seen[kOpenBillBatch];
  int read = 1;
  for (int32_t n = 0; n < openCount && read;) {
    int32_t got = HostViewRegisterRecords(openData, openIndexTable, n, std::min(kOpenBillBatch, openCount - n),
                                          Descriptor(), seen);
    if (got > 0) {
      for (int32_t i = 0; i < got; ++i) std::memcpy(&records[size_t(i)], seen[i], sizeof(OrderHeaderRecord));
    } else {
      // The fallback reads just one record, after which the next round tries a whole block again.
      got = 1;
      read = od_fseek(openData, n, openIndexTable, Descriptor(), records.data()) == 1 ? 1 : 0;
      if (!read) break;
    }
    for (int32_t i = 0; i < got; ++i, ++n)
      if (!callback(&records[size_t(i)], data)) {
        read = 1;
        // Moving n to the end also stops the outer loop, as the break leaves only the inner one.
        n = openCount;  // stopped by the callback
        break;
      }
  }
  records.swap(block);
  return read;
}

// A record of -1 lets the host look for the bill itself; otherwise the given record must still
// hold that key. Its callers read the answer as 0 locked, above 0 held by another station, -1
// failed, -2 no such bill there.
int TryLockBillAt(FILE* file, int32_t record, int identDok, char* holderComputer, char* holderUser) {
  MESORA_TRACE(-5113);
  const int32_t key = identDok;
  return HostTryLockRecordKeyed(file, record, static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), &key,
                                sizeof key, holderComputer, holderUser);
}

// Answers 0 locked, above 0 held by another station, with the holder's names filled in, -1 failed
// and -2 when there is no such bill. The names and the copy are emptied first, so after a refusal
// they hold nothing from an earlier call.
int CRachunki::LockBillRecord(int identDok, char* holderText, char* holderText2, OrderHeaderRecord* copy) {
  MESORA_TRACE(-5111);
  static const char* const kRoutine = "CRachunki::LockBillRecord";
  if (holderText) holderText[0] = 0;
  if (holderText2) holderText2[0] = 0;
  if (copy) std::memset(copy, 0, sizeof *copy);
  FILE* file = openData;
  SAFEFILE own;
  if (!file) {
    char name[260] = {};
    if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return -1;
    int32_t ignored = 0;
    OpenRegisterFile(&own, GASTRO_RACHUNKI, name, Descriptor(), &ignored);
    if (!own.IsOpen()) {
      ModuleLogStepF(kRoutine, false, "otwarcie '%s'", HostFileNameText(name));
      return -1;
    }
    file = own.Get();
  }
  // The scan takes no lock: the bill found may move (another station's
  // delete) before it is locked, then it is found again.
  for (int attempt = 0; attempt < kBillLockRetries; ++attempt) {
    const int32_t count = HostCountRegisterRecords(file);
    if (count <= 0) return -1;
    OrderHeaderRecord h;
    // A value of its own, apart from the 0, -1 and -2 the lock attempt can give, so that "not
    // seen" and "moved" are told apart after the scan.
    int held = -3;  // not found
    for (int32_t r = 0; r < count; ++r) {
      if (od_fseek(file, r, nullptr, Descriptor(), &h) != 1) {
        ModuleLogSeek(kRoutine, r, OpenFileText(file), false);
        return -1;
      }
      if (h.IdentDok != identDok) continue;
      held = TryLockBillAt(file, r, identDok, holderText, holderText2);
      if (held == 0 && copy) *copy = h;
      break;
    }
    if (held == -3) {
      // Not seen by the scan (it may have moved past it): looked for under
      // the register's lock.
      held = TryLockBillAt(file, -1, identDok, holderText, holderText2);
      if (held == 0 && copy) {
        // Held now, so it stays where it is: read from its record.
        const int32_t now = HostCountRegisterRecords(file);
        for (int32_t r = 0; r < now; ++r)
          if (od_fseek(file, r, nullptr, Descriptor(), copy) == 1 && copy->IdentDok == identDok) break;
        if (copy->IdentDok != identDok) std::memset(copy, 0, sizeof *copy);
      }
      // Keeps -2 apart from the other failures, because MarkDishReady creates a record on -2 and
      // must not do so when the lock merely failed.
      return held == -2 ? -2 : held < 0 ? -1 : held;
    }
    if (held == -2) continue;  // it moved: found again
    return held < 0 ? -1 : held;
  }
  // The bill moved away at each attempt, which is answered as if it were not there.
  return -2;
}

// Passes -1 where the other calls name a single record, so it is not limited to one bill. If the
// slots hold the open bills, the file lock taken by ReloadOpenBills is released too; otherwise the
// register is opened just for this. Answers 0 when it cannot be opened.
int CRachunki::UnlockBillRecords() {
  MESORA_TRACE(-5112);
  if (openData && openType == GASTRO_RACHUNKI) {
    HostRecordLock(openData, 0, -1);
    HostUnlockFile(openData);
    return 1;
  }
  char name[260] = {};
  if (!BuildRegisterFileName(GASTRO_RACHUNKI, 0, name)) return 0;
  SAFEFILE own;
  int32_t ignored = 0;
  OpenRegisterFile(&own, GASTRO_RACHUNKI, name, Descriptor(), &ignored);
  if (!own.IsOpen()) return 0;
  HostRecordLock(own.Get(), 0, -1);
  return 1;
}

}  // namespace mesora

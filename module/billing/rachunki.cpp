// The bill registers: open and unsettled bills in the open slots.
#include "module/billing/rachunki.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/inc/host_edge.h"
#include "module/core/register_files.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Keeps one bill register open at a time as a data file, an index file and an index table, and
// reads, rewrites, finds, deletes and locks bills in it. Reading and rewriting go by index
// position and pass through one record buffer shared by the whole module, so a rewrite stores
// whatever that buffer holds at the time. Deleting and locking go by the bill's identifier,
// because another station may move a record between a scan and the act that follows it. Locking
// and unlocking open the register for themselves when this object has no suitable file open.
const char* OpenFileText(FILE* f) { return HostFileNameText(f ? HostGetOpenFileName(f) : nullptr); }


}  // namespace

OrderHeaderRecord* CRachunki::Current() {
  MESORA_TRACE(-5101);
  // The buffer belongs to the descriptor, not to the object, so a read through one CRachunki
  // replaces what another left there. Copy any values needed beyond the next read.
  return static_cast<OrderHeaderRecord*>(HostInitRegisterBuffer(Descriptor(), 106));
}

RegisterDescriptor* CRachunki::Descriptor() {
  MESORA_TRACE(-5102);
  return ModuleDescriptor(1269);
}

CRachunki::CRachunki() {
  MESORA_TRACE(-5103);
  HostInitRegisterBuffer(Descriptor(), 106);
  if (RegisterDescriptor* closed = ModuleDescriptor(1273)) HostInitRegisterBuffer(closed, 106);
  EnsureBillSumFields();
}

CRachunki::~CRachunki() {
  MESORA_TRACE(-5104);
  GuardedCallback([&] { ZamknijPlikRachunkow(); });
}

int CRachunki::OtworzPlikRachunkow(int registerType) {
  MESORA_TRACE(-5105);
  static const char* const kRoutine = "CRachunki::OtworzPlikRachunkow";
  // The members hold just one set of handles, so the old register goes first. A failed open
  // therefore leaves nothing open, not the previous register.
  ZamknijPlikRachunkow();
  char name[260] = {};
  if (!BuildRegisterFileName(registerType, 0, name)) return 1;
  // Both files stay in locals until both are open, so the members never describe a half-opened
  // register.
  SAFEFILE data;
  int32_t count = 0;
  OpenRegisterFileEx(&data, registerType, name, Descriptor(), &count);
  ModuleLogStepF(kRoutine, data.IsOpen(), "otwarcie '%s'", HostFileNameText(name));
  if (!data.IsOpen()) return 1;
  SAFEFILE index;
  int32_t* table = nullptr;
  OpenIndexFile(name, &index, nullptr, count, &table, 0);
  ModuleLogStepF(kRoutine, index.IsOpen(), "otwarcie pliku indeksów do '%s'", HostFileNameText(name));
  if (!index.IsOpen()) {
    // Detached so that the host's close call takes the data file together with the index table,
    // and the SAFEFILE no longer owns it.
    FILE* d = data.Detach();
    FILE* i = nullptr;
    const int closed = HostCloseRegisterFiles(1, &table, &d, &i);
    ModuleLogStepF(kRoutine, closed == 0, "zamknięcie pliku indeksów i pliku '%s'", HostFileNameText(name));
    return 1;
  }
  // From here the members own the handles and the table, and ZamknijPlikRachunkow has to release
  // them.
  openData = data.Detach();
  openIndex = index.Detach();
  openIndexTable = table;
  openCount = count;
  openType = registerType;
  return 0;
}

int CRachunki::ZamknijPlikRachunkow() {
  MESORA_TRACE(-5106);
  // With nothing open this is a success, so opening and the destructor can call it
  // unconditionally.
  if (!openData && !openIndex) return 0;
  const int r = HostCloseRegisterFiles(1, &openIndexTable, &openData, &openIndex);
  openCount = 0;
  openType = 0;
  return r;
}

int CRachunki::OdczytajRekordRachunku(int n) {
  MESORA_TRACE(-5107);
  static const char* const kRoutine = "CRachunki::OdczytajRekordRachunku";
  if (!openData) {
    ModuleLogStepF(kRoutine, false, "próba odczytu rekordu z nieotwartego pliku");
    return -1;
  }
  // With a count of 3, positions 0 to 2 pass and 3 returns 1; the separate result tells a bad
  // position from a failed read.
  if (n < 0 || n >= openCount) {
    ModuleLogF("PC=%s: %c %s %s %d, choć ich liczba wynosi %d - %sUDANE", GetCachedComputerName(), 'X', kRoutine,
               "próbowano odczytać rekord", n, openCount, "NIE");
    return 1;
  }
  // No buffer is passed, so the record lands in the one Current() returns.
  if (od_fseek(openData, n, openIndexTable, Descriptor(), nullptr) != 1) {
    ModuleLogStepF(kRoutine, false, "od_fseek(%d)", n);
    return -1;
  }
  return 0;
}

int CRachunki::ZapiszRekordRachunku(int n) {
  MESORA_TRACE(-5108);
  static const char* const kRoutine = "CRachunki::ZapiszRekordRachunku";
  if (!openData) {
    ModuleLogStepF(kRoutine, false, "próba zapisania rekordu do nieotwartego pliku");
    return -1;
  }
  if (n < 0 || n >= openCount) {
    ModuleLogF("PC=%s: %c %s %s %d, choć ich liczba wynosi %d - %sUDANE", GetCachedComputerName(), 'X', kRoutine,
               "próbowano zmodyfikować rekord", n, openCount, "NIE");
    return 1;
  }
  // Stores the shared current record, so the caller must have filled it for position n, usually by
  // OdczytajRekordRachunku(n).
  if (za_fseek(openData, n, openIndexTable, Descriptor(), nullptr) != 1) {
    ModuleLogStepF(kRoutine, false, "za_fseek(%d)", n);
    return -1;
  }
  return 0;
}

int CRachunki::FindBillByIdent(int identDok) {
  MESORA_TRACE(-5109);
  if (identDok == 0 || !openData) return -1;
  // Each step overwrites the current record; after a miss it holds the last bill read, not the one
  // asked for. A failed read ends the scan with the same -1 as a miss.
  for (int n = 0; n < openCount; ++n) {
    if (OdczytajRekordRachunku(n) != 0) return -1;
    if (Current()->IdentDok == identDok) return n;
  }
  return -1;
}

int CRachunki::UsunRekordRachunku(int identDok) {
  MESORA_TRACE(-5110);
  static const char* const kRoutine = "CRachunki::UsunRekordRachunku";
  if (identDok == 0 || !openData) {
    ModuleLogStepF(kRoutine, false, "%s", identDok == 0 ? "ponieważ Ident_dok==0" : "próba usunięcia rekordu z nieotwartego pliku");
    return 0;
  }
  // Declared outside the loop because n == openCount afterwards means the scan met no match.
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
  // Index entries count physical records from 1, the hint from 0: a match at position 2 with table
  // entry 5 gives 4. Without a table the position itself is the record, and -1 gives no hint.
  const int32_t hint = n == openCount ? -1 : openIndexTable ? openIndexTable[n] - 1 : n;
  const int deleted = HostDeleteRecordKeyed(openData, hint,
                                            static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), &key,
                                            sizeof key, d);
  ModuleLogF("PC=%s: %c %s %s %d z pliku '%s' - %sUDANE", GetCachedComputerName(), deleted == 1 ? '+' : 'X', kRoutine,
             "usunięcie rekordu", n, file, deleted == 1 ? "" : "NIE");
  // The register as it is now.
  const int32_t count = HostCountRegisterRecords(openData);
  // Taken over even when the delete failed, as other stations may have deleted too. A larger count
  // is left alone, since the table was opened for openCount entries.
  if (count >= 0 && count <= openCount) {
    openCount = count;
    // If the index can't be read, the table falls back to physical order: three records give 1, 2,
    // 3.
    if (openIndexTable && !HostReadIndex(openIndexTable, openCount, openIndex, 0, 0, 0))
      for (int32_t i = 0; i < openCount; ++i) openIndexTable[i] = i + 1;
  }
  if (deleted == 0) {
    ModuleLogStepF(kRoutine, false, "nie znaleziono rachunku o Ident_dok=%d", identDok);
    return 1;
  }
  if (deleted != 1) return -1;
  // The bill is already gone here, so a failure to read the sums is logged and the result stays 0.
  if (HostReadRegisterSums(d, openData) != 1) ModuleLogStepF(kRoutine, false, "odczyt sumy rekordów z pliku '%s'", file);
  return 0;
}

int TryLockBillAt(FILE* file, int32_t record, int identDok, char* holderComputer, char* holderUser) {
  MESORA_TRACE(-5113);
  const int32_t key = identDok;
  return HostTryLockRecordKeyed(file, record, static_cast<int32_t>(offsetof(OrderHeaderRecord, IdentDok)), &key,
                                sizeof key, holderComputer, holderUser);
}

int CRachunki::LockBillRecord(int identDok, char* holderText, char* holderText2, OrderHeaderRecord* copy) {
  MESORA_TRACE(-5111);
  static const char* const kRoutine = "CRachunki::LockBillRecord";
  // Cleared before the first exit, so the caller finds no leftovers in them on failure.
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
    // Counted anew on each attempt, because the delete that moved the bill also changed the count.
    const int32_t count = HostCountRegisterRecords(file);
    if (count <= 0) return -1;
    OrderHeaderRecord h;
    // Lies outside the results of TryLockBillAt, so "no match" can't be taken for "moved" (-2).
    int held = -3;  // not found
    for (int32_t r = 0; r < count; ++r) {
      // Reads in physical order into a local record, which gives the record number the lock needs
      // and leaves the shared current record alone.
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
        // The loop may end with another bill in the copy; it is blanked so that the caller doesn't
        // take it for the locked one.
        if (copy->IdentDok != identDok) std::memset(copy, 0, sizeof *copy);
      }
      return held == -2 ? -2 : held < 0 ? -1 : held;
    }
    if (held == -2) continue;  // it moved: found again
    return held < 0 ? -1 : held;
  }
  return -2;
}

int CRachunki::UnlockBillRecords() {
  MESORA_TRACE(-5112);
  // When the register of unsettled bills is open, its handle is no use here, and the open bills
  // are opened separately below.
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

#pragma once
// The bill registers of the module: the open bills (1858) and the bills not
// yet settled with drivers (1868) in the open slots, one of them at a time.
// A base part of every order object. The records read land in the
// module-wide current record of descriptor 1269.
#include <cstdint>
#include <cstdio>

#include "hostapi/register_descriptor.h"
#include "module/inc/order_records.h"

namespace mesora {

// Locks the open bill at physical record `record` of the open file when
// that record still is the bill of identDok (the host confirms the key
// under the register's lock): 0 locked for this station, > 0 held by
// another station (its computer and user in the texts), -2 the record
// holds another bill now or is gone (find the bill again), -1 failure.
// Record -1: the record that holds the bill now (-2: none does).
int TryLockBillAt(FILE* file, int32_t record, int identDok, char* holderComputer, char* holderUser);
// How often a lock is tried again on a bill found anew after it moved.
inline constexpr int kBillLockRetries = 8;

class CRachunki {
 public:
  CRachunki();
  ~CRachunki();
  CRachunki(const CRachunki&) = delete;
  CRachunki& operator=(const CRachunki&) = delete;

  // Opens the data and index files of 1858 or 1868: 0 opened, 1 failed.
  int OtworzPlikRachunkow(int registerType);
  // 0 closed or nothing open, the host's non-zero result otherwise.
  int ZamknijPlikRachunkow();
  // Position n of the index into the current open-bill record: 0 read,
  // 1 outside [0, count), -1 not open or the read failed.
  int OdczytajRekordRachunku(int n);
  // The current open-bill record back at position n: 0, 1 n >= count, -1.
  int ZapiszRekordRachunku(int n);
  // Deletes the open bill of the identifier: 0 deleted, 1 not found,
  // -1 a read or the delete failed.
  int UsunRekordRachunku(int identDok);
  // Index position of the open bill of the identifier (left in the current
  // record), or -1.
  int FindBillByIdent(int identDok);
  // Locks the open bill of the identifier for this station: 0 locked (the
  // record copied when copy is given), > 0 held by another station (its
  // computer and user in the texts), -2 no such bill, -1 failure.
  int LockBillRecord(int identDok, char* holderText, char* holderText2, OrderHeaderRecord* copy);
  // Releases every record lock this station holds on the open bills: 1, or
  // 0 when the register could not be opened.
  int UnlockBillRecords();

  // The module-wide current open-bill record.
  static OrderHeaderRecord* Current();
  static RegisterDescriptor* Descriptor();

  FILE* openData = nullptr;
  FILE* openIndex = nullptr;
  int32_t openCount = 0;
  int32_t* openIndexTable = nullptr;
  int openType = 0;
  int failureMessages = 1;
  int loadedHall = -1;

 private:
  int Scan(int identDok, bool deleteIt);
};

}  // namespace mesora

#pragma once
// A customer's sales documents as the host lists them in his documents
// file ("MMM" + customer number + ".KON", host table 36).
#include <cstddef>
#include <cstdint>

#include "module/inc/growable_array.h"

namespace mesora {

#pragma pack(push, 1)
struct CustomerDocumentRecord {
  int16_t kind;              // 0 document kind (1, 3, 5 and 50 are sales)
  char date[11];             // 2
  char numberText[31];       // 13
  double value;              // 44 money x 10,000
  int32_t documentId;        // 52 the stored document
  int32_t documentRegister;  // 56 its register
  uint8_t host60[707];       // 60
};
#pragma pack(pop)
static_assert(sizeof(CustomerDocumentRecord) == 767);
static_assert(offsetof(CustomerDocumentRecord, value) == 44 && offsetof(CustomerDocumentRecord, documentId) == 52);

// The customer's sales documents (kinds 1, 3, 5, 50) in file order: 1 read
// (none when he has no file), 0 the file could not be read or memory ran
// out (the documents read so far stay).
int LoadCustomerDocuments(int32_t customer, GrowableArray<CustomerDocumentRecord>& out);

}  // namespace mesora

#pragma once
// The closed-bill extract (register 1871, list window 1280): one record per
// order line of the closed bills of a chosen period, rebuilt on F4.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "hostapi/register_descriptor.h"
#include "module/inc/closed_bill_record.h"
#include "module/inc/order_records.h"

namespace mesora {

#pragma pack(push, 1)
struct ClosedBillExtractRecord {
  uint8_t reserved0[2];      // 0
  char date[9];              // 2   the bill's date
  char time[9];              // 11  and time
  char number[17];           // 20  document number
  char number2[17];          // 37  general document number
  char name[121];            // 54  the line's name
  char text123[17];          // 175
  int32_t quantity;          // 192 thousandths
  int32_t value144;          // 196
  char text148[6];           // 200
  double value154;           // 206
  int32_t value162;          // 214
  double value;              // 218 the line's value
  double value174;           // 226
  int16_t value182;          // 234
  int32_t value184;          // 236
  int16_t value188;          // 240
  char text190[9];           // 242
  char text199[9];           // 251
  int16_t words208[5];       // 260 the third (264) an operator number
  char text218[41];          // 270
  int16_t voidedBy;          // 311 the operator who voided the line
  char text261[9];           // 313
  char text270[9];           // 322
  int32_t value279;          // 331
  int16_t group;             // 335
  int16_t category;          // 337
  char operatorName[41];     // 339 the name of the operator at 264
  uint8_t reserved380[276];  // 380
};
#pragma pack(pop)
static_assert(sizeof(ClosedBillExtractRecord) == 656);
static_assert(offsetof(ClosedBillExtractRecord, number) == 20 && offsetof(ClosedBillExtractRecord, name) == 54);
static_assert(offsetof(ClosedBillExtractRecord, text123) == 175 && offsetof(ClosedBillExtractRecord, quantity) == 192);
static_assert(offsetof(ClosedBillExtractRecord, text148) == 200 && offsetof(ClosedBillExtractRecord, value154) == 206);
static_assert(offsetof(ClosedBillExtractRecord, value162) == 214 && offsetof(ClosedBillExtractRecord, value) == 218);
static_assert(offsetof(ClosedBillExtractRecord, value174) == 226 && offsetof(ClosedBillExtractRecord, value182) == 234);
static_assert(offsetof(ClosedBillExtractRecord, value184) == 236 && offsetof(ClosedBillExtractRecord, value188) == 240);
static_assert(offsetof(ClosedBillExtractRecord, text190) == 242 && offsetof(ClosedBillExtractRecord, text199) == 251);
static_assert(offsetof(ClosedBillExtractRecord, words208) == 260 && offsetof(ClosedBillExtractRecord, text218) == 270);
static_assert(offsetof(ClosedBillExtractRecord, voidedBy) == 311 && offsetof(ClosedBillExtractRecord, text261) == 313);
static_assert(offsetof(ClosedBillExtractRecord, text270) == 322 && offsetof(ClosedBillExtractRecord, value279) == 331);
static_assert(offsetof(ClosedBillExtractRecord, group) == 335 && offsetof(ClosedBillExtractRecord, category) == 337);
static_assert(offsetof(ClosedBillExtractRecord, operatorName) == 339);

// Settings keys of section "Gastro".
inline constexpr const char* kExtractRangeKey = "RaportRachZam";
inline constexpr const char* kExtractGroupsKey = "RaportRachZamGrupy";

class CKelner;
// The extract record of one order line of a closed bill.
ClosedBillExtractRecord ExtractRecordOf(const ClosedBillRecord& bill, const OrderItemRecord& line, CKelner& operators);

// Asks for the period (31926) and fills the emptied extract register open
// in extractFile: every line (the voided ones too) of the bills with an
// order in the period whose group is taken, appended as it is read. The
// records written, or -1 when the period was not confirmed, -2 when the
// closed register could not be opened (said).
int PrintClosedBillsReport(FILE* extractFile, int32_t* recordCount);

// The browse callback of the extract's list window: F4 empties the
// register and fills it anew, then has the list read again; every code
// answers 0.
int BrowseClosedBillExtract(int code, int registerType, int* recordCount, void** records, void* before,
                            RegisterDescriptor* descriptor, int** indexTable, void* dataFile, void* indexFile,
                            short editKind, short* reload);

}  // namespace mesora

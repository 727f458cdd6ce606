#pragma once
// The records of the host's own hotel module (hostapi/ordinals/hotels.def):
// a guest's stay and one charge to it. Fields the module reads or fills are
// named; the rest is the host's.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
namespace hosthotel {

struct StayRecord {
  uint16_t marker;      // 0
  int16_t number;       // 2   the stay's number (a bill's reservation number)
  int16_t room;         // 4
  int32_t reservation;  // 6
  uint8_t host10[107];  // 10
  char guest[101];      // 117 the guest's name
  uint8_t host218[1147];
};
static_assert(sizeof(StayRecord) == 1365);
static_assert(offsetof(StayRecord, guest) == 117);

struct ChargeRecord {
  uint16_t marker;      // 0
  char name[121];       // 2
  int32_t quantity;     // 123 thousandths
  double price;         // 127 unit price (money x10,000)
  int16_t vat;          // 135 VAT code
  uint8_t host137[27];  // 137
  int16_t room;         // 164
  int16_t orderNumber;  // 166
  int32_t identDok;     // 168 the order's identifier: a closing asks by it whether it was charged
  int16_t stay;         // 172 (the host's)
  char date[9];         // 174 (the host's)
  char time[9];         // 183 (the host's)
  uint8_t host192[76];  // 192
  int16_t warehouse;    // 268
  int16_t product;      // 270
};
static_assert(sizeof(ChargeRecord) == 272);
static_assert(offsetof(ChargeRecord, quantity) == 123 && offsetof(ChargeRecord, price) == 127);
static_assert(offsetof(ChargeRecord, vat) == 135 && offsetof(ChargeRecord, room) == 164);
static_assert(offsetof(ChargeRecord, warehouse) == 268 && offsetof(ChargeRecord, product) == 270);

// The most charges a stay holds.
inline constexpr int kMaxStayCharges = 4999;

}  // namespace hosthotel
#pragma pack(pop)

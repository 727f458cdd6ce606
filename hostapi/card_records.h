#pragma once
// The records of the host's card service (hostapi/ordinals/cards.def):
// the card record of a customer's card (host register 221), the state
// prepared before every card operation and the card parameters (host
// register 44). Texts in the module's code page, zero-ended.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The card record; the order window keeps a copy of the card in use.
struct CardRecord {
  int32_t kind;            // 0: the service's last answer kind
  char holder[58];         // 4: the card number or the holder's text
  char text62[100];        // 62: further texts shown under the holder
  char text162[17];        // 162
  char text179[100];       // 179
  uint8_t data279[421];
  int16_t followUpCommand; // 700: a command the window runs next (key value + 0xAB)
  uint8_t data702[4];
  uint8_t flags706;        // 706: 0x10 no lasting discount or price level
  uint8_t data707[568];
  int16_t group;           // 1275: the card group (its group discount tables)
  uint8_t data1277[8];
};
static_assert(sizeof(CardRecord) == 1285);
static_assert(offsetof(CardRecord, holder) == 4 && offsetof(CardRecord, text62) == 62);
static_assert(offsetof(CardRecord, text162) == 162 && offsetof(CardRecord, text179) == 179);
static_assert(offsetof(CardRecord, followUpCommand) == 700 && offsetof(CardRecord, flags706) == 706);
static_assert(offsetof(CardRecord, group) == 1275);

inline constexpr uint8_t kCardNoLastingEffect = 0x10;

// The state of one card operation.
struct CardStateRecord {
  uint8_t data0[460];
  uint8_t flags460;        // 460: 0x1 a card number is at hand
  uint8_t data461[102];
  uint16_t options;        // 563
  uint8_t data565[166];
};
static_assert(sizeof(CardStateRecord) == 731);
static_assert(offsetof(CardStateRecord, flags460) == 460 && offsetof(CardStateRecord, options) == 563);

inline constexpr uint8_t kCardNumberAtHand = 0x01;
inline constexpr uint16_t kCardLimitWaived = 0x0080;
inline constexpr uint16_t kCardPointsBooked = 0x0200;

// The card parameters the service is asked with.
struct CardParametersRecord {
  int32_t value1;          // 0
  int32_t value2;          // 4
  double orderValue;       // 8: money x 10,000
  uint8_t data16[420];
  uint8_t card436;         // 436: cleared when a card is removed
  uint8_t data437[3];
};
static_assert(sizeof(CardParametersRecord) == 440);
static_assert(offsetof(CardParametersRecord, orderValue) == 8 && offsetof(CardParametersRecord, card436) == 436);

// A customer card of the host's card register (198) as the host stores
// it: amounts and the wrong-PIN count in thousandths; dates "YY.MM.DD".
struct HostCustomerCardRecord {
  int32_t id;              // 0: not 0 for a card in use
  char code[33];           // 4
  char pin[17];            // 37
  char date54[9];          // 54
  char lastUse[9];         // 63: stamped by the kiosk after wrong PINs
  char nextPurchase[9];    // 72: no purchase before this date
  int32_t limitMilli;      // 81: the purchase limit
  int32_t wrongPinsMilli;  // 85
  int32_t value89;         // 89
  int32_t value93;         // 93
};
static_assert(sizeof(HostCustomerCardRecord) == 97);
static_assert(offsetof(HostCustomerCardRecord, code) == 4 && offsetof(HostCustomerCardRecord, limitMilli) == 81);

inline constexpr int kCustomerCardRegister = 198;

#pragma pack(pop)

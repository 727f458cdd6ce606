#pragma once
// The kiosk's settings: one record (also the data record of the
// configuration dialog 31970, whose controls carry its first 3,814 bytes),
// read and written as INI keys of the text set's settings section, host
// data items (product choices) and the text set's wording per language.
#include <cstddef>
#include <cstdint>

#include "module/kiosk/self_service_texts.h"

namespace mesora {

#pragma pack(push, 1)
struct SelfServiceConfig {
  int16_t pageOptions;             // 0 page "Opcje"
  uint16_t options;                // 2 bit 0: vertical customer screen
  char startMessage[401];          // 4
  int16_t abandonSeconds;          // 405
  char abandonedMessage[701];      // 407
  char languages[61];              // 1108 "en;de;pl;cs"
  int16_t pageOther;               // 1169 page "Inne"
  int64_t exitCode;                // 1171
  int16_t defaultGroup;            // 1179
  int16_t defaultHall;             // 1181
  int16_t defaultTable;            // 1183
  char hintText[577];              // 1185
  double maxQuantity1;             // 1762
  char unit1[41];                  // 1770
  double maxQuantity2;             // 1811
  char unit2[41];                  // 1819
  int16_t pageEnd;                 // 1860 page "Koniec"
  uint16_t endOptions;             // 1862
  char endMessage[401];            // 1864
  char finishCaption[301];         // 2265
  char finishPayCaption[301];      // 2566
  int16_t pageLook;                // 2867 page "Wygląd"
  uint16_t buttonLayout;           // 2869 0-24: n % 5 + 1 columns, n / 5 + 1 rows
  uint16_t buttonContents;         // 2871 bit 0 name, 1 PLU, 2 gross price, 3 picture
  char style[3][64];               // 2873
  char picturesFolder[260];        // 3065
  int16_t pictureScale;            // 3325 percent
  int16_t pageProducts;            // 3327 page "Produkty"
  char variant1Description[201];   // 3329
  int16_t variant1MaxPieces;       // 3530
  double variant1MaxMass;          // 3532
  double variant1MaxValue;         // 3540
  char variant2Description[201];   // 3548
  int16_t variant2MaxPieces;       // 3749
  double variant2MaxMass;          // 3751
  double variant2MaxValue;         // 3759
  uint16_t activeVariants;         // 3767 bit 0 variant 1, bit 1 variant 2
  int16_t pageSpecial;             // 3769 page "Specjalne"
  uint16_t specialOptions;         // 3771
  char notes[41];                  // 3773
  int64_t lastActivity;            // 3814 the order window's copy only: seconds, 1 = expired
  uint16_t groups[2][451];         // 3822 1 = group offered, per variant
  uint8_t unused5626[902];         // 5626
  uint8_t packedGroups[2][57];     // 6528 450 bits per variant (data items 482, 483)
  uint8_t unused6642[57];          // 6642
  uint16_t warehouses[2][101];     // 6699 1 = warehouse offered (data items 492, 493)
  uint8_t unused7103[202];         // 7103
  int32_t categoryItem[2];         // 7305 data items 472, 473
  uint8_t unused7313[4];           // 7313
  uint8_t categorySets[3][16];     // 7317 the host's item-set objects
  uint8_t unused7365[49];          // 7365
  int16_t deliveryWarehouse;       // 7414
  int32_t deliveryProduct;         // 7416 0 = none
};
#pragma pack(pop)
static_assert(sizeof(SelfServiceConfig) == 7420);
static_assert(offsetof(SelfServiceConfig, abandonSeconds) == 405);
static_assert(offsetof(SelfServiceConfig, languages) == 1108);
static_assert(offsetof(SelfServiceConfig, exitCode) == 1171);
static_assert(offsetof(SelfServiceConfig, hintText) == 1185);
static_assert(offsetof(SelfServiceConfig, maxQuantity2) == 1811);
static_assert(offsetof(SelfServiceConfig, pageEnd) == 1860);
static_assert(offsetof(SelfServiceConfig, finishPayCaption) == 2566);
static_assert(offsetof(SelfServiceConfig, pageLook) == 2867);
static_assert(offsetof(SelfServiceConfig, picturesFolder) == 3065);
static_assert(offsetof(SelfServiceConfig, pageProducts) == 3327);
static_assert(offsetof(SelfServiceConfig, variant2Description) == 3548);
static_assert(offsetof(SelfServiceConfig, activeVariants) == 3767);
static_assert(offsetof(SelfServiceConfig, notes) == 3773);
static_assert(offsetof(SelfServiceConfig, lastActivity) == 3814);
static_assert(offsetof(SelfServiceConfig, groups) == 3822);
static_assert(offsetof(SelfServiceConfig, packedGroups) == 6528);
static_assert(offsetof(SelfServiceConfig, warehouses) == 6699);
static_assert(offsetof(SelfServiceConfig, categoryItem) == 7305);
static_assert(offsetof(SelfServiceConfig, categorySets) == 7317);
static_assert(offsetof(SelfServiceConfig, deliveryWarehouse) == 7414);
static_assert(offsetof(SelfServiceConfig, deliveryProduct) == 7416);

// The part of the record the dialog 31970 carries.
inline constexpr std::size_t kSelfServiceDialogPart = offsetof(SelfServiceConfig, lastActivity);
inline constexpr int kSelfServiceTemplate = 31970;

// Option bits.
inline constexpr uint16_t kKioskVerticalScreen = 0x01;
inline constexpr uint16_t kKioskEndPaymentRequired = 0x01;
inline constexpr uint16_t kKioskEndPrintTicket = 0x02;
inline constexpr uint16_t kKioskEndAskTable = 0x04;
inline constexpr uint16_t kKioskEndAskOrderNumber = 0x08;
inline constexpr uint16_t kKioskEndSummary = 0x10;
inline constexpr uint16_t kKioskSpecialStockRange = 0x01;
inline constexpr uint16_t kKioskSpecialAuthorise = 0x02;
inline constexpr uint16_t kKioskSpecialCardLogin = 0x04;
inline constexpr uint16_t kKioskSpecialMail = 0x10;

// Host data items of variant n (1, 2).
inline constexpr int CategoryItemOfVariant(int n) { return 471 + n; }
inline constexpr int GroupItemOfVariant(int n) { return 481 + n; }
inline constexpr int WarehouseItemOfVariant(int n) { return 491 + n; }

inline constexpr const char* kDefaultKioskLanguages = "en;de;pl;cs";
inline constexpr const char* kDefaultStyleParts[3] = {",12b,85%,#000080,&FFFFFF", ",10n,85%,#800000",
                                                      ",10n,85%,#800000"};

// Reads (mode -1: defaults first, then data items, INI keys and wording),
// writes (0) or, below -1, sets the defaults and data items only (answer
// -3). The answer of a read or write is the larger of the "Ogolne" and
// "Produkty" statuses (0: both fine).
int ReadWriteSelfServiceConfig(int mode, SelfServiceConfig* config, SelfServiceTexts* texts);

// Typed style parts over the default parts: both split into their parts
// at the commas (font, size and weight, scale, colour, background), a typed
// part that is not empty takes the place of the default's; at most
// size - 1 characters.
void MergeStyleText(char* out, std::size_t size, const char* defaultParts, const char* typed);

}  // namespace mesora

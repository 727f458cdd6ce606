#pragma once
// The product catalogue's records: the in-memory product entry, the
// restaurant's option and set records of host products, the host's barcode
// and parameter records as the catalogue reads them, and the happy-hours
// definition kept in configuration record 183.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)

// One product of the in-memory catalogue (never stored; copied whole).
// Texts Mazovia and zero-ended; money x 10,000; quantities in thousandths.
struct ProductEntry {
  char name[121];
  char symbol[17];
  char unit[6];
  int16_t vat;
  double pricesA[10];     // net prices, levels 1-10
  double pricesB[10];     // gross sale prices, levels 1-10
  double listPrices[10];  // prices B as made, never discounted
  double purchasePrice;
  int16_t productId;
  int16_t warehouse;
  int32_t stock;
  int16_t group;
  int16_t category;
  uint16_t flags;
  uint16_t printers;
  int16_t type;
  int16_t availability;
  int16_t mark;
  int16_t maxComponents;
  char classification[15];
  char code[17];
  uint32_t priceFlags;
  int16_t freeComponents;
  int16_t nextGroup;
  int16_t afterChoice;
  int16_t colour;
  uint32_t marked;
  uint8_t hostBlock[40];
  int32_t defaultDiscount;
  int32_t classificationClass;
  int16_t handheldTma;
  int32_t handheldTan;
  int32_t hostValue1;
  int32_t hostValue2;
  uint16_t promotionMarks;
  int32_t minimumPerOrder;
  int32_t maximumPerOrder;
};
static_assert(sizeof(ProductEntry) == 538, "the entry's fields add up to 538 bytes");

// Option flags of an entry and of ProductOptionRecord.
enum ProductFlag : uint16_t {
  kHasPrinters = 0x0001,
  kLoadedForDialog = 0x0002,
  kSoldByWeight = 0x0004,
  kPriceByHand = 0x0008,
  kNoGeneralDescription = 0x0010,
  kQuantityLocked = 0x0020,
  kAddOnsMandatory = 0x0040,
  kWeightConfirmation = 0x0080,
  kPizzaSet = 0x0100,
  kScaleAutoRead = 0x0200,
  kDiscountsLocked = 0x0400,
  kOncePerOrder = 0x0800,
  kAskComponents = 0x1000,
  kSinglePortionAddOn = 0x2000,
  kEventReorderCopy = 0x4000,
};
// The flags the options register keeps; the others (printers attached,
// loaded for the dialog, discounts locked by the host's frozen price, an
// event's copy) are worked out at every load and never stored.
inline constexpr uint16_t kStoredProductFlags = kSoldByWeight | kPriceByHand | kNoGeneralDescription | kQuantityLocked |
                                                kAddOnsMandatory | kWeightConfirmation | kPizzaSet | kScaleAutoRead |
                                                kOncePerOrder | kAskComponents | kSinglePortionAddOn;

// Add-on types are 1, 2, 3 and 7-16; set types 4, 5, 6, 17, 18 and 19.
constexpr bool IsAddOnType(int type) { return type == 1 || type == 2 || type == 3 || (type >= 7 && type <= 16); }
constexpr bool IsSetType(int type) { return (type >= 4 && type <= 6) || (type >= 17 && type <= 19); }

// The restaurant's options of one host product (register 1866).
struct ProductOptionRecord {
  uint16_t marker;  // the host's record marker; in a loaded array the record number
  int16_t warehouse;
  int16_t productId;  // 0 = empty record
  uint16_t flags;
  uint16_t printers;
  int16_t type;
  int16_t availability;
  int16_t maxComponents;
  int16_t freeComponents;
  int16_t nextGroup;
  int16_t afterChoice;
  int16_t colour;
  int32_t defaultDiscount;
  uint8_t zero[8];
};
static_assert(sizeof(ProductOptionRecord) == 36);

struct ComponentSlot {
  int16_t warehouse;  // in a group slot (0x0800) the group number
  int16_t productId;
  uint16_t flags;
  int32_t multiplier;  // thousandths
};
static_assert(sizeof(ComponentSlot) == 10);

// Component flags of a set slot.
enum ComponentFlag : uint16_t {
  kComponentOptional = 0x0001,
  kComponentGroup = 0x0800,
  kComponentPageBreak = 0x1000,
  kComponentAllAddOns = 0x2000,
  kComponentSeveral = 0x4000,
  kComponentChosen = 0x8000,
};

// A set's components or a product's individual add-ons (register 1867).
struct ProductSetRecord {
  uint16_t marker;
  int16_t warehouse;
  int16_t productId;  // 0 = empty record
  ComponentSlot slots[100];
};
static_assert(sizeof(ProductSetRecord) == 1006);

// The host's barcode record (register 154) as the catalogue reads it.
struct BarcodeRecord {
  char code[17];
  int32_t multiplier;
  uint8_t hostA[29];
  double price;  // 0 = the product's own price
  uint8_t hostB[20];
  char description[41];
  uint16_t flags;  // 0x0002 not used; 0x8000 (loaded copy) has a price of its own
  uint8_t hostC[19];
  int16_t warehouse;
  int16_t productId;  // 0 = not in use
};
static_assert(sizeof(BarcodeRecord) == 144);
static_assert(offsetof(BarcodeRecord, price) == 50 && offsetof(BarcodeRecord, description) == 78 &&
              offsetof(BarcodeRecord, flags) == 119 && offsetof(BarcodeRecord, warehouse) == 140);

// The host's record of one named product parameter (register 227).
struct HostParameterRecord {
  int32_t productId;  // 0 = not in use
  int16_t warehouse;
  int16_t type;  // 8 yes/no, 11 number, 12 printer mask, 13 component list
  uint8_t hostA[46];
  int32_t recordNumber;  // overwritten in the loaded copy
  uint8_t hostB[4];
  char name[41];
  uint8_t value[301];
};
static_assert(sizeof(HostParameterRecord) == 404);
static_assert(offsetof(HostParameterRecord, recordNumber) == 54 && offsetof(HostParameterRecord, name) == 62 &&
              offsetof(HostParameterRecord, value) == 103);

// One happy-hours definition (configuration record 183, bytes 19-533).
struct HappyHourDefinition {
  char timeFrom[9];
  char timeTo[9];
  uint16_t weekdays;  // bit 0 Monday .. bit 6 Sunday
  int32_t percent;    // thousandths of a percent; 0 = none
  int16_t priceLevel;  // 0 no change, 1-5
  char dateFrom[9];
  char dateTo[9];
  uint16_t options;  // bit 0 no notice, bit 1 not for home delivery
  uint8_t groups[57];  // bit g % 8 of byte g / 8; all clear = every group
};
static_assert(sizeof(HappyHourDefinition) == 103);

#pragma pack(pop)

// Offsets into the host's product record (register 49, 1,024 bytes).
namespace host_product {
inline constexpr int kName = 2, kSymbol = 123, kCode = 140, kUnit = 157, kStock = 175, kVat = 227,
                     kPurchasePrice = 239, kPricesA = 247, kPricesB = 327, kMinimum = 449, kMaximum = 453,
                     kGroup = 524, kCategory = 526, kClassification = 528, kHostValue1 = 554, kHostValue2 = 558,
                     kFlagWord = 562, kTan = 709, kTma = 717, kHostBlock = 835, kClassValue = 877, kProductId = 1022;
inline constexpr int kRecordSize = 1024;
// Bits of the product flag word: prices frozen, not for sale.
inline constexpr uint32_t kFrozen1 = 0x1, kFrozen2 = 0x1000000, kNotForSale = 0x8;
}  // namespace host_product

}  // namespace mesora

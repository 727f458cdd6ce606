#pragma once
// The stored records of an order: the order line (order file, register
// 1859, descriptor 1270) and the order header (open bills 1858 and bills
// not settled with drivers 1868, descriptor 1269). Packed, little-endian;
// texts are Mazovia, zero-ended in their field; money is a double x 10,000;
// quantities and discount percents are thousandths.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "module/inc/text_field.h"

namespace mesora {

#pragma pack(push, 1)

struct OrderItemRecord {
  uint16_t marker;             // 0   the host's record marker
  char Nazwa[121];             // 2
  char Symbol[17];             // 123
  int32_t Ilosc;               // 140 quantity; 0 on a cancelled line
  int32_t IloscStorno;         // 144 cancelled quantity
  char Jm[6];                  // 148
  double CenaBrutto;           // 154 price after discount
  int32_t Rabat;               // 162 discount percent
  double WartoscBrutto;        // 166 value
  double WartoscStorno;        // 174 cancelled value
  uint16_t Status;             // 182 line flags
  int32_t IloscKuchnia;        // 184 quantity sent to the kitchen
  int16_t NrDania;             // 188 list number 0-3
  char Data[9];                // 190 date added
  char Godz[9];                // 199 time added
  int16_t NrSali;              // 208
  int16_t NrStolika;           // 210
  int16_t NrOperatora;         // 212
  int16_t NrZamowienia;        // 214
  uint16_t NrCeny;             // 216 price mask
  char Uwagi[41];              // 218 note for the kitchen
  int16_t NrOperatoraStorno;   // 259
  char DataStorno[9];          // 261
  char GodzStorno[9];          // 270
  int32_t Mnoznik;             // 279
  uint32_t KlasaGtu;           // 283
  char Plu[17];                // 287
  uint8_t listFields304[51];   // 304
  uint32_t ZnacznikiCennika;   // 355 price-list marks (0x10000 special promotion price)
  uint8_t listFields359[12];   // 359
  double CenaOryginalna;       // 371
  double CenaBezRabatu;        // 379 list price
  double WartoscBezRabatu;     // 387 list value
  int16_t NrMag;               // 395
  int16_t Identyfikator;       // 397 product id; 0 = no product
  uint16_t Vat;                // 399
  int16_t Grupa;               // 401
  int16_t FlagiTow;            // 403
  uint16_t Drukarki;           // 405
  int16_t NrTowaru;            // 407
  int16_t NrZestawu;           // 409
  uint16_t OpcjeSkladnika;     // 411
  uint16_t MaxSkladnikow;      // 413
  int16_t TypTow;              // 415
  char PKWIU[15];              // 417
  uint16_t MinutaWpisu;        // 432
  double WartoscOdjeta;        // 434 deducted value (flag 0x8000)
  uint16_t Status2;            // 442
  uint32_t Status3;            // 444 the product's price flags
  uint16_t Kategoria;          // 448
  uint16_t DarmoweSkladniki;   // 450
  int32_t IloscWydana;         // 452 handed out
  char GodzZmiany[9];          // 456 time of the last change
  uint32_t WartoscHosta1;      // 465
  uint32_t WartoscHosta2;      // 469
  uint8_t reserved473[36];     // 473
};

struct OrderHeaderRecord {
  uint16_t marker;             // 0
  int16_t NrZamowienia;        // 2
  int16_t NrSali;              // 4
  int16_t NrStolika;           // 6
  int16_t NrOperatora;         // 8
  double Wartosc;              // 10 order amount
  double KwotaRabatu;          // 18 discount amount
  char DataOtwarcia[9];        // 26
  char GodzOtwarcia[9];        // 35
  uint32_t StatusZam;          // 44
  uint16_t IloscStorn;         // 48 cancelled lines
  double WartoscStorn;         // 50 cancelled value
  int16_t NrKierowcy;          // 58
  int16_t IloscOsob;           // 60
  int16_t NrPalmtopa;          // 62
  char Opis[21];               // 64
  uint16_t NrZmiany;           // 85 shift
  double OdjeteDodatki;        // 87 deducted add-ons
  char KartaRabatowa[17];      // 95
  int16_t NrStrefy;            // 112
  int16_t NrStanowiska;        // 114
  int16_t SposobPlatnosci;     // 116
  char WynosSymbol[17];        // 118
  char WynosNazwa[101];        // 135
  char WynosAdres[51];         // 236
  char WynosInfo[61];          // 287
  char WynosNip[14];           // 348
  char WynosGodz[9];           // 362
  int16_t WynosSposobDostawy;  // 371
  char WynosDzien[9];          // 373
  uint8_t reserved382[6];      // 382
  double Gotowka;              // 388
  double Karta;                // 396
  double Bon;                  // 404
  double Czek;                 // 412
  double Euro;                 // 420
  double Reszta;               // 428 change given
  int32_t IdentDok;            // 436
  double Przelew;              // 440
  uint8_t reserved448[2];      // 448
  double LimitKwoty;           // 450 hotel-credit limit
  int32_t IdentKon;            // 458
  uint8_t reserved462[4];      // 462 (the handheld's order id)
  char CzasZamowienia[9];      // 466
  int16_t NrPokoju;            // 475
  int32_t IdRezerwacjiHotel;   // 477
  int32_t IdWydarzenia;        // 481 event
  char GodzZmiany[9];          // 485 time of the last change
  uint8_t DaneDostawy;         // 494
  char Podsumowanie[51];       // 495 summary
  uint8_t reserved546[28];     // 546
  double KwotaSerwisu;         // 574
  double ZaplaconoPunktami;    // 582
  uint8_t reserved590[156];    // 590
};

#pragma pack(pop)

static_assert(sizeof(OrderItemRecord) == 509);
static_assert(sizeof(OrderHeaderRecord) == 746);

// An order's lines come in four lists: courses 0-2 and the cancelled lines.
inline constexpr int kOrderLists = 4;
// The stored lines of an order by list.
using StoredOrderLists = std::array<std::vector<OrderItemRecord>, kOrderLists>;

static_assert(offsetof(OrderItemRecord, Nazwa) == 2 && offsetof(OrderItemRecord, Symbol) == 123);
static_assert(offsetof(OrderItemRecord, Ilosc) == 140 && offsetof(OrderItemRecord, IloscStorno) == 144);
static_assert(offsetof(OrderItemRecord, Jm) == 148 && offsetof(OrderItemRecord, CenaBrutto) == 154);
static_assert(offsetof(OrderItemRecord, Rabat) == 162 && offsetof(OrderItemRecord, WartoscBrutto) == 166);
static_assert(offsetof(OrderItemRecord, WartoscStorno) == 174 && offsetof(OrderItemRecord, Status) == 182);
static_assert(offsetof(OrderItemRecord, IloscKuchnia) == 184 && offsetof(OrderItemRecord, NrDania) == 188);
static_assert(offsetof(OrderItemRecord, Data) == 190 && offsetof(OrderItemRecord, Godz) == 199);
static_assert(offsetof(OrderItemRecord, NrSali) == 208 && offsetof(OrderItemRecord, NrStolika) == 210);
static_assert(offsetof(OrderItemRecord, NrOperatora) == 212 && offsetof(OrderItemRecord, NrZamowienia) == 214);
static_assert(offsetof(OrderItemRecord, NrCeny) == 216 && offsetof(OrderItemRecord, Uwagi) == 218);
static_assert(offsetof(OrderItemRecord, NrOperatoraStorno) == 259 && offsetof(OrderItemRecord, DataStorno) == 261);
static_assert(offsetof(OrderItemRecord, GodzStorno) == 270 && offsetof(OrderItemRecord, Mnoznik) == 279);
static_assert(offsetof(OrderItemRecord, KlasaGtu) == 283 && offsetof(OrderItemRecord, Plu) == 287);
static_assert(offsetof(OrderItemRecord, listFields304) == 304 && offsetof(OrderItemRecord, ZnacznikiCennika) == 355);
static_assert(offsetof(OrderItemRecord, listFields359) == 359 && offsetof(OrderItemRecord, CenaOryginalna) == 371);
static_assert(offsetof(OrderItemRecord, CenaBezRabatu) == 379 && offsetof(OrderItemRecord, WartoscBezRabatu) == 387);
static_assert(offsetof(OrderItemRecord, NrMag) == 395 && offsetof(OrderItemRecord, Identyfikator) == 397);
static_assert(offsetof(OrderItemRecord, Vat) == 399 && offsetof(OrderItemRecord, Grupa) == 401);
static_assert(offsetof(OrderItemRecord, FlagiTow) == 403 && offsetof(OrderItemRecord, Drukarki) == 405);
static_assert(offsetof(OrderItemRecord, NrTowaru) == 407 && offsetof(OrderItemRecord, NrZestawu) == 409);
static_assert(offsetof(OrderItemRecord, OpcjeSkladnika) == 411 && offsetof(OrderItemRecord, MaxSkladnikow) == 413);
static_assert(offsetof(OrderItemRecord, TypTow) == 415 && offsetof(OrderItemRecord, PKWIU) == 417);
static_assert(offsetof(OrderItemRecord, MinutaWpisu) == 432 && offsetof(OrderItemRecord, WartoscOdjeta) == 434);
static_assert(offsetof(OrderItemRecord, Status2) == 442 && offsetof(OrderItemRecord, Status3) == 444);
static_assert(offsetof(OrderItemRecord, Kategoria) == 448 && offsetof(OrderItemRecord, DarmoweSkladniki) == 450);
static_assert(offsetof(OrderItemRecord, IloscWydana) == 452 && offsetof(OrderItemRecord, GodzZmiany) == 456);
static_assert(offsetof(OrderItemRecord, WartoscHosta1) == 465 && offsetof(OrderItemRecord, WartoscHosta2) == 469);
static_assert(offsetof(OrderItemRecord, reserved473) == 473);

static_assert(offsetof(OrderHeaderRecord, NrZamowienia) == 2 && offsetof(OrderHeaderRecord, NrSali) == 4);
static_assert(offsetof(OrderHeaderRecord, NrStolika) == 6 && offsetof(OrderHeaderRecord, NrOperatora) == 8);
static_assert(offsetof(OrderHeaderRecord, Wartosc) == 10 && offsetof(OrderHeaderRecord, KwotaRabatu) == 18);
static_assert(offsetof(OrderHeaderRecord, DataOtwarcia) == 26 && offsetof(OrderHeaderRecord, GodzOtwarcia) == 35);
static_assert(offsetof(OrderHeaderRecord, StatusZam) == 44 && offsetof(OrderHeaderRecord, IloscStorn) == 48);
static_assert(offsetof(OrderHeaderRecord, WartoscStorn) == 50 && offsetof(OrderHeaderRecord, NrKierowcy) == 58);
static_assert(offsetof(OrderHeaderRecord, IloscOsob) == 60 && offsetof(OrderHeaderRecord, NrPalmtopa) == 62);
static_assert(offsetof(OrderHeaderRecord, Opis) == 64 && offsetof(OrderHeaderRecord, NrZmiany) == 85);
static_assert(offsetof(OrderHeaderRecord, OdjeteDodatki) == 87 && offsetof(OrderHeaderRecord, KartaRabatowa) == 95);
static_assert(offsetof(OrderHeaderRecord, NrStrefy) == 112 && offsetof(OrderHeaderRecord, NrStanowiska) == 114);
static_assert(offsetof(OrderHeaderRecord, SposobPlatnosci) == 116 && offsetof(OrderHeaderRecord, WynosSymbol) == 118);
static_assert(offsetof(OrderHeaderRecord, WynosNazwa) == 135 && offsetof(OrderHeaderRecord, WynosAdres) == 236);
static_assert(offsetof(OrderHeaderRecord, WynosInfo) == 287 && offsetof(OrderHeaderRecord, WynosNip) == 348);
static_assert(offsetof(OrderHeaderRecord, WynosGodz) == 362 && offsetof(OrderHeaderRecord, WynosSposobDostawy) == 371);
static_assert(offsetof(OrderHeaderRecord, WynosDzien) == 373 && offsetof(OrderHeaderRecord, reserved382) == 382);
static_assert(offsetof(OrderHeaderRecord, Gotowka) == 388 && offsetof(OrderHeaderRecord, Karta) == 396);
static_assert(offsetof(OrderHeaderRecord, Bon) == 404 && offsetof(OrderHeaderRecord, Czek) == 412);
static_assert(offsetof(OrderHeaderRecord, Euro) == 420 && offsetof(OrderHeaderRecord, Reszta) == 428);
static_assert(offsetof(OrderHeaderRecord, IdentDok) == 436 && offsetof(OrderHeaderRecord, Przelew) == 440);
static_assert(offsetof(OrderHeaderRecord, LimitKwoty) == 450 && offsetof(OrderHeaderRecord, IdentKon) == 458);
static_assert(offsetof(OrderHeaderRecord, CzasZamowienia) == 466 && offsetof(OrderHeaderRecord, NrPokoju) == 475);
static_assert(offsetof(OrderHeaderRecord, IdRezerwacjiHotel) == 477 && offsetof(OrderHeaderRecord, IdWydarzenia) == 481);
static_assert(offsetof(OrderHeaderRecord, GodzZmiany) == 485 && offsetof(OrderHeaderRecord, DaneDostawy) == 494);
static_assert(offsetof(OrderHeaderRecord, Podsumowanie) == 495 && offsetof(OrderHeaderRecord, KwotaSerwisu) == 574);
static_assert(offsetof(OrderHeaderRecord, ZaplaconoPunktami) == 582 && offsetof(OrderHeaderRecord, reserved590) == 590);

// Line flags (Status).
inline constexpr uint16_t kItemKitchen = 0x0001;
inline constexpr uint16_t kItemNoPreparation = 0x0002;
inline constexpr uint16_t kItemPrinted = 0x0004;
inline constexpr uint16_t kItemPrintAgain = 0x0008;
inline constexpr uint16_t kItemAddOn = 0x0040;
inline constexpr uint16_t kItemCancelled = 0x0080;
inline constexpr uint16_t kItemSetComponent = 0x0100;
inline constexpr uint16_t kItemSetMain = 0x0200;
inline constexpr uint16_t kItemMarksOrder = 0x2000;
inline constexpr uint16_t kItemCourseSeparator = 0x4000;
inline constexpr uint16_t kItemDeducted = 0x8000;
// Second line flags (Status2) that keep a line without a product.
inline constexpr uint16_t kItem2Keep = 0x0004;
inline constexpr uint16_t kItem2Automatic = 0x0800;
// Third flag word: the price of the line is frozen.
inline constexpr uint32_t kItem3FrozenPrice = 0x1 | 0x1000000;
// Line flags of pricing: price not entered (Status), excluded from price
// levels and promotion price (Status2), discount locked (FlagiTow), the
// special price list's promotion (ZnacznikiCennika), VAT code never discounted.
inline constexpr uint16_t kItemPriceNotEntered = 0x0010;
inline constexpr uint16_t kItem2NoPriceLevel = 0x0400;
inline constexpr uint16_t kItem2PromotionPrice = 0x2000;
inline constexpr int16_t kProductDiscountLocked = 0x0400;
inline constexpr uint32_t kItemSpecialPriceList = 0x10000;
inline constexpr uint16_t kVatNeverDiscounted = 8;

// Order status flags (StatusZam); the other bits are OrderStateFlags
// (table_button_state.h).
inline constexpr uint32_t kOrderKitchen = 0x0001;     // items to prepare in the kitchen
inline constexpr uint32_t kOrderHandedOut = 0x0002;   // every item handed out
inline constexpr uint32_t kOrderPrinted = 0x0004;     // printed in the kitchen or bar
inline constexpr uint32_t kOrderPrintAgain = 0x0008;  // the kitchen must print again
inline constexpr uint32_t kOrderPreBill = 0x0020;     // pre-bill printed
inline constexpr uint32_t kOrderTakeaway = 0x0100;    // a takeaway ("do domu") order
inline constexpr uint32_t kOrderMarked = 0x0400;
inline constexpr uint32_t kOrderStoredAuthoritative = 0x8000;

// A copy of an order line by value (lines may sit in packed arrays).
inline OrderItemRecord OrderLineAt(const OrderItemRecord* list, int index) {
  OrderItemRecord l;
  std::memcpy(&l, &list[index], sizeof l);
  return l;
}

}  // namespace mesora

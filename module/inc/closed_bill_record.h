#pragma once
// The record of the closed-bills register (1862, descriptor 1273): one per
// closed bill, per document issued afterwards and per cash record. Money is
// a double scaled by 10,000, texts NUL-terminated module texts, dates and
// times the host's 8-character texts plus NUL.
#include <cstddef>
#include <cstdint>

namespace mesora {

#pragma pack(push, 1)

struct ClosedBillRecord {
  uint8_t reserved0[2];           // 0
  char DataZamkniecia[9];         // 2 the day the record was written
  char GodzZamkniecia[9];         // 11
  double Wartosc;                 // 20 bill value (cash records: the amount, signed)
  double KwotaRabatu;             // 28
  int16_t RodzajDok;              // 36 document kind (kClosedKind*)
  char NrDok[17];                 // 38
  int16_t RodzajDok2;             // 55 the second (general) document
  char NrDok2[17];                // 57
  int16_t NrZamowienia;           // 74
  int16_t NrRaportuZmiany;        // 76 set by the shift report (0 until then)
  int16_t NrSali;                 // 78
  int16_t NrStolika;              // 80
  int16_t NrOperatora;            // 82 the waiter of the order
  char DataZamowienia[9];         // 84
  char GodzZamowienia[9];         // 93
  uint32_t StatusZam;             // 102 the open bill's flags and the move's
  double Gotowka;                 // 106
  double Karta;                   // 114
  double Bon;                     // 122
  double Czek;                    // 130
  double Euro;                    // 138
  double Reszta;                  // 146 cash paid back
  double Przelew;                 // 154
  int16_t IloscStorn;             // 162
  double WartoscStorn;            // 164
  int16_t IloscOsob;              // 172
  int16_t NrPalmtopa;             // 174
  int16_t NrZmiany;               // 176 the shift the order was opened in
  double OdjeteDodatki;           // 178
  int16_t NrOperatoraRozliczenia; // 186 who settled the bill
  int16_t NrKierowcy;             // 188
  char Opis[21];                  // 190
  double ProwizjaKierowcy;        // 211
  int16_t NrStanowiska;           // 219 the station that closed it
  char WynosSymbol[17];           // 221
  char WynosNazwa[101];           // 238
  char WynosAdres[51];            // 339
  char WynosInfo[61];             // 390
  double Napiwek;                 // 451
  int16_t WynosSposobDostawy;     // 459
  uint8_t reserved461[31];        // 461
  uint8_t FlagiRaportu;           // 492 0x02 counted in a shift report
  uint8_t reserved493;            // 493
  int32_t IdentDok;               // 494 (0 in cash records)
  int32_t IdDokumentu;            // 498 the host's sales document
  int32_t KluczDokumentu;         // 502 its second key
  int32_t IdDokumentu2;           // 506
  int32_t KluczDokumentu2;        // 510
  int32_t IdentKon;               // 514 contractor
  double Forma5;                  // 518 payment forms 5, 6, 7
  double Forma6;                  // 526
  double Forma7;                  // 534
  uint8_t reserved542[74];        // 542
};

#pragma pack(pop)

static_assert(sizeof(ClosedBillRecord) == 616);
static_assert(offsetof(ClosedBillRecord, DataZamkniecia) == 2 && offsetof(ClosedBillRecord, GodzZamkniecia) == 11);
static_assert(offsetof(ClosedBillRecord, Wartosc) == 20 && offsetof(ClosedBillRecord, KwotaRabatu) == 28);
static_assert(offsetof(ClosedBillRecord, RodzajDok) == 36 && offsetof(ClosedBillRecord, NrDok) == 38);
static_assert(offsetof(ClosedBillRecord, RodzajDok2) == 55 && offsetof(ClosedBillRecord, NrDok2) == 57);
static_assert(offsetof(ClosedBillRecord, NrZamowienia) == 74 && offsetof(ClosedBillRecord, NrRaportuZmiany) == 76);
static_assert(offsetof(ClosedBillRecord, NrSali) == 78 && offsetof(ClosedBillRecord, NrStolika) == 80);
static_assert(offsetof(ClosedBillRecord, NrOperatora) == 82 && offsetof(ClosedBillRecord, DataZamowienia) == 84);
static_assert(offsetof(ClosedBillRecord, GodzZamowienia) == 93 && offsetof(ClosedBillRecord, StatusZam) == 102);
static_assert(offsetof(ClosedBillRecord, Gotowka) == 106 && offsetof(ClosedBillRecord, Karta) == 114);
static_assert(offsetof(ClosedBillRecord, Bon) == 122 && offsetof(ClosedBillRecord, Czek) == 130);
static_assert(offsetof(ClosedBillRecord, Euro) == 138 && offsetof(ClosedBillRecord, Reszta) == 146);
static_assert(offsetof(ClosedBillRecord, Przelew) == 154 && offsetof(ClosedBillRecord, IloscStorn) == 162);
static_assert(offsetof(ClosedBillRecord, WartoscStorn) == 164 && offsetof(ClosedBillRecord, IloscOsob) == 172);
static_assert(offsetof(ClosedBillRecord, NrPalmtopa) == 174 && offsetof(ClosedBillRecord, NrZmiany) == 176);
static_assert(offsetof(ClosedBillRecord, OdjeteDodatki) == 178 && offsetof(ClosedBillRecord, NrOperatoraRozliczenia) == 186);
static_assert(offsetof(ClosedBillRecord, NrKierowcy) == 188 && offsetof(ClosedBillRecord, Opis) == 190);
static_assert(offsetof(ClosedBillRecord, ProwizjaKierowcy) == 211 && offsetof(ClosedBillRecord, NrStanowiska) == 219);
static_assert(offsetof(ClosedBillRecord, WynosSymbol) == 221 && offsetof(ClosedBillRecord, WynosNazwa) == 238);
static_assert(offsetof(ClosedBillRecord, WynosAdres) == 339 && offsetof(ClosedBillRecord, WynosInfo) == 390);
static_assert(offsetof(ClosedBillRecord, Napiwek) == 451 && offsetof(ClosedBillRecord, WynosSposobDostawy) == 459);
static_assert(offsetof(ClosedBillRecord, reserved461) == 461 && offsetof(ClosedBillRecord, FlagiRaportu) == 492);
static_assert(offsetof(ClosedBillRecord, IdentDok) == 494 && offsetof(ClosedBillRecord, IdDokumentu) == 498);
static_assert(offsetof(ClosedBillRecord, KluczDokumentu) == 502 && offsetof(ClosedBillRecord, IdDokumentu2) == 506);
static_assert(offsetof(ClosedBillRecord, KluczDokumentu2) == 510 && offsetof(ClosedBillRecord, IdentKon) == 514);
static_assert(offsetof(ClosedBillRecord, Forma5) == 518 && offsetof(ClosedBillRecord, Forma6) == 526);
static_assert(offsetof(ClosedBillRecord, Forma7) == 534 && offsetof(ClosedBillRecord, reserved542) == 542);

// Document kinds (RodzajDok, RodzajDok2).
inline constexpr int16_t kClosedKindNone = 0;
inline constexpr int16_t kClosedKindReceipt = 1;
inline constexpr int16_t kClosedKindInvoice = 2;
inline constexpr int16_t kClosedKindRw = 3;
inline constexpr int16_t kClosedKindWz = 4;
inline constexpr int16_t kClosedKindInvoiceToReceipts = 5;
inline constexpr int16_t kClosedKindReturn = 6;
inline constexpr int16_t kClosedKindCash = 7;
inline constexpr int16_t kClosedKindRwHotel = 8;
inline constexpr int16_t kClosedKindOpeningCash = 9;
inline constexpr int16_t kClosedKindRwRawMaterial = 10;
inline constexpr int16_t kClosedKindRwGeneralInvoice = 11;

// Its flags (StatusZam) are OrderStateFlags (table_button_state.h).

}  // namespace mesora

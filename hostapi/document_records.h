#pragma once
// The host's document records: the sales document (receipt 24, invoice
// 811/807, WZ 805), the internal issue RW (118) and the receipt return (69),
// each a header in the register of its kind ("MMMu<kind>.UNR") and a content
// file of its lines, the customer card (register 221) and the RW
// destinations (register 142). Packed, little-endian; texts are Mazovia,
// zero-ended in their field; money is a double x 10,000; quantities are
// thousandths. Fields the module does not name are the host's.
//
// Content files are registers of the line records, named by the host from
// "MMM", file code 'f' ('r' for an RW) and the document's identifier: one
// identifier is never given to two documents, whatever their kinds, so a
// receipt and a return of the same number never share a file.
#include <cstddef>
#include <cstdint>

namespace hostdoc {

// Document kinds and the registers of their contents.
inline constexpr int kReceipt = 24;
inline constexpr int kInvoice = 811;
inline constexpr int kInvoiceForeign = 807;
inline constexpr int kDeliveryNote = 805;  // WZ
inline constexpr int kInternalIssue = 118; // RW
inline constexpr int kReceiptReturn = 69;

inline constexpr int kReceiptContent = 68;
inline constexpr int kDeliveryNoteContent = 806;
inline constexpr int kInternalIssueContent = 119;
inline constexpr int kReturnContent = 66;

// Host registers of the records below.
inline constexpr int kSalesHeaderRegister = 44;
inline constexpr int kSalesLineRegister = 45;
inline constexpr int kRwHeaderRegister = 56;
inline constexpr int kRwLineRegister = 72;
inline constexpr int kCustomerCardRegister = 221;
inline constexpr int kRwDestinationRegister = 142;
// Our own numbers for the return's records (held by the order object).
inline constexpr int kReturnHeaderRegister = 62270;
inline constexpr int kReturnLineRegister = 62271;

// The most lines one return carries.
inline constexpr int kMaxReturnLines = 5000;

// Number of VAT codes the host totals separately (codes 0 .. 8).
inline constexpr int kVatCodes = 9;

#pragma pack(push, 1)

struct VatTotal {
  double net;
  double vat;
  double gross;
};

struct SalesHeader {
  uint16_t marker;             // 0
  char invoiceNumberText[17];  // 2   number text of an invoice
  char numberText[17];         // 19  number text of a receipt or WZ
  char customerSymbol[17];     // 36
  char customerName[101];      // 53
  char customerAddress[51];    // 154
  char nip[14];                // 205
  int16_t two;                 // 219  always 2
  char documentDate[9];        // 221
  char saleDate[9];            // 230
  double transferLeft;         // 239  amount left to pay by transfer
  double transfer;             // 247
  uint16_t paymentFlags;       // 255  0x20 cash, 0x40 card, 0x80 voucher, 0x100 cheque, 0x400 transfer
  int16_t termDays;            // 257
  double billValue;            // 259
  uint8_t host267[104];        // 267
  int32_t host371;             // 371
  int32_t host375;             // 375
  double value;                // 379  the document's value as totalled by the host
  double vatValue;             // 387  VAT of the document
  double netValue;             // 395
  uint16_t flags;              // 403  0x400 invoice to a receipt, 0x800 fiscalised, 0x8000 card transaction
  uint8_t host405[31];         // 405
  char orderInfo[100];         // 436
  uint8_t host536[3];          // 536
  char waiterText[5];          // 539
  int16_t openingMinute;       // 544
  int16_t fiscalNumber1;       // 546
  uint8_t host548[46];         // 548
  int16_t fiscalNumber2;       // 594
  uint8_t host596[4];          // 596
  VatTotal vat[kVatCodes];     // 600  totals per VAT code (the host's)
  uint8_t host816[19];         // 816
  int32_t cardAmount;          // 835
  uint8_t host839[47];         // 839
  double cash;                 // 886
  double card;                 // 894
  double voucher;              // 902
  double cheque;               // 910
  uint8_t host918[12];         // 918
  char cardText[25];           // 930
  uint8_t host955;             // 955
  int16_t orderNumber;         // 956
  int16_t stationNumber;       // 958
  uint8_t host960[436];        // 960
  int16_t buyerFromContractor; // 1396
  uint8_t host1398[19];        // 1398
  int32_t invoiceIdentifier;   // 1417 on a receipt: the identifier its general invoice carries
  int32_t discountGroup;       // 1421
  uint8_t host1425[28];        // 1425
  int32_t contractorAccount;   // 1453
  uint8_t host1457[4];         // 1457
  int32_t identifier;          // 1461
  int32_t number;              // 1465
};

struct SalesLine {
  uint16_t marker;          // 0
  char name[121];           // 2
  char symbol[17];          // 123
  int32_t quantity;         // 140
  char unit[6];             // 144
  double netPrice;          // 150  price after discount
  double value;             // 158  value of the line (the host's)
  int16_t vatCode;          // 166
  uint8_t host168[16];      // 168
  int32_t discount;         // 184  thousandths of a percent
  char warehouseText[12];   // 188  "M%d" for warehouse goods
  int32_t type;             // 200  line flags (bit 1 service, 0x80000 card line)
  double price;             // 204  price before discount
  int16_t from448;          // 212
  int16_t from401;          // 214
  char plu[17];             // 216
  uint8_t host233[43];      // 233
  int32_t from283;          // 276
  char code[15];            // 280
  uint8_t host295[43];      // 295
  double listPrice;         // 338
  uint8_t host346[72];      // 346
  uint8_t cardPrepared[5];  // 418  prepared by the host for a card line
  uint8_t cardPrepared2[8]; // 423
  int32_t from359;          // 431
  int32_t from363;          // 435
  int32_t from444;          // 439
  uint8_t host443[32];      // 443
  int32_t packageSize;      // 475
  uint8_t host479[30];      // 479
  int16_t warehouse;        // 509
  int16_t product;          // 511
  int16_t position;         // 513
};

struct RwHeader {
  uint16_t marker;          // 0
  char numberText[17];      // 2
  char documentDate[9];     // 19
  char description[101];    // 28
  int16_t state;            // 129  1 opened, 3 saved
  uint8_t host131[24];      // 131
  double value;             // 155
  uint8_t host163[18];      // 163
  uint16_t flags;           // 181
  char waiterText[5];       // 183
  char destination[101];    // 188
  int16_t openingMinute;    // 289
  uint8_t host291[536];     // 291
  int32_t identifier;       // 827
  int32_t number;           // 831
};

struct RwLine {
  uint16_t marker;               // 0
  char name[121];                // 2
  char symbol[17];               // 123
  int32_t quantity;              // 140
  char unit[6];                  // 144
  uint8_t host150[8];            // 150
  int16_t vatCode2;              // 158
  uint8_t host160[28];           // 160
  double value;                  // 188
  double price;                  // 196
  int16_t vatCode;               // 204
  uint8_t host206[24];           // 206
  int16_t type;                  // 230  1 service, 2 warehouse goods
  char warehouseText[4];         // 232
  int16_t one;                   // 236
  uint8_t host238[1739];         // 238
  int32_t listQuantity[4];       // 1977 quantity per order list
  uint8_t host1993[126];         // 1993
  int16_t warehouse;             // 2119
  int16_t product;               // 2121
  int16_t position;              // 2123
};

struct ReturnHeader {
  uint16_t marker;          // 0
  char numberText[17];      // 2
  char documentDate[9];     // 19
  char saleDate[9];         // 28
  uint8_t host37[150];      // 37
  double value;             // 187  the return's value as totalled by the host
  uint8_t host195[8];       // 195
  int16_t one;              // 203
  uint8_t host205[132];     // 205
  int32_t flags;            // 337
  uint8_t host341[7];       // 341
  char description[51];     // 348
  uint8_t host399[4];       // 399
  double registerValue;     // 403  the value again, summed by the register
  VatTotal vat[kVatCodes];  // 411
  uint8_t host627[32];      // 627
  int16_t openingMinute;    // 659
  int32_t sourceIdentifier; // 661  the order (or document) the goods came from
  int32_t identifier;       // 665
  int32_t number;           // 669
  uint8_t host673[2];       // 673
};

struct ReturnLine {
  uint16_t marker;          // 0
  char name[121];           // 2
  char symbol[17];          // 123
  int32_t quantity;         // 140
  char unit[6];             // 144
  double value;             // 150  the host's
  uint8_t host158[8];       // 158
  int16_t vatCode;          // 166
  uint8_t host168[12];      // 168
  char warehouseText[4];    // 180
  int16_t type;             // 184  1 service, 2 warehouse goods
  double price;             // 186
  uint8_t host194[195];     // 194
  int16_t from401;          // 389
  int16_t warehouse;        // 391
  int16_t product;          // 393
  int16_t position;         // 395
};

struct CustomerCard {
  uint16_t marker;          // 0
  uint8_t host2[2];         // 2
  char text[31];            // 4   the card's text (its number as printed)
  uint8_t host35[336];      // 35
  int32_t host371;          // 371
  int32_t host375;          // 375
  int32_t amount;           // 379
  double documentValue;     // 383
  double balance;           // 391  money on the card
  uint8_t host399[564];     // 399
  int16_t kind;             // 963  the card's kind (1-4, 11, 21-39 apply to a bill)
  int32_t points;           // 965  a points card's points
  uint8_t host969[4];       // 969
  uint8_t forbiddenForms;   // 973  1 cash, 2 card, 4 voucher, 8 transfer
  double pointValue;        // 974  the value of one point
  char validUntil[9];       // 982  last day of use, "YY.MM.DD"; empty: no end
  uint8_t blocked;          // 991  non-zero: the card may not be used
  uint8_t host992[285];     // 992
  int32_t document;         // 1277 1 invoice, 3 WZ for the card's contractor
  int32_t contractor;       // 1281
};

struct RwDestination {
  uint16_t marker;          // 0
  char name[101];           // 2
  int16_t kind;             // 103
  char text[101];           // 105
  uint8_t host206[50];      // 206
};

#pragma pack(pop)

static_assert(sizeof(SalesHeader) == 1469);
static_assert(sizeof(SalesLine) == 515);
static_assert(sizeof(RwHeader) == 835);
static_assert(sizeof(RwLine) == 2125);
static_assert(sizeof(ReturnHeader) == 675);
static_assert(sizeof(ReturnLine) == 397);
static_assert(sizeof(CustomerCard) == 1285);
static_assert(sizeof(RwDestination) == 256);

static_assert(offsetof(SalesHeader, numberText) == 19 && offsetof(SalesHeader, customerSymbol) == 36);
static_assert(offsetof(SalesHeader, customerName) == 53 && offsetof(SalesHeader, customerAddress) == 154);
static_assert(offsetof(SalesHeader, nip) == 205 && offsetof(SalesHeader, two) == 219);
static_assert(offsetof(SalesHeader, documentDate) == 221 && offsetof(SalesHeader, saleDate) == 230);
static_assert(offsetof(SalesHeader, transferLeft) == 239 && offsetof(SalesHeader, transfer) == 247);
static_assert(offsetof(SalesHeader, paymentFlags) == 255 && offsetof(SalesHeader, termDays) == 257);
static_assert(offsetof(SalesHeader, billValue) == 259 && offsetof(SalesHeader, host371) == 371);
static_assert(offsetof(SalesHeader, value) == 379 && offsetof(SalesHeader, flags) == 403);
static_assert(offsetof(SalesHeader, orderInfo) == 436 && offsetof(SalesHeader, waiterText) == 539);
static_assert(offsetof(SalesHeader, openingMinute) == 544 && offsetof(SalesHeader, fiscalNumber1) == 546);
static_assert(offsetof(SalesHeader, fiscalNumber2) == 594 && offsetof(SalesHeader, vat) == 600);
static_assert(offsetof(SalesHeader, cardAmount) == 835 && offsetof(SalesHeader, cash) == 886);
static_assert(offsetof(SalesHeader, card) == 894 && offsetof(SalesHeader, voucher) == 902);
static_assert(offsetof(SalesHeader, cheque) == 910 && offsetof(SalesHeader, cardText) == 930);
static_assert(offsetof(SalesHeader, orderNumber) == 956 && offsetof(SalesHeader, stationNumber) == 958);
static_assert(offsetof(SalesHeader, buyerFromContractor) == 1396);
static_assert(offsetof(SalesHeader, invoiceIdentifier) == 1417 && offsetof(SalesHeader, discountGroup) == 1421);
static_assert(offsetof(SalesHeader, contractorAccount) == 1453 && offsetof(SalesHeader, identifier) == 1461);
static_assert(offsetof(SalesHeader, number) == 1465);

static_assert(offsetof(SalesLine, symbol) == 123 && offsetof(SalesLine, quantity) == 140);
static_assert(offsetof(SalesLine, unit) == 144 && offsetof(SalesLine, netPrice) == 150);
static_assert(offsetof(SalesLine, value) == 158 && offsetof(SalesLine, vatCode) == 166);
static_assert(offsetof(SalesLine, discount) == 184 && offsetof(SalesLine, warehouseText) == 188);
static_assert(offsetof(SalesLine, type) == 200 && offsetof(SalesLine, price) == 204);
static_assert(offsetof(SalesLine, from448) == 212 && offsetof(SalesLine, from401) == 214);
static_assert(offsetof(SalesLine, plu) == 216 && offsetof(SalesLine, from283) == 276);
static_assert(offsetof(SalesLine, code) == 280 && offsetof(SalesLine, listPrice) == 338);
static_assert(offsetof(SalesLine, cardPrepared) == 418 && offsetof(SalesLine, cardPrepared2) == 423);
static_assert(offsetof(SalesLine, from359) == 431 && offsetof(SalesLine, from363) == 435);
static_assert(offsetof(SalesLine, from444) == 439 && offsetof(SalesLine, packageSize) == 475);
static_assert(offsetof(SalesLine, warehouse) == 509 && offsetof(SalesLine, product) == 511);
static_assert(offsetof(SalesLine, position) == 513);

static_assert(offsetof(RwHeader, description) == 28 && offsetof(RwHeader, state) == 129);
static_assert(offsetof(RwHeader, value) == 155 && offsetof(RwHeader, flags) == 181);
static_assert(offsetof(RwHeader, waiterText) == 183 && offsetof(RwHeader, destination) == 188);
static_assert(offsetof(RwHeader, identifier) == 827 && offsetof(RwHeader, number) == 831);

static_assert(offsetof(RwLine, quantity) == 140 && offsetof(RwLine, unit) == 144);
static_assert(offsetof(RwLine, vatCode2) == 158 && offsetof(RwLine, value) == 188);
static_assert(offsetof(RwLine, price) == 196 && offsetof(RwLine, vatCode) == 204);
static_assert(offsetof(RwLine, type) == 230 && offsetof(RwLine, warehouseText) == 232);
static_assert(offsetof(RwLine, one) == 236 && offsetof(RwLine, listQuantity) == 1977);
static_assert(offsetof(RwLine, warehouse) == 2119 && offsetof(RwLine, product) == 2121);
static_assert(offsetof(RwLine, position) == 2123);

static_assert(offsetof(ReturnHeader, value) == 187 && offsetof(ReturnHeader, one) == 203);
static_assert(offsetof(ReturnHeader, flags) == 337 && offsetof(ReturnHeader, description) == 348);
static_assert(offsetof(ReturnHeader, registerValue) == 403 && offsetof(ReturnHeader, vat) == 411);
static_assert(offsetof(ReturnHeader, openingMinute) == 659 && offsetof(ReturnHeader, identifier) == 665);
static_assert(offsetof(ReturnHeader, number) == 669);

static_assert(offsetof(ReturnLine, quantity) == 140 && offsetof(ReturnLine, unit) == 144);
static_assert(offsetof(ReturnLine, vatCode) == 166 && offsetof(ReturnLine, warehouseText) == 180);
static_assert(offsetof(ReturnLine, type) == 184 && offsetof(ReturnLine, price) == 186);
static_assert(offsetof(ReturnLine, from401) == 389 && offsetof(ReturnLine, warehouse) == 391);
static_assert(offsetof(ReturnLine, product) == 393 && offsetof(ReturnLine, position) == 395);

static_assert(offsetof(CustomerCard, text) == 4 && offsetof(CustomerCard, host371) == 371 && offsetof(CustomerCard, amount) == 379);
static_assert(offsetof(CustomerCard, kind) == 963 && offsetof(CustomerCard, forbiddenForms) == 973);
static_assert(offsetof(CustomerCard, pointValue) == 974 && offsetof(CustomerCard, blocked) == 991);
static_assert(offsetof(CustomerCard, document) == 1277 && offsetof(CustomerCard, contractor) == 1281);
static_assert(offsetof(RwDestination, kind) == 103 && offsetof(RwDestination, text) == 105);

// What a sales document is worth: the host's total and the bill's value
// beside it. An invoice to receipts keeps the receipts' sum as its bill
// value while its lines (the receipts' lines) make the host's total
// already: counted once.
inline double DocumentValue(const SalesHeader& h) {
  return (h.flags & 0x400) ? h.value : h.value + h.billValue;
}

}  // namespace hostdoc

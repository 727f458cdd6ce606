#pragma once
// The records the module hands to the host's fiscal printer and card
// terminal functions (hostapi/ordinals/fiscal.def). Money is a double
// scaled by 10,000, quantities are thousandths, texts in the module's code
// page, zero-ended.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One goods line of a fiscal receipt.
struct TransactionLine {
  char name[41];
  char vat;             // the VAT letter of the printer's rate table ('A' ...)
  int32_t quantity;     // thousandths
  double price;         // unit price
  double value;         // the line's value: quantity times price, rounded to the grosz
};
static_assert(sizeof(TransactionLine) == 62);

inline constexpr int kTransactionLines = 198;
// Which fiscal printers print (none of the two: the main one).
inline constexpr int32_t kTransactionAuxiliaryPrinter = 4;
inline constexpr int32_t kTransactionMainPrinter = 8;

// The 12,549-byte transaction record of a payment: what the card terminal
// charges and what the fiscal printer prints.
struct TransactionRecord {
  int32_t flags;            // 0: kTransactionMainPrinter, kTransactionAuxiliaryPrinter
  int32_t documentKind;     // 4
  int32_t documentNumber;   // 8
  char reference[40];       // 12: the key given to the terminal and the printer (drawn once per bill)
  int32_t cardTaken;        // 52: 1 once the card amount was taken off the customer card
  int32_t fiscalNumber;     // 56: the printer's receipt number, set when printed
  int32_t lineCount;        // 60
  int32_t printedOn;        // 64: the printers (flags) that printed it already: a retry prints on the others only
  uint8_t reserved68[12];   // 68
  double total;             // 80: the bill's total
  double cash;              // 88: cash plus the other forms
  double card;              // 96
  double voucher;           // 104
  double cheque;            // 112
  double foreign;           // 120: the foreign-currency amount
  double foreignInBase;     // 128: its value in the base currency, rounded to 0.01
  double transfer;          // 136
  int32_t term;             // 144: the transfer's term in days
  double currencyRate;      // 148
  double paid;              // 156: the sum of the payments
  double change;            // 164
  double cashback;          // 172
  uint8_t reserved180[76];  // 180
  TransactionLine lines[kTransactionLines];  // 256
  uint8_t reserved12532[17];
};
static_assert(sizeof(TransactionRecord) == 12549);
static_assert(offsetof(TransactionRecord, total) == 80);
static_assert(offsetof(TransactionRecord, cashback) == 172);
static_assert(offsetof(TransactionRecord, lines) == 256);

// The answer of a card payment.
inline constexpr int32_t kTerminalApproved = 0;
inline constexpr int32_t kTerminalDeclined = 1;
inline constexpr int32_t kTerminalNoAnswer = 2;
inline constexpr int32_t kTerminalUnknown = 3;  // the terminal knows no charge by the reference

struct TerminalResult {
  int32_t status;         // 0: kTerminal*
  char reference[40];     // 4
  char code[16];          // 44: the authorisation code, or the reason of a decline
  char message[132];      // 60: what went wrong (module code page)
};
static_assert(sizeof(TerminalResult) == 192);

#pragma pack(pop)

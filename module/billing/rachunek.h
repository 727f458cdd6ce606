#pragma once
// The bill: one order settled through the payment dialog (template 31838
// "Rachunek"), acting for the operator at the station.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/billing/bill_payment.h"
#include "module/core/kelner.h"
#include "module/orders/zamowienie.h"

namespace mesora {

// Whether an operator may settle a bill: one with the right to settle
// others' bills (0x40 of the rights byte at +190), the bill's own waiter,
// or anyone for a bill without a waiter. An operator without a record
// (null) settles nothing.
bool MaySettleBill(const WaiterRecord* acting, const OrderHeaderRecord& bill);

// What the closing keys ask of the station's peers.
struct BillClosingChecks {
  // A fiscal printer (main or auxiliary) is defined.
  bool (*fiscalPrinterDefined)() = nullptr;
  // The card payment goes through the card terminal.
  bool (*terminalCard)(double cash, double card, double cheque, double voucher) = nullptr;
  // The NIP's check digit is right.
  bool (*validNip)(const char* nip) = nullptr;
};
BillClosingChecks& ClosingChecks();
// The NIP check of our own: ten digits (dashes and blanks between them
// allowed) with the weighted check digit.
bool NipDigitsValid(const char* nip);

class CRachunek : public CZamowienie, public WDialogBase {
 public:
  CRachunek();
  ~CRachunek() override;

  // The order of the identifier with its open bill: 0, -1 none.
  int LoadBill(int identDok);
  // The operator acting at the station (by number); false: no record.
  bool SetActingOperator(int operatorNumber);

  // Runs the payment dialog: the key that ended it.
  int RunBillDialog();
  int HandleEvent(short controlId, short eventCode) override;
  // The change and every caption again.
  void PaymentSummaryTexts();
  double LinesValue() const;
  double LinesDiscount() const;

  // Closes the bill with the key's documents: 1 nothing closed (the bill
  // stays open with its split), else closed.
  int IssueFinalDocuments(int key, int identDok, int remote);

  BillPayment payment;
  OrderHeaderRecord bill{};
  WaiterRecord billWaiter{};
  WaiterRecord acting{};
  bool actingKnown = false;
  int orderNumber = 0;
  int waiterNumber = 0;
  double currencyRate = 0;
  char typedText[256] = {};
  CKelner operators;

 private:
  int Start();
  int Typed(int character);
  int FormTap(int form);
  int NipKey();
  int CashbackKey();
  int CloseKey(int key);
  void ApplyDocumentRights();
  void ApplyWaiterPaymentLimits();
  void ShowTyped();
  void ReadControls();
  void WriteControls();
  int WriteBillHeader();
};

// From the table view: the operator (list index) points at one of the
// table's orders and settles it. 0 when nothing was chosen.
int SettleTableBill(int hall, int table, int operatorIndex);
// From the order window: the order's bill. Nothing for identDok below 1.
int SettleOrderBill(int hall, int table, int operatorNumber, int orderNumber, int identDok, const void* customerCard);

// Control ids of the payment dialog.
inline constexpr int kBillTyped = 0x4515, kBillTotal = 0x450B, kBillChange = 0x4509, kBillTerm = 0x451F;
inline constexpr int kBillToggleFirst = 0x4117, kBillFieldFirst = 0x4516;
inline constexpr int kBillReceipt = 0x4100, kBillInvoice = 0x4200, kBillWz = 0x4000, kBillRw = 0x4300,
                     kBillHotel = 0x3F00, kBillNip = 0x3E00, kBillCashback = 0x4400, kBillClear = 0x4333,
                     kBillExit = 0x5001;

}  // namespace mesora

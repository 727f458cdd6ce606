#pragma once
// The bill: one order settled through the payment dialog (template 31838
// "Rachunek"), acting for the operator at the station.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/billing/bill_payment.h"
#include "module/operators/kelner.h"
#include "module/orders/zamowienie.h"

struct TransactionRecord;

namespace mesora {

class ClosingJournal;
class SalesDocument;
struct GeneralDescriptionsRecord;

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

// A delivery bill's delivery data confirmed on the delivery form, opened as
// the operator opens it: 1 confirmed (the bill's header updated), else
// cancelled. The deliveries give the form and the start-up installs it;
// without one a delivery bill is not confirmed, so it stays open.
using BillDeliveryForm = int (*)(OrderHeaderRecord* bill, const WaiterRecord* op);
// Installs the form (null: none) and answers the one installed before.
BillDeliveryForm SetBillDeliveryForm(BillDeliveryForm form);
// The NIP check of our own: ten digits (dashes and blanks between them
// allowed) with the weighted check digit.
bool NipDigitsValid(const char* nip);

// The data records of the list dialogs.
#pragma pack(push, 1)
struct IssueDialogData {
  int16_t row;
  double cash, card, voucher, cheque;  // the correction's payment forms
  char description[101];
};
struct ReturnDialogData {
  int16_t row;
  char description[101];
};
#pragma pack(pop)
static_assert(sizeof(IssueDialogData) == 135 && sizeof(ReturnDialogData) == 103);

// The discount percent of a line: its unit price (value x 1000 / quantity,
// the full price without a quantity) below the full price; 0 without a
// full price.
double DiscountPercentFromValue(double value, double quantity, double fullPrice);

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

  // Closes the bill with the key's documents (kClose* keys): 0 closed and
  // its fiscal receipt printed, 1 nothing closed (the bill stays open with
  // its split), 2 closed but a print-out or the fiscal receipt failed, 3
  // closed without a fiscal receipt. Every step that reaches a peer goes
  // through the bill's closing journal: a closing cut short is resumed by
  // the next call for the bill (with the key it began with, once it did
  // something), never charging, storing, moving or printing twice.
  int IssueFinalDocuments(int key, int identDok, int remote);
  // The order window's direct finishing with a sales document (a receipt,
  // or the invoice or WZ the customer card asks for): 0 done; 1 not opened
  // or the card terminal refused (the bill's card amount cleared); 2
  // closed, the fiscal receipt not printed and the operator gave up; 3 not
  // saved; 4 not moved; 5 the document's print-out failed; 7 a fiscal
  // receipt is due and no fiscal printer is defined. Through the journal
  // as IssueFinalDocuments.
  int FiscaliseAndPrint(int fiscalise, int ignored, int printDocument, OrderHeaderRecord* record);
  // 1 when the receipt is to be fiscalised (ask: the questions and the
  // returned-items message may be shown).
  int ShouldFiscalise(int ask);
  // The order information text (100 bytes) of a document header, with the
  // order's and the station's numbers (either may be null).
  void BuildOrderInfoText(char* out, int16_t* orderNo, int16_t* station);
  // The payment split stored in the bill into the payment data.
  void TakeSplitFromBill();
  // The split a closing's card charge was made with (its kept transaction
  // record), into the payment and the stored bill, when the bill's card
  // amount is another now.
  void TakeChargedSplit(const ClosingJournal& journal);
  // The hotel slip of a charge to the bill's room.
  void PrintHotelSlip();

  // The list dialogs over the lines of lists 0 to 2: handing out (31934),
  // the payment correction (31865) and the returns (31884). The key that
  // ended each.
  int RunIssueDialog();
  int RunPaymentCorrectionDialog();
  int RunReturnDialog();
  intptr_t HandleSlot(int slot, short a, short b) override;
  int HandleEvent3(short controlId, short eventCode);
  int HandleEvent4(short controlId, short eventCode);
  // The rows: the lines of lists 0 to 2.
  int RowCount() const;
  // Row texts (-2 the header): issue and correction lists, and the
  // returns list; null for a row to skip or past the last.
  const char* HandleEvent22(int row);
  const char* HandleEvent23(int row);
  // The list and position of a row numbered across lists 0 to 2: false
  // past the last line.
  bool RowToLine(int row, int* list, int* position) const;
  // The returns may take at most what the receipt sold: the quantities as
  // loaded, kept per line before the dialog changes them.
  void KeepSoldQuantities();
  // The quantity handed out (thousandths, at +452 of a line).
  static int32_t HandedOut(const OrderItemRecord& line);
  static void SetHandedOut(OrderItemRecord& line, int32_t quantity);

  IssueDialogData issueData{};
  ReturnDialogData returnData{};
  int activeDialog = 0;  // 0 payment, 1 issue, 2 correction, 3 returns
  bool skipRow = false;
  double tip = 0;
  std::vector<int32_t> soldQuantities;
  std::string rowText;

  BillPayment payment;
  OrderHeaderRecord bill{};
  WaiterRecord billWaiter{};
  WaiterRecord acting{};
  bool actingKnown = false;
  int orderNumber = 0;
  int waiterNumber = 0;
  double currencyRate = 0;
  char typedText[256] = {};
  // The customer card record of the bill (1,285 bytes of host register
  // 221), or null.
  const uint8_t* customerCard = nullptr;
  // The card looked up for a table's bill, which customerCard then names.
  uint8_t foundCard[1285] = {};
  CKelner operators;

 private:
  int Start();
  int RunListDialog(int which, int templateId, void* data);
  const OrderItemRecord* TakeRowLine(int row);
  int Typed(int character);
  // Appends the accepted key and the keys waiting behind it in the host's
  // keyboard input (a burst of at most 13 characters).
  void AppendTypedText(int first);
  int FormTap(int form);
  int NipKey();
  int CashbackKey();
  int CloseKey(int key);
  void ApplyDocumentRights();
  void ApplyPaymentRestrictions();
  void ApplyWaiterPaymentLimits();
  void ShowTyped();
  void ReadControls();
  void WriteControls();
  int WriteBillHeader();
  int CloseWithRw(ClosingJournal& journal, int key, int identDok, int remote);
  // How a sales closing ends, for the two callers' answers.
  enum SalesOutcome {
    kSalesNotOpened, kSalesTerminalRefused, kSalesNotSaved, kSalesNotMoved, kSalesNoFiscalPrinter,
    kSalesFiscalNotPrinted, kSalesPrintFailed, kSalesSystemPrintFailed, kSalesFiscalPrinted, kSalesClosed,
  };
  struct SalesClosing {
    int key = 0;
    int kind = 0;          // the document kind; 0: by the key
    bool direct = false;   // the order window's finishing: no contractor list, "Czy ponowić"
    bool fiscalise = true; // direct: a fiscal receipt is asked for
    bool printDocument = true;
  };
  SalesOutcome CloseWithSalesDocument(ClosingJournal& journal, const SalesClosing& how, int identDok, int remote);
  SalesOutcome IssueGeneralInvoice(ClosingJournal& journal, const SalesClosing& how, int identDok, int remote, int kind,
                                   bool contractor, bool onReceipt, bool receiptFiscalPrinted);
  // The bill's RW stored and the bill moved (closed kind 0: by the RW's
  // destination): 0 done, 1 not.
  int StoreRwAndMove(ClosingJournal& journal, int identDok, int remote, bool askDescription, int16_t closedKind);
  int OpenSalesDocument(SalesDocument& doc, int kind, int serviceFlag, int32_t id, int32_t number, bool contractor,
                        const GeneralDescriptionsRecord* descriptions);
  // The fiscal decision drawn once: negative the fiscal numbers of a
  // fiscalised document, 1 not fiscalised, 0 not stored.
  int32_t DecideFiscal(ClosingJournal& journal, bool fiscalise);
  bool PrintFiscalOnce(ClosingJournal& journal, const SalesClosing& how, int kind, int32_t number, int32_t cardAmount,
                       int remote);
  // The document on the module's printers and the system printer: the
  // outcome kSalesClosed when printed (or declined), kSalesPrintFailed or
  // kSalesSystemPrintFailed.
  SalesOutcome PrintDocumentOnce(ClosingJournal& journal, int step, int kind, int32_t id, int32_t number, int remote,
                                 bool direct);
  int RunClosing(int key, int identDok, const std::function<int(ClosingJournal&, int key)>& close, int notClosed);
  // With descriptions, the products' lines are named by the general
  // descriptions of their VAT rates.
  bool PrepareTransaction(ClosingJournal& journal, int kind, int number, TransactionRecord& rec,
                          const GeneralDescriptionsRecord* descriptions = nullptr);
};

// From the table view: the operator (list index) points at one of the
// table's orders and settles it. 0 when nothing was chosen.
int SettleTableBill(int hall, int table, int operatorIndex);
// A prepaid amount of the bill (+582) put on its split (on the voucher,
// taken from the other forms first; all of it when it exceeds the total).
void ApplyPrepaidAmount(CRachunek& r);
// The global option "Wymagana deklaracja kwoty płatności na zakończenie
// zamówienia": the payment dialog opens with nothing on cash.
inline constexpr uint16_t kPaymentDeclarationRequired = 0x10;

// The bill's contractor (open-bill +458), when it has a record: a discount
// group or price level reprices the lines and the total is taken again;
// then the whole total goes on the form chosen for the bill (+116), else
// on the contractor's default payment form (cash, transfer with the bill's
// term, cheque, other 1-3, voucher; a card or any other form puts nothing
// anywhere). Without a contractor record nothing is put on any form.
// Answers whether the contractor was found.
bool PriceForContractor(CRachunek& r);
// The contractor's fields the bill reads (host register 35, 2,048 bytes).
struct ContractorTerms {
  int32_t account = 0;        // +1532
  uint8_t kind = 0;           // +171
  int32_t discountGroup = 0;  // +225
  int32_t priceLevel = 0;     // +229
  int16_t paymentForm = 0;    // +233, the host's form code
};
// The current contractor of the host (register 35's current record), or
// false when there is none.
bool CurrentContractorTerms(ContractorTerms* out);
// Keeps the sign of the chosen contractor's account (1 negative, 0 not)
// in the general settings, saving them only when it changed: whether it
// changed.
bool RememberContractorSign(int32_t account);

// From the order window: the order's bill. Nothing for identDok below 1.
int SettleOrderBill(int hall, int table, int operatorNumber, int orderNumber, int identDok, const void* customerCard);

// The finishing entry points: a bill built from an open-bill record.
// The order window's finishing with a receipt: FiscaliseAndPrint's answer,
// 1 for identDok below 1.
int ZakonczZamowienieParagonFiskalizujDrukuj(int fiscalise, int ignored, int printDocument, int table, int hall,
                                             int waiter, int orderNumber, int identDok, const void* customerCard,
                                             OrderHeaderRecord* bill);
// The order window's closing by RW (0x4400 with a hotel reservation or
// room): 1 for identDok below 1 or when nothing was closed, else 2 (0
// would be a fiscal receipt printed, which an RW never has).
int FinishOrderFromBillRecord(int, int, int table, int hall, int waiter, int orderNumber, int identDok,
                              const void* customerCard, OrderHeaderRecord* bill);
// The remote closings (handhelds, the delivery screen): mode 1 receipt, 2
// RW, 3 RW after a hotel charge, 4 fiscalised on the handheld, else
// non-fiscal. 0 when the result text (256 bytes, may be null) starts with
// "OK", 1 otherwise.
int FinishOrderForRemote(OrderHeaderRecord* bill, int identDok, char* result, int, int remote, int mode);
// The pre-bill of a handheld's order: printed on the bill printers, then
// the open bill carries the pre-bill flag and its order number. 0 printed
// (result "OK"), 1 not printed (result the error; nothing stored).
int PrintPreBill(OrderHeaderRecord* bill, int identDok, char* result, int printer);

// The bill charged to a hotel stay once, through its closing journal
// (which it begins as the closing by the RW after a hotel charge): send
// charges (kHotel* answers), chargedBefore tells whether a charge a stop
// cut short reached the hotel (its number of charges, -1 it cannot tell).
int ChargeHotelOnce(int identDok, const std::function<int()>& send, const std::function<int()>& chargedBefore);

// The card part of a bill charged on the terminal before its closing by
// its receipt (the self-service screen takes the payment before the order
// goes to the kitchen), through the bill's closing journal: the closing
// then finds the charge made and does not charge again, and a stop in
// between is resumed at start as that closing. kTerminalApproved (0) when
// charged or no terminal takes the card, else the terminal's answer.
int ChargeCardBeforeClosing(int identDok, double amount);

// Goes on with a closing of the bill that a stop cut short (its journal
// is stored), unattended, with the key it began with: 0 nothing to do or
// done, 1 it could not go on (the journal is kept).
int ResumeClosing(int identDok);

// At start, before the station works: every closing a stop cut short (a
// journal in the journals' folder) goes on, or is dropped when it did
// nothing that must not be done twice. Answers how many could not go on
// (their journals kept for the next try), -1 when the folder cannot be
// read.
int ResumeCutClosings();

// Control ids of the payment dialog.
inline constexpr int kBillTyped = 0x4515, kBillTotal = 0x450B, kBillChange = 0x4509, kBillTerm = 0x451F;
inline constexpr int kBillToggleFirst = 0x4117, kBillFieldFirst = 0x4516;
inline constexpr int kBillReceipt = 0x4100, kBillInvoice = 0x4200, kBillWz = 0x4000, kBillRw = 0x4300,
                     kBillHotel = 0x3F00, kBillNip = 0x3E00, kBillCashback = 0x4400, kBillClear = 0x4333,
                     kBillExit = 0x5001;
// The closing keys of IssueFinalDocuments: the payment dialog's, and those
// only remote closings and the hotel charge use.
inline constexpr int kCloseReceipt = kBillReceipt, kCloseNonFiscal = kBillHotel, kCloseFiscalisedElsewhere = 0x8500,
                     kCloseRwAfterHotel = 0x4400;

}  // namespace mesora

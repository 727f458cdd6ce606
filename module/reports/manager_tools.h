#pragma once
// The manager's tools screen "Funkcje menadżera" (31915): the host's fiscal
// reports and other host jobs, batch fiscalisation of receipts left
// unfiscalised, a prepared party put on a table as an open bill, the stock
// recount of the host's documents, the service repair of the bill
// registers and the removal of old closed bills.
#include <cstdint>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/document_records.h"
#include "module/products/event_catalogue.h"

namespace mesora {

class CMenagerDialog : public WDialogBase {
 public:
  explicit CMenagerDialog(int operatorNo) : operatorNo_(operatorNo) {}
  // Event 1 runs the command of the button or key: -2; anything else 0.
  int HandleEvent(short controlId, short eventCode) override;
  int OperatorNo() const { return operatorNo_; }

 private:
  int operatorNo_;
};

// Runs 31915 for the operator.
int ShowManagerDialog(int operatorNo);

// Where the parties come from: the events catalogue's chooser and its
// status change. Tests put their own in; null restores the catalogue's.
struct PartySource {
  // The party the user chose: true, false when none was chosen.
  bool (*choose)(PartyEvent* out) = nullptr;
  // Stores the new status: true when stored.
  bool (*setStatus)(int32_t id, int16_t status) = nullptr;
};
void SetPartySource(const PartySource* source);

// Puts a ready party on a table as an open bill: 0.
int RealisePartyOrder(int operatorNo);

// The batch fiscalisation settings ("ZbiorczaFiskalizacja" of "Gastro").
inline constexpr int kBatchAskEach = 1;
inline constexpr int kBatchOfferDates = 2;
inline constexpr int kBatchCollective = 4;
struct BatchFiscalSettings {
  char from[9] = {};
  char to[9] = {};
  int32_t options = 0;
};
BatchFiscalSettings LoadBatchFiscalSettings();
bool StoreBatchFiscalSettings(const BatchFiscalSettings& s);

struct BatchFiscalCounts {
  int all = 0, inPeriod = 0, toFiscalise = 0, fiscalised = 0, notFiscalised = 0;
};
// The pass over the receipts register with the settings given (the dialog
// left out); the counts of its summary.
BatchFiscalCounts BatchFiscaliseReceipts(const BatchFiscalSettings& s);
// Asks the settings (31916) and runs the pass: 0.
int BatchFiscalise();

// One collected line list of a collective receipt.
using CollectiveLines = std::vector<hostdoc::SalesLine>;
inline constexpr size_t kMostCollectiveLines = 5000;
// Merges the receipt's lines into the collective list: 0, -2 no line file,
// -3 it cannot be read, -4 the list is full.
int AddReceiptToCollective(const hostdoc::SalesHeader& receipt, CollectiveLines* lines);
// Prints the receipt on the fiscal printer: the host's answer (0 printed).
int FiscaliseReceipt(const hostdoc::SalesHeader& receipt, int printerSetting);
// Prints the collective receipt of the lines on the fiscal printer: 0
// printed, 1 not (the user is told why).
int PrintCollectiveReceipt(const CollectiveLines& lines, int printerSetting);
// Sets the fiscalised flag 0x4000 in the closed bills whose receipt (first
// or second document) is one of the host's receipts given: the number of
// closed bills marked.
int MarkClosedBillsOfReceiptsFiscalised(const std::vector<int32_t>& receipts);
// The host's printer variant of the printer setting (0 main, 1 both, 2 the
// auxiliary one).
int FiscalPrinterVariant(int printerSetting);

// Recomputes the stock of the documents of the host kinds 811, 24, 805,
// 118 and 121 in this order, stopping at the first -1: the kinds done.
int UpdateStockLevels(const char* date, int mode);

// The host's customer orders (register 801) of a period, to choose one
// from (31919; slot 22 gives the rows).
class CKalkulacja2MesoraDialog : public WDialogBase {
 public:
  // The orders with a number whose date lies in the period (an empty bound
  // is open): how many, -1 when the register cannot be read.
  int Load(const char* from, const char* to);
  // The row chosen, -1 cancelled.
  int Choose();
  // "date\rnumber\rcustomer\rvalue\rname" of a row (-1: the row count).
  intptr_t HandleEvent22(int row);
  intptr_t HandleSlot(int slot, short a, short b) override;
  const std::vector<hostdoc::SalesHeader>& Orders() const { return orders_; }

 private:
  std::vector<hostdoc::SalesHeader> orders_;
  char row_[300] = {};
};

// Moves a host customer order of a chosen period into an open bill on a
// table: its products found in the catalogue become the order's lines
// (the others are counted and named), the lines and then the header are
// stored. 0.
int TransferCalculationToBill(int operatorNo);

}  // namespace mesora

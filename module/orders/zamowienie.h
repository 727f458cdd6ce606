#pragma once
// The order object: one order's lines in four lists (courses 0-2 and the
// cancelled lines in 3), its identity and delivery data, its open order
// file, and the bill registers it works with. The order's header is the
// module-wide current record of the open bills (CRachunki::Current()), so
// one order operation runs at a time.
#include <cstdint>
#include <functional>
#include <cstdio>

#include "module/orders/rachunki.h"
#include "module/core/opcje.h"
#include "module/core/order_ident.h"
#include "module/inc/order_line_values.h"
#include "module/inc/order_records.h"

namespace mesora {

struct WaiterRecord;
class CTowaryGastro;

// The modes of DiscountAll and of the waiter's discount dialog.
inline constexpr int kDiscountByPercent = 0;
inline constexpr int kDiscountByAmount = 1;

// Whether the line needs the kitchen and waits for it (its kitchen
// quantity differs, it is neither a separator nor held back).
bool LineWaitsForKitchen(const OrderItemRecord& line);
// Whether a stored line belongs to its order (an unnamed line is a left-
// over slot, unless it separates courses or is kept on purpose), and the
// list (0..3) it goes into.
bool StoredLineKept(const OrderItemRecord& line);
int StoredLineList(const OrderItemRecord& line);

// Reads the lines of the order of `identDok` in one read-only pass over its
// file, by the same line rule as the order object's reader, without
// opening the order for changes or locking it (for readers that only sum
// or copy). False, with the lists empty, when the order has no file or its
// file cannot be read.
bool ReadStoredOrder(int32_t identDok, StoredOrderLists& lists);

// Results of the line writer besides 0 and the codes -1 .. -6 (memory
// table, seek, write, truncation, index memory, index write).
inline constexpr int kSaveNoIdentifier = -10;    // no new identifier could be drawn
inline constexpr int kSaveHeaderNotAdded = -11;  // the new order's header could not be appended
inline constexpr int kSaveNotOpened = -12;       // the order file could not be opened
inline constexpr int kSaveRefused = -13;         // the lists are not the whole stored order

// The tables part of an order: the hall it stands in and the waiter a new
// header takes. Built, it binds the current record of the tables
// register's list descriptor, as the tables register (the floor's
// CStoliki) does.
struct OrderTables {
  OrderTables();
  int32_t currentHall = 1;
  int32_t operatorNumber = 0;
};

class CZamowienie : public CRachunki {
 public:
  CZamowienie();
  explicit CZamowienie(void* owner);
  ~CZamowienie();
  CZamowienie(const CZamowienie&) = delete;
  CZamowienie& operator=(const CZamowienie&) = delete;

  // Opens the data and index files of the order: 0 open (or Ignore
  // answered: then nothing is open), -1 failed.
  int OtworzPlikZamowienia(int identDok);
  // Reads the order of Ident_dok into the four lists, leaving the file
  // open: 0 or -1. After "Ignore" the lists hold what could be read and
  // the object refuses to save them over the stored order.
  int WczytajZamowienie();
  // 0 when nothing was open or both files closed; the host's result otherwise.
  int ZamknijPlikZamowienia();
  // Writes the order's lines (null lists/counts = the object's own); a new
  // order first gets its identifier and header. 0 or a negative code.
  int ZapiszZawartoscSrodkaZamowienia(OrderItemRecord* const* lists, const int* counts, const char* openDate,
                                      const char* openTime);
  // Writes the module-wide header into the open bills with its totals
  // recomputed from the stored lines: 0 (written, ignored or nothing to
  // do) or 1 (failed).
  int ZapiszNaglowekZamowieniaWOtwartych(int appendWhenMissing, int quiet);
  // Appends every line with a quantity to the order file of the identifier
  // (0 = a new one): the identifier written to, 0 when none.
  int RewriteItemRecords(OrderItemRecord* const* lists, const int* counts, int identDok);
  // Removes the header from the open bills, then the order's files: 0 or -1.
  int UsunPlikZamowienia();
  // The object's fields into a header (hall, table, waiter when it has
  // none, order number, status, driver, zone, guests, event, customer,
  // description, payment method, delivery data).
  void CopyToHeader(OrderHeaderRecord* header) const;
  // The current header's fields into the object (the inverse of
  // CopyToHeader, with Ident_dok and the delivery data).
  void LoadHeaderFields();

  // --- Weights, order helpers and splitting (weights.cpp, order_line_lists.cpp,
  // order_document.cpp, split.cpp):
  // CopyToHeader(), EndTimeCharge, InsertItemAt, SyncSetComponents,
  // MergeSimilarLines, MoveItemQuantity, PrzeniesPozycjeZamowieniaDoAnulowanych.
  // The object's fields into the current header (CRachunki::Current()).
  void CopyToHeader() const;
  // "Nalicz czas": asks for a product code and ends the time charging of
  // its line (the elapsed time becomes the quantity).
  void EndTimeCharge();
  // Inserts a copy of the line at the position of the current list of the
  // arrays (null = the object's own), numbered after the highest item
  // number: the list's count before, or -1.
  int InsertItemAt(int position, const OrderItemRecord* line, OrderItemRecord** arrays, int* lineCounts);
  // Brings the components of the set in list `list` to the set's quantity.
  void SyncSetComponents(OrderItemRecord** arrays, const int* lineCounts, int setNumber, int list);
  // "Łącz podobne": joins equal plain lines of the current list; the number
  // of lines joined into others (those are left all-zero for the rebuild).
  int MergeSimilarLines();
  // Moves up to `quantity` of the item (and its add-ons, or of the set)
  // from the current list of the source to that of the target: the number
  // of lines moved, -1 when the target could not be grown.
  int MoveItemQuantity(int32_t quantity, int itemNumber, int setNumber, OrderItemRecord** source, int* sourceCounts,
                       OrderItemRecord** target, int* targetCounts);
  // Appends the cancelled part (before - after) of a line to list 3.
  void PrzeniesPozycjeZamowieniaDoAnulowanych(const OrderItemRecord* line, int32_t before, int32_t after);
  // Ends the time charging of one line: its elapsed time becomes its quantity.
  void EndTimeChargeOfLine(OrderItemRecord* line);
  // The time since a time-charged line was entered into its note ("Czas:
  // ..."), and its charge from then to now (x 10,000).
  void WriteElapsedTimeNote(OrderItemRecord* line);
  double TimeChargeSoFar(const OrderItemRecord& line);
  // --- end of weights, order helpers and splitting

  // ---- The kitchen (zamowienie_kuchnia.cpp) ----
  // The whole order (course 0), one course of a list (course > 0) or the
  // lines as the caller marked them (course < 0) to the kitchen printers
  // and display: the tickets' result (0 some printer printed, 1 none did,
  // 2 no kitchen printer in use) or -1 when the printer choice was
  // cancelled or nothing reached the kitchen. A line whose printers all
  // failed stays pending.
  // printersDone: kitchen printers whose tickets of these lines went out
  // before (a send cut short): not sent to again, their lines count as
  // printed there; printerSent is told each printer whose ticket goes out.
  int SendToKitchen(int showCount, int printMode, int noTerminal, int list, int course, int printersDone = 0,
                    const std::function<void(int)>* printerSent = nullptr);
  // Line `index` of the current list to the kitchen whatever its marks; it
  // counts as sent only when it reached the kitchen. 1.
  int SendLineToKitchen(int index);
  // Line `index` of the current list printed again in full; the order is
  // not changed.
  void ReprintLineInKitchen(int index);
  // The call to the kitchen to prepare line `index` of the current list
  // now: the line on the "NaOgien" template of each of its printers; the
  // order is not changed. Non-zero when one of the line's printers
  // printed it.
  int FireLine(int index);
  // A copy of the order (course 0) or of one course of a list printed on
  // the kitchen printers in full; the order's kitchen quantities are not
  // changed. The tickets' result (0 some printer printed, 1 none did, 2 no
  // kitchen printer in use).
  int PrintKitchenCopy(int list, int course);
  // Every line of the list that needs preparation counts as sent.
  void MarkListSentWithoutPrinting(int list);
  // The kitchen learns of the changed quantity of line `index` of the
  // current list (a cancellation ticket with its add-ons' names); the line
  // counts as known only when it reached the kitchen. 1.
  int AnulujPozycjeZamowieniaWKuchni(int index);
  // ---- end of the kitchen ----

  // The shift and station numbers put into a new header (from the general
  // settings read at construction).
  int ShiftNumberForNewOrder();
  int StationNumberForNewOrder() const;
  // Whether the lists hold the whole stored order (false after "Ignore").
  bool ContentsComplete() const { return contentsComplete_; }

  // ---- Discounts over the whole order and the customer card's group
  // discounts (prices.cpp, card_discounts.cpp) ----
  // A percentage (mode 0, thousandths of a percent) or an amount (mode 1,
  // money x 10,000) over lists 0-2: the amount given (mode 1) or 0; 1 when
  // the operator's rights refuse it.
  double DiscountAll(int32_t value, int showMessages, int mode, const WaiterRecord* op, int addToExisting,
                     int setNumber);
  // The waiter's discount on the whole order in its dialog. Amount mode
  // (kDiscountByAmount): the money input "Podaj kwotę rabatu" starts at 0.00
  // and its amount is spread over lists 0-2 within the operator's maximum
  // (DiscountAll mode 1 with messages); flags 1 adds it to the discount
  // already given. The result is DiscountAll's; other modes change nothing.
  double DiscountDialog(int mode, int flags, const WaiterRecord* op);
  // The percentage on every line, kept under the cap (null: none): bit 1
  // when discounts were removed, bit 2 when a line was cut to fill the cap.
  int ApplyDiscountWithCap(int32_t percent, const double* cap);
  // Register 213's group percentages or amounts of a card key: true when
  // the card key has a record (then applied).
  bool ApplyGroupDiscountPercents(const char* cardKey);
  bool ApplyGroupDiscountAmounts(const char* cardKey, int perLine);
  // Set by DiscountAll when the operator's maximum refused the discount.
  bool discountRefusedByMaximum = false;
  // Whether the pre-bill of the order was printed (order flag 0x20).
  bool PreBillPrinted() const { return (status & kOrderPreBill) != 0; }
  // ---- end of discounts ----

  // The tables part: its current hall is the order's hall and its
  // operator number the waiter of a new header.
  OrderTables stoliki;
  COpcjeOgolne opcje;
  // Order file.
  FILE* dataFile = nullptr;
  FILE* indexFile = nullptr;
  int32_t recordCount = 0;
  int32_t* indexTable = nullptr;
  int Ident_dok = 0;
  // Identity.
  int tableNumber = 0;
  int currentList = 0;
  int16_t orderNumber = 0;
  uint32_t status = 0;
  int16_t driverNumber = 0;
  int16_t zoneNumber = 0;
  int32_t eventId = 0;
  int16_t guestCount = 0;
  double amountLimit = 0;
  int32_t hotelReservationId = 0;
  int32_t contractorId = 0;
  char opis[21] = {};
  int16_t paymentMethod = 0;
  char userMenu[9][201] = {};
  // Delivery data.
  char takeawaySymbol[17] = {};
  char takeawayName[101] = {};
  char takeawayAddress[51] = {};
  char takeawayInfo[61] = {};
  char takeawayTaxId[14] = {};
  int32_t takeawayValue = 0;
  char takeawayTime[9] = {};
  char takeawayDay[9] = {};
  int16_t takeawayDeliveryMethod = 0;
  uint8_t hasDeliveryData = 0;
  double serviceAmount = 0;
  double paidWithPoints = 0;
  // The four lists and the saved copies.
  int counts[kOrderLists] = {};
  OrderItemRecord* lists[kOrderLists] = {};
  int savedCounts[kOrderLists] = {};
  OrderItemRecord* savedLists[kOrderLists] = {};
  int savedKeyboardOption = -2;
  int savedKeyboardColour = -2;
  void* auxiliary = reinterpret_cast<void*>(1);


  // ---- Order engine: adding items, rebuilding the list, sums, queries
  // and readiness checks (InsertItem .. CheckAddOnsBeforeKitchen) ----
  // Puts an item into the current list (null arrays/counts = the object's
  // own). Modes: -2 append as given; -1 and -3 append, numbering an item
  // without a number; 0 or more with an add-on: the position of its main
  // line; otherwise merge into an equal line or append. The index of the
  // line holding the item, -1 when the list could not grow.
  int InsertItem(short mode, const OrderItemRecord* item, OrderItemRecord** lineLists = nullptr,
                 int* lineCounts = nullptr);
  // The highest item / set number of the current list, 0 when empty.
  short MaxItemNumber();
  short MaxSetNumber();
  // Brings the current list into its canonical form with its automatic
  // lines; the value of lists 0-2 (0 when no working memory).
  double RebuildCurrentList(OrderItemRecord** lineLists = nullptr, int* lineCounts = nullptr);
  int CountNonEmptyLists();
  int CountUpToLastNonEmptyList();
  int HasReturnedItems();
  int HasOnlyCancelledItems();
  void ClearLists(int includeCancelled);
  void SaveItemSnapshot();
  // Readiness: 1 ready, 0 refused (the message shown when show is set and
  // the object shows messages).
  int CheckAddOnsBeforeApprove(int show);
  int CheckAddOnsBeforeBill(int show);
  int CheckAddOnsBeforeKitchen(int show);
  // Set when the waiter removed the service line: no service line any more.
  int serviceWaived = 0;
  // ---- end of the order engine ----

  // ---- Set pricing (sets.cpp) ----
  // The set's components in list `list` at the list prices of the main
  // line's level, the first free ones (the main line's count) at 0; the
  // values are left to the caller's rebuild.
  void PriceSetComponentsWithFree(const OrderItemRecord* main, CTowaryGastro* catalogue, int list);
  // Makes the components of the set in list `list` carry the set's own
  // list price (times the set's quantity, their own quantities kept), then
  // gives every line of the set the discount (0: the main line's); the main
  // line goes to 0. A set whose components have no value keeps its price.
  void PriceSetByComponents(const OrderItemRecord* main, int discount, CTowaryGastro* catalogue, int list);
  // The prices B at `level` of the set's components in list `list` beyond
  // the first `freeCount` (SetExtraComponentsValue).
  double SetComponentsCatalogueValue(short setNumber, int level, int freeCount, CTowaryGastro* catalogue, int list);
  // ---- end of set pricing ----

 private:
  void FreeLists();
  int OpenOnce(const char* name);
  int WriteLines(OrderItemRecord* const* lists, const int* counts, int n, const char* name);
  // Writes the header again when its totals are not those of the lines read.
  void MendHeaderTotals();
  bool contentsComplete_ = true;
};

// The header fields that follow from the stored lines of its order file.
void RecalcOrderHeaderTotals(OrderHeaderRecord* header);
// Refills the index with 1..count when an entry lies outside 1..count.
void RepairIndexList(int count, int32_t* index);

}  // namespace mesora

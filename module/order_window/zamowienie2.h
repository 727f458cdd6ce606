#pragma once
// CZamowienie2: the order window, on which a waiter takes an order. It is
// the operators list with the logged-in waiter (CKelner) and the order
// (CZamowienie) in one object, built on its caller's stack.
#include <climits>
#include <cstdint>
#include <string>

#include "hostapi/buttons.h"
#include "hostapi/card_records.h"
#include "hostapi/dialogs.h"
#include "hostapi/window_widgets.h"
#include "module/inc/host_edge.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/buttons/button_bars.h"
#include "module/orders/defined_discounts.h"
#include "module/orders/zamowienie.h"
#include "module/products/happy_hours.h"
#include "module/products/product_catalogue.h"

namespace mesora {

class ListaZamowionych;
class ProductPanel;
class CZamowienie2;
struct PrintOrder;
struct OrderHeaderRecord;

// The window's order as a print job takes it, over the saved header.
PrintOrder PrintViewOf(CZamowienie2& w, const OrderHeaderRecord* header);

// Whether a finishing function's answer means the order was finished: the
// receipt's 0, 2 (closed, the receipt given up) and 5 (closed, the
// print-out failed); the RW's and the hotel's 2.
bool OrderFinished(int code, bool rw);

// The window's run mode of the self-service screen.
inline constexpr int kWindowSelfService = 17;
// The window mode of the hotel-credit opening.
inline constexpr int kWindowHotelCredit = 14;
// The window mode of an operator's own self-service (the operator logs in,
// the window works in fast food).
inline constexpr int kWindowOperatorSelfService = 16;
// Sizes of the window's working blocks.
inline constexpr int kGroupArrays = 451;

// A callback record of the window's button lists: the window and the entry
// the host calls with it.
struct WindowCallback {
  void* window = nullptr;
  void* entry = nullptr;
};

// Checks of a whole product stock in the host's product table: 0 enough
// stock or the user chose to go on, 1 too little and refused, -1 no such
// product (reported). The stock found goes to *stock when given.
int CheckProductStock(short warehouse, int product, int wanted, int* stock, int ask);

class CZamowienie2 : public virtual OvAdjustableProxy, public CKelner, public CZamowienie {
 public:
  explicit CZamowienie2(void* context = nullptr);
  CZamowienie2(void* owner, void* context);
  ~CZamowienie2() override;
  CZamowienie2(const CZamowienie2&) = delete;
  CZamowienie2& operator=(const CZamowienie2&) = delete;

  void* Context() const { return context_; }

  // ---- Prices, discounts, defined discounts and the delivery cost
  // (price_commands.cpp, defined_discount_commands.cpp, delivery_cost.cpp) ----
  // Price level 0-9 on lists 0-2 (the customer card) or on the current list.
  void SetPriceLevelAll(int level);
  // The price-level commands ("Ceny 1" - "Ceny 5"): the whole order at that level.
  int PriceLevelCommand(int command);
  // The current list refuses after the pre-bill for an operator with that
  // restriction: 0 done, 1 refused.
  int SetPriceLevelCurrentList(int level, int useListPrices);
  // The owner's level on its add-ons or on a set's components.
  void SetAddOnsPriceLevel(const OrderItemRecord* mainLine);
  void SetComponentsPriceLevel(const OrderItemRecord* setMain);
  // The price chooser for one line: 0 when a price was set.
  int ChangeLinePrice(OrderItemRecord* line);
  // "Rabat pozycja" on line `index` of the current list: 0 when given.
  int SetLineDiscount(int index, const WaiterRecord* op);
  // "Rabat całość" (mode 0) or "Narzut całość" (mode 1): 0 when given.
  int SetListDiscountPercent(int mode);
  // The defined discounts' chooser: 0 leave, 1 cancel all, 2 + index.
  uint16_t ChooseDefinedDiscount();
  // The command "Rabaty definiowane": the chooser and its answer applied,
  // checked against the window's operator. 0 when something was applied.
  int ApplyDefinedDiscount();
  // The delivery-cost line (see delivery_cost.cpp for the results).
  int AddDeliveryCostByZone(int zone, int free);
  int EnsureFixedCostItem(int product, int warehouse, int free);
  // The window's operator (prices are taken from `catalogue` below).
  WaiterRecord windowOperator{};
  CDefinedDiscounts definedDiscounts;
  // ---- end of prices ----

  // ---- Order engine on the window: lines from products, quantity checks,
  // limits and sums (PrepareLineFromProduct .. VisibleRowCount) ----
  // Builds the line of the product in the order contents' current record:
  // 0 ready, 1 must not be added.
  int PrepareLineFromProduct(ProductEntry* entry, int quantity, int priceLevel, int checkStock);
  // 0 when the line may get the new quantity (thousandths), 1 refused.
  int CheckQuantityChange(int newQuantity, OrderItemRecord* line);
  // The typed price x 10,000 when one was typed, else the default.
  double EnteredPriceOr(double defaultPrice) const;
  double EnteredQuantityOrOne() const;
  // Limit checks: 1 refused (message shown), 0 allowed.
  int CheckEventQuantity(int index, const OrderItemRecord* line, int change, int newQuantity);
  // What the event agreement still allows of the line's product
  // (thousandths, may be negative); 0 when no agreement applies.
  int EventQuantityLeft(const OrderItemRecord* line);
  int CheckQuantityLimits();
  int CheckOrderLimit();
  // "Zamówienie do kuchni" (copy 0) and "Kopia zamówienia" (copy 1) of the
  // window: the event's answer.
  int KitchenCommand(int copy);
  // Sums (money x 10,000, quantities in thousandths); null lists = own.
  double OrderValueTotal(OrderItemRecord* const* lineLists = nullptr, const int* lineCounts = nullptr,
                         short net = 0, int clamp = 0);
  double OrderValueOfLists();
  double OrderQuantityTotal(OrderItemRecord* const* lineLists = nullptr, const int* lineCounts = nullptr);
  int ProductQuantityInOrder(int warehouse, int product);
  // Quantity in the units named (texts ended by a null).
  double OrderQuantityInUnits(OrderItemRecord* const* lineLists, const int* lineCounts, int alternativeOnly, ...);
  int CountSeparatorLines(int list, OrderItemRecord* const* lineLists = nullptr, const int* lineCounts = nullptr);
  int VisibleRowCount(OrderItemRecord* const* lineLists, const int* lineCounts, int list);

  // Window state the engine uses (filled by the screen's handlers).
  double enteredPrice = 0;     // typed price in money units (12.5 = 12.50), 0 = none
  double enteredQuantity = 0;  // typed quantity, 0 = none
  int32_t presetDiscount = 0;  // thousandths of a percent, 0 = none
  char pendingNote[41] = {};   // note for the next line
  int runMode = 0;             // kWindowSelfService on the self-service screen
  int setsFolded = 1;          // sets shown folded
  int openSet = 0;             // the set opened on the screen, 0 = none
  CTowaryGastro* catalogue = nullptr;  // the screen's product catalogue
  // Asks the waiter for the line's price (0 when a price was set); the
  // price screen installs it.
  int (*askLinePrice)(CZamowienie2* window, OrderItemRecord* line) = nullptr;
  // The quantity of an event's products agreed for the product at the
  // price (thousandths, 0 = none) into *agreed: 0 loaded, other = the
  // event's products could not be loaded. The host's event plan unless a
  // caller puts its own.
  int (*eventAgreement)(int eventId, short warehouse, short product, double price, int* agreed) = &EventAgreedQuantity;
  // ---- end of the order engine ----

  // ---- Returning the whole order (zamowienie2_zwrot.cpp) ----
  // "Zwrot całości": the return document of the order's lines, the lines
  // negated and stored under the return's identifier, a closed bill of
  // the return (form 6), the order's open bill and order file removed (it cannot be billed or returned again; the
  // object's Ident_dok becomes 0 and its lists stay negated), and the
  // print question. 0 done, 1 the return document was not issued
  // (nothing changed), 2 the return was issued but its closed bill could
  // not be recorded (said to the waiter). reason: at most 50 characters
  // are kept.
  int ReturnWholeOrder(int operatorNumber, const char* reason);
  // The window's paying commands that do not close the order (paying_commands.cpp):
  // "Wpłata"/"Wypłata" (also through the fiscal printer), "Napiwek",
  // "Utarg", "Zwrot całości" and "Drukuj bon". The event's answer; the
  // window stays.
  int PayingCommand(int command);
  // The bar's commands on the kitchen, the scale and other stations
  // (kitchen_station_commands.cpp): "Info do kuchni", "Usuń z kuchni",
  // "Bez kuchni", "Tara", "Zeruj" and "Wyślij do innego Mesora". The
  // event's answer (the window stays); kNotMine for other commands.
  int KitchenStationCommand(int command);
  // Prints a return document (identifier, second key, kind 69, operator,
  // contractor, a header with the customer's data): 0 printed. The
  // window's own is the document printing's; without one a print fails.
  int (*printReturn)(int32_t documentId, int32_t documentKey, int kind, int operatorNumber, int32_t contractor,
                     const OrderHeaderRecord* header) = nullptr;
  // ---- end of returning ----

  // The window's own copy of the general settings and its happy hours.
  COpcjeOgolne opcjeOkna;
  CHappyDialog happy;
  // Happy hours on the window (happy_hours_tick.cpp): the definitions that
  // apply to this order now (none while a customer card is on it, those
  // given for delivery on a delivery order); the tick's step, which keeps
  // the label in step, says the end and reads the catalogue again
  // (kShowData when the hour changed, else 0).
  int HappyHoursMask();
  int HappyHoursTick();
  void ReloadCatalogueForHappyHours();
  // The event's catalogue (its plan less what the order holds) for the
  // order's event; new lines then take the event's price level. 0 loaded.
  int LoadEventOffer();
  // The window's start (the label; a delivery order under an hour not
  // given for delivery reads the catalogue without its prices) and close
  // (such a catalogue read again with them).
  void StartHappyHours();
  void EndHappyHours();
  // Whether an hour that applies now is not given for home delivery.
  bool DeliveryExcludedNow();
  int happyShownMask = 0;      // the definitions the label shows
  bool catalogueForDelivery = false;  // the catalogue is read without happy hours
  int32_t savedModeFlags = 0;  // the host's mode flags before the window

  // --- Weights, order helpers and splitting (weights.cpp, list_rows.cpp,
  // host_document.cpp, order_split.cpp):
  // WeightFromBarcode, ConfirmWeightByBarcode, MoveLineToPosition,
  // RowToLineIndex*, RowToLine, PassOrderToHost, the item-moving screen.
  // "Waga przez kod": 0 when the line's quantity was set from a weight
  // barcode, 1 otherwise.
  int WeightFromBarcode(OrderItemRecord* line);
  // One weight barcode read confirms the first line of its code waiting
  // for its weight: 1 when that was the last such line, 0 when others
  // wait (or the code fitted none), -1 when nothing waits or the reading
  // was cancelled.
  int ConfirmWeightByBarcode();
  // The line-ordering mode: 1 when it ends, 0 when it goes on.
  int MoveLineToPosition(int row);
  int RowToLineIndex(int row, OrderItemRecord* const* arrays, const int* lineCounts, int list) const;
  int RowToLineIndexOwn(int row) const { return RowToLineIndex(row, lists, counts, currentList); }
  int RowToLineIndexSecond(int row) const { return RowToLineIndex(row, savedLists, savedCounts, currentList); }
  OrderItemRecord* RowToLine(OrderItemRecord* const* arrays, const int* lineCounts, int row, int list) const;
  // The line of a line index RowToLineIndex gave (null outside the list).
  static OrderItemRecord* LineAtIndex(OrderItemRecord* const* arrays, const int* lineCounts, int index, int list);
  // Hands the order to the host as a temporary sales document.
  void PassOrderToHost(int lineOrMode, int operatorNumber, const int* lineCounts, int list, int32_t extra);
  // The split dialog's event procedure (move_items.cpp), its two lists and
  // the list control that had the focus last.
  int HandleEvent2(short controlId, short eventCode);
  ListaZamowionych* moveLists[2] = {};
  int moveFocus = 0;
  // (Sets shown folded and the set shown unfolded: setsFolded and openSet above.)
  // The next position of the line-ordering mode.
  int orderingPosition = 0;
  // Whether the window runs as one window.
  bool singleWindow = false;
  // --- end of weights, order helpers and splitting

  // ---- Sets (set_adding.cpp) ----
  // Adds the set of the current line record (descriptor 1270, the set's
  // main line filled from the set product) to the current list: all of it
  // or nothing. The record is the same afterwards. The index of the last
  // line inserted, 0 when nothing was inserted, negative when the set was
  // refused (the list then is as before).
  int AddSetToOrder(const ProductSetRecord* set, int type, int quantity, int priceIndex, int addOnItemNumber,
                    int setNumber, int componentsOnly);
  // The value of the set's components in the current list (not cancelled,
  // no main line).
  double CurrentSetValue(short setNumber);
  // The set price of a set that grows with its components, at the main
  // line's price level (SetPriceFromExtras).
  void RepriceCurrentSet(const OrderItemRecord* main);
  // ---- end of sets ----

  // ---- Choosers of the window (choosers.cpp) ----
  // The course chooser over list `list`: the course chosen (0 the whole
  // order), 0 when the list has no course separators or nothing was chosen.
  int ChooseCourse(int list);
  // The same chooser for a send: -1 cancelled, 0 the whole order, else the
  // course of list `list`.
  int ChooseCourseToSend(int list);
  // The package chooser of the product's barcodes: -2 no barcodes, -1
  // cancelled, 0 the plain product, 1 a package chosen (the catalogue's
  // chosen barcode, taken by the next line built from the product).
  int ChoosePackage(ProductEntry* entry, int priceLevel);
  // Rows of the window's choice lists (row -1: the count; else a text).
  intptr_t HandleEvent27(short row, short eventCode);  // packages of a product
  intptr_t HandleEvent28(short row, short eventCode);  // courses of a list
  intptr_t HandleEvent31(short row, short eventCode);  // defined discounts
  // The list the course chooser works on and the product whose packages
  // are offered (with the collected codes in the catalogue's barcodes).
  int courseChoiceList = 0;
  const ProductEntry* packageProduct = nullptr;
  // ---- end of the choosers

  // ---- The order window's captions, keys and table prompt
  // (window_captions.cpp, function_keys.cpp) ----
  // The command of a function key (F1-F11, "@") from the general settings:
  // its control id, 0 when the key is off; any other key unchanged.
  int CommandForKey(int key);
  // The window title: table and order number, alternating with the
  // description every two ticks.
  void UpdateTitle();
  std::string TitleText() const;
  // The change (or shortfall) of the payments typed, stored in the header
  // and shown on the change label; answers the change (money x 10,000).
  double ShowChangeText();
  // The caption of the delivery command.
  void SetDeliveryButton(int addressEntered);
  // The host's bill panel in mode 6 or 8: 1 switched to 8, 2 switched to
  // 6, 0 unchanged.
  int SetBillPanelMode(int mode);
  // The table-number pad: the number confirmed (then hall and table of the
  // order and the header), -1 cancelled or refused (nothing changed).
  int AskTableNumber(int keepFastFood = 0);
  // Ticks of the window's timer (the title alternates with them) and the
  // window's panel flag.
  int windowTicks = 0;
  int panelShown = 0;
  // ---- end of the order window's captions

  // ---- The order window at work (order_window.cpp, order_window_events.cpp) ----
  // Runs template 31824 for the window's operator: the dialog's closing
  // command.
  int RunOrderWindow(int windowMode);
  // The operator the window works for (the login device's identifier in
  // device login modes, else the window's operator position) into *out.
  void ResolveWindowOperator(WaiterRecord* out, int announce);
  // Enables the order commands the operator's rights word 7 allows.
  void ApplyOperatorRights(int operatorNumber);
  // Whether the window's operator may run the command (rights word 7):
  // asked for every path a command comes by (button, key, macro, chain).
  bool CommandAllowed(int command) const;
  // The window's event procedure (every event of template 31824): the
  // event families, the login gate, then the command families
  // (order_window_events.cpp lists both).
  int HandleEvent(short controlId, short eventCode);
  // The event procedure itself, below the card's following of the order.
  int WindowHandleEvent(short controlId, short eventCode);
  // What a family answers for an event or command that is not its own.
  static constexpr int kNotMine = INT32_MIN;
  // Event families (every event before the commands).
  int WindowEvent(short controlId, short eventCode);
  // Command families (a command id, or a typed character).
  int WindowCommand(int command);
  int CardCommand(int command);
  // 0x4168 and Ctrl+C: an event (banquet) chosen and served by the order
  // (event_order.cpp).
  int EventCommand(int command);
  // 0x4195 and 0x4196: the order's pager handed out or called
  // (order_pager.cpp).
  int PagerCommand(int command);
  int TypedCommand(int command);
  // Empties the window for a new order (lists, header, identity with its
  // Ident_dok, card state, typed input) and takes the next order number.
  void NewOrderReset();
  void StartNewOrder() { NewOrderReset(); }
  // The window's state.
  short operatorIndex = 0;     // the logged-in operator's position, 0 none
  // The running window's data record, which starts with the operator
  // field's value, and the operator the field shows (-1 not known).
  int16_t* operatorField = nullptr;
  int fieldOperator = -1;
  int lastOperatorIndex = 0;
  int windowMode = 0;
  int offerNew = 0;
  int fastFood = 0;
  int addOnMode = 0;
  int currentGroup = 0;
  int searchMode = 0;          // 0 none, 1 by name, 2 by code
  char searchText[121] = {};
  int keyboardBeforeSearch = 0;
  // The view's on-screen keyboard is up, and the keyboard as it stood
  // before the view showed it (given back when the view goes off).
  bool viewKeyboardShown = false;
  bool keyboardShownBefore = false;
  HostScreenKeyboardSwitches keyboardBefore{};
  char typedEntry[31] = {};    // the text on the symbol button
  char orderLabel[11] = {};
  int amountShown = 0;
  int salesSimulation = 0;
  int lineSaveResult = 0;      // the closing's line save: 0 or its failure
  int cardPriceLevel = -1;
  int forcedPriceLevel = -1;   // chosen by a price-level command: new lines take it
  int eventPriceLevel = -1;    // the event's: its catalogue holds its prices at level 1
  int32_t cardDiscount = 0;
  CardRecord cardBlock{};      // the card in use (empty holder: none)
  int idleTicks = 0;
  // Parts of the event procedure.
  int AcceptEntry();
  int NoteForLastLine();
  // The window's own controls (window_controls.cpp): the order label
  // (0x4123), the typed number as the pending price (0xA500), the search
  // text emptied (0xB700); kNotMine for any other id.
  int WindowControlCommand(int command);
  int OrderLabelCommand();
  int TypedPriceCommand();
  // A long press (event 8): on a quantity cell the quantity handed to the
  // customer, on a name cell the add-ons, elsewhere the look settings.
  int HoldEvent(short controlId);
  // The number pad "Ilość wydana klientowi" for the line of the current
  // list (at most its quantity, preset with what was handed over).
  void AskHandedOutQuantity(int index);
  // The look settings of the window, page after page, then stored.
  int EditLookSettings();
  // The colour of a command's own control and of the bar buttons showing
  // it on the set on show, both redrawn.
  void ColourCommand(int command, uint32_t colour);
  // The bar buttons of the set on show coloured as their commands are
  // armed (after the set changed).
  void ColourBarAsArmed();
  // The price level a new line of the product takes (and its button
  // shows): the waiter's lowest allowed level (0 in self-service mode),
  // the card's, the price-level command's, then happy hours outside
  // events. -1 when the waiter has no allowed level.
  int NewLinePriceLevel(ProductEntry* product);
  // Logs the operator at that position in (-1: asks the PIN): the
  // procedure's answer.
  int LogIn(int index);
  // The operator field changed: the operator of the position typed logs in
  // (in the list's login mode; the other modes ask as the log-in command).
  int FieldLogIn();
  // The operator field shows the operator logged in (order_window.cpp).
  void ShowOperatorField();
  // The log-in command: by the settings' login mode the list, the PIN, a
  // log-out for the reader, or "Użyj identyfikatora!".
  int LoginCommand();
  // The on-screen keyboard's view (0 off, 1 on, 2 switched on by the
  // keyboard button), kept from one window to the next.
  static int& KeyboardView();
  // The product buttons' layout follows the keyboard view: the normal one
  // while the view is on (the symbol button and the keyboard's place in
  // the lower right), the wide one while it is off (order_window_layout.cpp).
  void FollowKeyboardView();
  // The host's on-screen keyboard under the keyboard's place with the
  // layout given, shown in the mode given (1 the view's, 2 text).
  static void PlaceScreenKeyboard(int layout, int show);
  // In the wide layout the symbol button shows only while it has
  // something to show (an entry, a search, an amount).
  void ShowSymbolButtonForLayout();
  // A set's components chosen page after page (pages split at the slots
  // flagged as page breaks; maximum 0 = no limit): the set's slots become
  // the ticked components; 1 taken, 0 cancelled (the set unchanged).
  int ChooseSetComponents(int maximum, int setNumber, ProductSetRecord* set, int sortMode);
  // Mode 1 reads the stored keyboard view (default 2, a value other than
  // 0 or 1 reads as 2) into KeyboardView() when it differs, the value of
  // before then counting as the one last saved; any other mode stores
  // KeyboardView() when it differs from the value last saved
  // (keyboard_view.cpp).
  static void SaveKeyboardView(int mode);
  // The value last saved (2 at load).
  static int& SavedKeyboardView();
  // Item commands armed for the line the waiter taps next
  // (order_window_modes.cpp): one at a time, but the weight commands
  // (16801, 16812, 16813) and the two timers (16736, 16738) together.
  bool IsArmed(int command) const;
  // Arms the command (the others are disarmed) or disarms it when armed:
  // 1 when armed now. Commands that never arm: 0, nothing changes.
  int ToggleArmed(int command);
  // Every armed command but the pressed one (and its family) disarmed;
  // 0 disarms all.
  void DisarmOtherModes(int pressed);
  uint32_t armedMask = 0;
  // The internet orders last said to be waiting.
  int webOrdersSaid = 0;
  // The window's operator logged out (the operator field and caption
  // cleared, the rights of nobody).
  void LogOutOperator();
  // The function-button bar and the product panel (button_bars.cpp,
  // product_panel.cpp); the panel lives for one run of the window.
  ButtonBar buttonBar;
  ProductPanel* productPanel = nullptr;
  void ShowWaiterBar();
  // ---- end of the order window at work

  // ---- Customers' cards (order_window_cards.cpp) ----
  // The card of the order applied: 1 applied or removed, 0 nothing applied
  // or refused, 2 the card lacks points. command: the window's command
  // that asked, 0 when the window applies the card again by itself
  // (reapply 1, after the order changed).
  int ApplyCustomerCard(int reapply, int command);
  // The card in use applied again to the changed order (nothing without one).
  void ReapplyCustomerCard();
  // A fingerprint of the lines of lists 0-2 (products, quantities, prices,
  // states): a command that changed it changed the order.
  uint64_t LinesFingerprint() const;
  int cardApplications = 0;  // ApplyCustomerCard calls so far
  // The card stored with an order (its number) back on the window when
  // the order is opened: the card's discount and price level, the lines
  // as stored.
  void RestoreCardOfOrder(const char* number);
  bool CardInUse() const;
  // The card entry (template 31929): 1 with the text typed or read, 0
  // cancelled.
  int AskCardNumber(char* text, int size);
  // The card entry's event procedure: a reader's code only when the card
  // settings ask for it (kCardReaderOnly).
  int HandleEvent3(short controlId, short eventCode);
  // Price levels of the window's operator (bit n of his allowed prices:
  // level n): 1 allowed.
  int IsPriceLevelAllowed(int level) const;
  // The settings' default level when allowed, else the first allowed of
  // levels 0-2, else -1.
  int DefaultAllowedPriceLevel() const;
  // The card's discount and price level taken off the order.
  void RemoveCardEffect();
  static constexpr int kCardReaderOnly = 0x08;
  int cardSettings = 0;        // the window's card settings (kCardReaderOnly)
  int cardFurtherValue = -1;
  bool customerCaptionDirty = false;
  // ---- end of customers' cards

  // ---- Choice lists of the window's waiters and the table check
  // (order_window_lists.cpp) ----
  // Rows of the login panel's waiters: row -1 the count, row 0 the
  // request to log in, row n waiter n ("%4d %s").
  intptr_t HandleEvent22(short row, short eventCode);
  // The same with "Wyloguj się!" in row 0.
  intptr_t HandleEvent30(short row, short eventCode);
  // The table-number pad's check: 1 the number is taken (the window's hall
  // and table set; with anyTable the hall is 0), 0 refused with the text
  // for the pad in message (UTF-8 behind its byte-order mark).
  int CheckTableNumber(int* table, char* message, int messageSize, int anyTable);
  // ---- end of choice lists

  // ---- The installation's programs (user_programs.cpp) ----
  // The program of a moment (UserProgramSlot) run on the order with the
  // list's selected line: its "RETURN=" answer (a command of the window
  // when positive), 0 without a program, negative when it failed (said to
  // the waiter).
  int RunUserProgramHook(int slot);
  // Rows of the programs' menu: row -1 the count (the menu's lines plus
  // one), row 0 "Anuluj", row n the caption of menu line n.
  intptr_t HandleEvent29(short row);
  // ---- end of programs

  // ---- Captions of the window (window_captions.cpp) ----
  // The card holder's texts (and the delivery method) on the background
  // caption, when marked for refreshing.
  void ShowCustomerCaption();
  std::string CustomerCaptionText() const;
  // The discount (thousandths of a percent), payment and delivery method
  // and the card on the background caption.
  void ShowDiscountCaption(int discount);
  std::string DiscountCaptionText(int discount) const;
  // "Impreza" for an event's order, else nothing.
  void ShowEventCaption();
  // A big message on the background caption (module code page, or UTF-8
  // / UTF-16 behind a byte-order mark).
  void ShowBigCaption(const char* text);
  // The kiosk's welcome text, shown as the big message.
  void ShowKioskStartText(const char* text) { ShowBigCaption(text); }
  // The caption's text object on the order's area (at the start).
  void AttachOrderCaption();
  // The entry caption (the symbol button): the text and, with show, the
  // typed quantity and price as its hint.
  void SetEntryCaption(const char* text, int show);
  std::string EntryHint() const;
  // Appends to the entry (30 characters at most): 1 when something was
  // appended. A key: -0x5B00 appends "zł", any other its character.
  int AppendEntryText(const char* text);
  int AppendEntryKey(int key);
  // The NIP command's caption from the order's tax number: 1 when changed.
  int UpdateNipButton();
  bool entryReplace = false;   // the next key replaces the entry
  std::string entryHint;
  char nipCaption[31] = {};
  // The kitchen note of a line (its Uwagi: 41 bytes) written on the phrase
  // screen: 0 changed, 1 the screen was left (the note as it was).
  int EditItemNote(char* note);
  // The switch of what a tap on a line's name does: its note or its
  // add-ons (addOnMode).
  int SwitchNameTap();
  // The switch's picture as the tap stands: the add-ons' or the note's.
  void ShowNameTapPicture();
  // A scanner's code read from the keyboard input after its first key
  // into buffer (size bytes): the end key (Enter, "=", 0x1016, -0x5A00)
  // when the code is whole, 0 when it stopped (a pause of 250 ms or more,
  // no room, a text the window cannot read; the buffer keeps what was
  // read), -1 when another key came (given back to the window).
  int ReadScannerInput(char* buffer, int firstKey, int size);
  // A key of the typed entry (outside a search) with the keys a scanner
  // sends right behind it; its end key accepts the entry.
  int ScannedEntry(int first);
  // ---- end of captions

  // ---- The ordered-items list (ordered_items_rows.cpp) ----
  // The rows of the window's list (25) and of the split dialog's second
  // list (26): row -1 the count, -2 the summary line, else the row's text
  // (null once after a change of the lines: its refresh mark).
  intptr_t HandleEvent25(short row, short eventCode);
  intptr_t HandleEvent26(short row, short eventCode);
  intptr_t OrderedItemRowText(OrderItemRecord* const* lineLists, const int* lineCounts, int row, int eventCode,
                              int second);
  // The summary line (UTF-8 after its byte-order mark).
  std::string OrderSummaryText(OrderItemRecord* const* lineLists, const int* lineCounts);
  // The summary line's words (UTF-8, no byte-order mark): the
  // self-service screen gives them in the customer's language.
  struct SummaryWords {
    std::string amountDue = "Do zapłaty";
    std::string discount = "Rabat";
    std::string massUnit = "kg";
    std::string volumeUnit = "litr";
  };
  SummaryWords summaryWords;
  // The value of a set's component lines in the current list of the lists
  // (null: the window's own).
  double SetComponentsTotal(short setNumber, OrderItemRecord* const* lineLists = nullptr,
                            const int* lineCounts = nullptr);
  // The window's list over its dialog: built at the start (then the one of
  // the split dialog too when `second`), offered every event first; the
  // answer is final when *handled is set.
  int OfferToItemsList(WDialogBase* dialog, short controlId, short eventCode, int* handled, int second = 0);
  ListaZamowionych* ItemsList(int which) const { return which == 0 || which == 1 ? itemLists_[which] : nullptr; }
  // The window acts on the row just tapped in its list (the list's current
  // row, the column of the cell): the event's answer.
  int ItemRowTapped();
  // The self-service delete cell of the line: it goes from the order
  // (a set's main line with its components).
  int DeleteCellTapped(int index);
  // Shows the list's current page again with its summary line.
  void RefreshOrderedItemsList(int which = 0);
  // Refresh marks of the two lists: set by operations that change lines.
  int itemsListChanged[2] = {};
  // The list's controls on 31824 and its slots: rows of the first and
  // second list, and the slot a tapped row is handed to (key 13, event 1).
  static constexpr int kItemsListControl = 0x4001;
  static constexpr int kItemsFirstCell = 0x4501;
  static constexpr int kItemsListRows = 12;
  static constexpr int kItemsFooter = 0x5802;
  static constexpr int kItemsRowSlot = 25;
  static constexpr int kItemsRowSlot2 = 26;
  static constexpr int kItemsTapSlot = 100;
  // ---- end of the ordered-items list

  // ---- Adding products and changing lines (order_item_changes.cpp) ----
  // The product of a typed or scanned code in the current group, with the
  // quantity given (thousandths) or 1: the event's answer.
  int AddProductByCode(const char* code, int32_t quantity, int quantityGiven);
  // A product put on the order, by its button or its code
  // (add_products.cpp): the quantity given (thousandths; a weight
  // barcode's when weighed) or the pending factor, the price level, the
  // rights, the product's prompt, the stock once for the quantity, a set
  // with its components. The event's answer.
  int AddChosenProduct(ProductEntry* entry, int32_t quantity, int quantityGiven, int weighed);
  // A product button's press: the group rights, the search ended, the
  // product's packages offered, then AddChosenProduct.
  int AddProductFromPanel(ProductEntry* entry);
  // The product sold together with `entry` (its tandem, by the host
  // record's number and warehouse) added with the same quantity and price
  // level right after line `after` of the current list; a tandem missing
  // from the catalogue or refused is said. The tandem's index, -1 none.
  int AddTandemProduct(const ProductEntry& entry, int32_t quantity, int level, int after);
  // The order's change in the module log (kind -4 a change, -6 the order
  // deleted): a line naming the order, the waiter and the kind, then the
  // lines of the current list (line `changed` with its quantity before,
  // thousandths, when its quantity changed).
  void LogOrderChange(int kind, int changed = -1, int32_t oldQuantity = 0);

  // ---- Item commands (item_commands.cpp) ----
  // The commands that arm for the next line or product, the add-ons and
  // set components of the selected line, the course timer, all takeaway,
  // hand over all, the scales for the last line, the last line's note:
  // the event's answer, kNotMine for other commands.
  int ItemCommand(int command);
  // A tap on line `index` with a command armed: the command applied (and
  // disarmed but for the ordering); kNotMine when none is armed.
  int ApplyArmedToLine(int index);
  // The name cell: the line's note, or its add-ons / set components.
  int NameCellTapped(int index);
  // 0x419A and 0x415E on line `index` (-1: the last line).
  int OpenAddOns(int index);
  int OpenSetComponents(int index);
  // Backspace: the last line of the current list cancelled (its rights,
  // the kitchen's cancellation, list 3).
  int CancelLastLine();
  int CourseTimer();
  int ScaleForLastLine(int scale);
  // The scale's weight for the line's product (scale -1 the default, 0
  // the first, 1 the second), a whole number for a product sold whole
  // when the waiter agrees: 1 read, 0 nothing.
  int ReadScale(int scale, const OrderItemRecord& line, int32_t* quantity);
  void SetWeighedQuantity(OrderItemRecord* line, int32_t quantity);
  // Line `index` of the current list, of a time-charged product, starts
  // its charge now ("Nalicz czas" ends it).
  void StartTimeCounting(int index);
  static constexpr uint16_t kLineTimeChargeRunning = 0x0008;  // Status2
  // The armed timer, takeaway and separator on a line being added.
  void ShapeNewLine(OrderItemRecord* line);
  // The product information or a scale armed when a product is chosen:
  // true when the choice ends there; a scale's weight goes to *quantity.
  bool ArmedForProduct(ProductEntry* entry, int32_t* quantity, int* given);
  // A separator line inserted at the position of the current list: its
  // index, -1 when it could not be inserted.
  int InsertSeparatorAt(int position);
  void DeleteLine(int index);
  // The selected line of the current list, -1 none.
  int SelectedLineIndex() const;
  // "Seryjnie waga przez kod" (0x4151): on, each tick of the window reads
  // a weight barcode for the lines waiting for their weight; the series
  // ends when all are confirmed, none waits or a reading is cancelled.
  void SetSerialWeighing(int on);
  // The tick's part: 1 when it changed the order (show it again).
  int SerialWeighingTick();
  int serialWeighing = 0;
  int timerMinutes = 0;        // the minutes of the last timer asked
  int chosenScale = -1;        // the scale of the armed scale command
  char courseReadyTime[9] = {};  // the course timer's time ("HH:MM:SS")
  // ---- end of item commands
  // The quantity cell of line `index` of the current list: the pad, the
  // rights and the cancellation in the kitchen (with its reason).
  int ChangeLineQuantity(int index);
  // The line's new quantity after the checks of the pad: the rights to
  // lower and to cancel below the kitchen quantity, the kitchen's
  // cancellation ticket (a failed one asks; "no" restores both
  // quantities), list 3, the guests' service line.
  int SetLineQuantity(int index, int32_t wanted);
  // The weight of a line waiting for confirmation typed by hand.
  int ConfirmLineWeight(int index);
  // The value cell: the line's price (then the set repriced).
  int ChangeLineValue(int index);
  // Repricing a set after a change, by its type; whether its type has a
  // repricing rule at all.
  void RepriceSet(OrderItemRecord* main);
  bool SetRepricedByType(const OrderItemRecord& main) const;
  // The most components the set of that number takes (its main line's
  // product; 0 no limit) and how many of them are chosen now.
  int SetMaximumComponents(short setNumber) const;
  int ChosenSetComponents(short setNumber) const;
  // Whether a cancellation below the kitchen quantity is asked first
  // (setting "ZamPytajPrzedAnulowaniem" of section Gastro, off unless 1).
  bool AskBeforeCancelling() const;
  // Whether the line's group is one charged by time.
  bool TimeChargedLine(const OrderItemRecord& line) const;
  // "Usuń zamówienie": every line the waiter may cancel goes to 0 (its
  // reason on it), the printed ones recorded in list 3; the others keep
  // their quantity and note.
  int CancelWholeOrder();
  // "Dostawa do domu": the delivery form over the order's header; what it
  // confirmed comes back into the window (order_window_delivery.cpp).
  int EditDeliveryData();
  // The quantity factors 0x414B (a half), 0x417A (a quarter), 0x414C (a
  // return: the factor negated, -1 when none).
  void SetQuantityFactor(int command);
  // A new quantity (thousandths) checked: bounded to ±1,000.000, a
  // negative one needs the return right, once-only products, whole units
  // (then rounded up with the notice). 1 refused (said), 0 go on.
  int CheckNewQuantity(int32_t* quantity, const OrderItemRecord& line, uint16_t productFlags, int adding);
  // The waiter's "Zakazy" (rights word 4).
  uint16_t Prohibitions() const;
  // After a line's quantity was changed at the list: the program after a
  // quantity change, the kitchen at once when the settings say so, then
  // the program's answer run as a command. The event's answer.
  int AfterQuantityChanged();
  // ---- end of adding and changing

  // ---- Finishing the order (order_finishing.cpp) ----
  // The bill, the closes in one form (typed or whole amount), without
  // fiscalisation, RW, hotel, with the header's payment (0x0017) and the
  // quick closes 0xA700/0xA900: the event's answer (4115 when the window
  // closes with the order finished).
  int FinishingCommand(int command);
  // The bill (0x419C) and the next order without finishing this one (0x4152).
  int BillCommand(int command);
  int QuickClose(int command);
  // Saves the lines and puts the window's values into the header (a new
  // order gets its identifier and header): the header, null when the
  // lines could not be saved (said).
  OrderHeaderRecord* SaveForFinishing();
  // The order is finished: the window closes (4115), in fast-food mode a
  // new order starts in it (4098; workChecks: after a close, with the
  // waiter's Z report and cash declaration checked).
  int OrderDone(bool workChecks);
  // What the window does with a finishing function's answer.
  int AfterFinishing(int code, bool rw);
  // The typed entry as an amount (money x 10,000), -1 when none is typed.
  double TypedAmount() const;
  // The pre-bill (0x419E) and the takeaway slip (0x4158): printed from the
  // saved order without closing it; a printed pre-bill marks the order
  // (0x20). The event's answer.
  int PreBillCommand(int command);
  // A discount-card command of the window; 1 is the card's check before
  // a close: the card in use applied again silently, 2 when the close
  // must stop (the card lacks points), else 0.
  int LoyaltyCardCommand(int command);
  // Whether the card in use forbids closing with the form of the command
  // (a limited card takes the voucher only): 1 refused (said), 0 go on.
  int CardForbidsClose(int command);
  // The delivery order's preset payment form against the close (0x0017:
  // the form derived from the payments when none is preset): 1 refused or
  // not confirmed, 0 go on. The header holds the payments.
  int CheckDeliveryPaymentForm(int command, OrderHeaderRecord* header);
  // Steps before a close or bill: the fast-food table question (askTable)
  // and the send to the kitchen the settings ask for (exitSend: the send on
  // leaving the order, billSend: the send when paying by the bill). 1 stop,
  // 0 go on.
  int PrepareForClosing(bool askTable, bool exitSend, bool billSend);
  // The promotions of the installation's program before a close: 1 when
  // the close stops (the value changed, said), 0 go on.
  int ApplyPromotionsBeforeClosing();
  // A finished order in fast-food mode: a new order in the same window,
  // the waiter's Z report and cash declaration checked. The event's answer.
  int NextFastFoodOrder();
  // A default group (0 none) becomes the current group and is shown.
  void ShowDefaultGroup(int group);
  // 0x41A7 (cash), 0x41A8 (card), 0x41A9 (voucher): the order's preset
  // payment form.
  int PresetPaymentForm(int command);
  // Whether the card in use is a limited card (closes by voucher only).
  bool LimitedCard() const;
  // Whether the bill prints a receipt: not for an order on a hotel
  // reservation nor one settled by a limited card.
  bool BillPrintsReceipt() const;
  // The forms the card in use forbids (0x1 cash, 0x2 card, 0x4 voucher,
  // 0x8 transfer).
  uint8_t CardForbiddenForms() const;
  // After the bill: the values the payment dialog may have changed in the
  // order's header (guests, service, hotel reservation and its limit, the
  // customer and the NIP, the delivery method) taken back into the window.
  void TakeBackBillValues();
  // 0x4191: the order charged to a hotel stay (chosen when the order has
  // none), once, after the waiter's yes; the hotel slip printed and the
  // transfer set to the value. 0 charged, 1 not (said where the hotel
  // program says so).
  int HotelClose(OrderHeaderRecord* h, double value);
  int nonFiscalRequest = 0;   // 0x418B: the next close is not fiscalised
  int lastFinishingCode = 0;  // the last bill function's answer
  int finishedOrder = 0;      // the window closes over its finished order
  // ---- end of finishing

  // ---- Opening in hotel-credit mode, the window's test mode, its idle
  // mark, clipboard and clock, tickets of products (window_services.cpp) ----
  // Hotel-credit mode of the opening (window mode 14): the order's hotel
  // status set or removed on the current header and, for an order chosen
  // (bill, its Ident_dok), on its open bill. kHotelCreditGoOn when a new
  // order goes on to the window (the status then in *local for its
  // header), else the opening's result.
  static constexpr int kHotelCreditGoOn = -100;
  int MarkHotelCredit(int bill, OrderHeaderRecord* local);
  // The sales simulation's step on a tick (ticks: the simulation's tick
  // counter, nothing on 0): the command to run in *command (0 none);
  // *handled set when the step did its work itself.
  void TestStep(int* command, int* handled, int ticks);
  // Ctrl+A / Ctrl+B: the sales simulation switched on (a manager only,
  // with its key delay) or off: the event's answer.
  int SimulationCommand(int key);
  int simulationTicks = 0;
  // The automatic-close value the window's dialogs and boxes get: in
  // self-service mode with an abandoned-order time of n seconds n x 1000
  // + 9, else 0 (they wait).
  int DialogAutoCloseTime() const;
  int abandonSeconds = 0;
  // The idle moment (host time): check 0 stores now; otherwise only when
  // none is stored and a program started from the window has ended.
  void MarkIdleStart(int check);
  int64_t idleMoment = 0;
  int startedProgram = 0;      // the handle of a program started without waiting
  // The tickets of a product just added (ticket flags 0xC000 of its line):
  // the copies asked (preset: one a whole unit with 0x8000, else 1) and
  // the product's ticket form issued with the order's number and texts.
  void IssueItemTickets(int copies, int product, short warehouse);
  // Commands of this part: the kitchen preview, the clock, Ctrl+V and the
  // simulation keys; kNotMine for others.
  int WindowServicesCommand(int command);
  // The host's drawing-object watchdog, shown from the clock.
  GdiWatchDog watchDog;
  // ---- end of hotel credit, test mode and helpers

 private:
  void* context_ = nullptr;
  // Working fields and blocks of the handlers.
  char workText_[61] = {};
  int32_t workValues_[3] = {};
  uint8_t workBlock_[3729] = {};
  ProductEntry* groupArrays_[kGroupArrays] = {};
  uint8_t userProgramData_[1285] = {};
  WaiterRecord operatorBuffer_{};
  uint8_t workBlock2_[7420] = {};
  uint8_t workBlock3_[97] = {};
  int counters_[4] = {};
  // Button lists: 4, 3,000, three zeros and the two cell creators.
  int buttonState_[5] = {4, 3000, 0, 0, 0};
  WindowCallback productCell_;
  WindowCallback groupCell_;
  LookConfigRow lookRows_[3];
  CKonfigWygladu look_;
  int pairA_[2] = {1, -1};
  int pairB_[2] = {1, -1};
  int trailing_[3] = {-1, -1, 0};
  uint8_t workBlock4_[1683] = {};
  ListaZamowionych* itemLists_[2] = {};
  void* auxiliary_ = nullptr;
  std::string rowText_;  // the text of the last row given to a choice list
  intptr_t WaiterRow(short row, const char* first);
  char* cardEntryData_ = nullptr;  // the card entry's data record while it runs
  int cardEntryTimers_ = 0;
  std::string itemRowText_[2];  // the last row texts of the two item lists
};

// A dialog whose events go to one of the window's event procedures.
template <int (CZamowienie2::*Procedure)(short, short)>
class WindowEventDialog : public WDialogBase {
 public:
  explicit WindowEventDialog(CZamowienie2& w) : w_(w) {}
  int HandleEvent(short controlId, short eventCode) override {
    return GuardedDialogEvent(controlId, eventCode, [&] { return (w_.*Procedure)(controlId, eventCode); });
  }

 private:
  CZamowienie2& w_;
};

}  // namespace mesora

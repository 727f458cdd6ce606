// The delivery form 31875: phone, address and customer of a delivery order,
// the regular customers and the phone books behind the phone field, the
// driver, zone, payment form, time and way of delivery.
#include "module/delivery/delivery_form.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/screen/custom_background.h"
#include "module/operators/kelner.h"
#include "module/screen/dialog_screen.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/callerid/call_log.h"
#include "module/callerid/config_dialog.h"
#include "module/callerid/phone_books.h"
#include "module/delivery/regular_customers.h"
#include "module/delivery/streets.h"
#include "module/inc/host_edge.h"
#include "module/inc/order_records.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Carries an order's delivery details into a dialog and back. EditOrderDelivery fills the form
// from the order header, runs the dialog and, unless cancelled, copies the result to the header
// and the host's current contractor record. While the dialog runs, events reach Event, which notes
// the focused field, runs button commands or treats the event as Enter in the last field. Handlers
// first pull the controls into `form`, change it and push it back with Redraw. The snapshot
// `saved` tells whether the phone changed since the last lookup. The current contractor record is
// shared with the host, so each load replaces its contents.
constexpr int kFormTemplate = 31875;
constexpr short kPhone = 16643, kStreet = 16645, kTown = 16647, kName = 16649, kNotes = 16655, kNip = 16667;
constexpr short kDriverLabel = 16652, kDriver = 16653, kZoneLabel = 16672, kZones = 16673;
constexpr short kPaymentLabel = 16674, kPayments = 16675, kTime = 16677, kMode = 16679;
// Event recognises the buttons by the range kSaveCustomer to kCustomerList, so these six ids must
// stay consecutive.
constexpr short kSaveCustomer = 16660, kLastCall = 16661, kCallList = 16662, kBookSearch = 16663;
constexpr short kHistory = 16664, kCustomerList = 16665;
constexpr short kClear = 0x3D00, kStreetList = 0x3F00;
constexpr short kBackground = 26034;
constexpr uint32_t kBackgroundColour = 0xE0FFFF;
constexpr int kQuestion = 0x2009, kYes = 0x5009;
constexpr int kCallPicked = 20481;
constexpr uint16_t kNoPaymentPreset = 0x02;  // general delivery option: no payment form preselected
// Set and cleared together with kOrderTakeaway everywhere below.
constexpr uint32_t kTakeawayUnsettled = 0x0200;
constexpr int kEatsOnSite = 3;

// Row -> payment code of the list.
constexpr int kRowCodes[] = {0, 1, 12, 13, 3, 2, 5, 6, 7};

// Fallback names for the codes known here; codes 5, 6 and 7 have none and give an empty text.
const char* BuiltInPaymentName(int code) {
  switch (code) {
    case 1: return "Gotówka"_mz;
    case 2: return "Przelew"_mz;
    case 3: return "Czek"_mz;
    case 12: return "Karta"_mz;
    case 13: return "Bon"_mz;
    default: return "";
  }
}


bool HostHasForm(int code) { return HostPaymentFormName(code) != nullptr; }

// The focus keys of the labels.
struct FocusKey {
  short key, control;
};
// Keys that move the focus straight to a field. 0x8500 does not fit a signed short, so it is cast;
// Event compares it with an id that is also a short. 0x3D00 and 0x3F00 are absent because they are
// commands, kClear and kStreetList.
constexpr FocusKey kFocusKeys[] = {{0x3C00, kPhone},  {0x3E00, kStreet}, {0x4000, kTown},
                                   {0x4100, kName},   {0x4200, kNotes},  {0x4300, kDriver},
                                   {0x4400, kZones},  {static_cast<short>(0x8500), kPayments}, {0x3B00, kMode}};
constexpr short kFields[] = {kPhone, kStreet, kTown, kName, kNotes, kNip, kDriver, kZones, kPayments, kTime, kMode};

// The stored address is two fixed columns: characters 0-24 are the street, 25-49 the town. An
// address of 25 characters or fewer gives an empty town. Both targets must hold 26 bytes.
void SplitAddress(const char* address, char* street, char* town) {
  char a[51] = {};
  PutText(a, address);
  char s[26] = {}, t[26] = {};
  std::memcpy(s, a, std::min<size_t>(25, std::strlen(a)));
  if (std::strlen(a) > 25) PutText(t, a + 25);
  TrimRight(s);
  TrimRight(t);
  PutText(street, 26, s);
  PutText(town, 26, t);
}

// Reverse of SplitAddress: pads the street to 25 characters so that the town starts at offset 25.
// "Polna 5" and "Lublin" give "Polna 5", 18 spaces, "Lublin". The final trim drops the padding
// when there is no town, and parts longer than 25 are cut.
void JoinAddress(char* address, size_t size, const char* street, const char* town) {
  char s[26] = {}, t[26] = {};
  PutText(s, street);
  PutText(t, town);
  TrimRight(s);
  TrimRight(t);
  char joined[64] = {};
  std::snprintf(joined, sizeof joined, "%-25.25s%-25.25s", s, t);
  TrimRight(joined);
  PutText(address, size, joined);
}

}  // namespace

// Shortens the text in place, removing spaces and tabs at its end; null is accepted.
void TrimRight(char* text) {
  if (!text) return;
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = 0;
}

// The host's name wins; a missing or empty one falls back to the built-in name, so the result is
// not null.
const char* PaymentFormName(int code) {
  const char* name = HostPaymentFormName(code);
  return name && *name ? name : BuiltInPaymentName(code);
}

// Returns a reference to the stored function pointer, so assigning to the result replaces the
// source that kLastCall uses.
LastCallSource& LastCallSourceHook() {
  static LastCallSource source = &LastLoggedCall;
  return source;
}

int PaymentCodeOfRow(int row) { return row >= 0 && row < 9 ? kRowCodes[row] : 0; }

// Inverse of PaymentCodeOfRow: code 12 gives row 2. An unknown code gives 0, the same as
// "unspecified", so a caller that must tell them apart has to keep the code, as EditOrderDelivery
// does.
int PaymentRowOfCode(int code) {
  for (int row = 1; row < 9; ++row)
    if (kRowCodes[row] == code) return row;
  return 0;
}

// Codes 5, 6 and 7 sit in rows 6, 7 and 8. The highest one the host has sets the length, and lower
// ones keep their rows even when missing, because rows must go on matching kRowCodes. With code 7
// alone the list still has 9 rows.
int PaymentRowCount() {
  if (HostHasForm(7)) return 9;
  if (HostHasForm(6)) return 8;
  if (HostHasForm(5)) return 7;
  return 6;
}

// Copies the customer's data into the form but leaves the phone, driver, payment, time and mode
// alone. The phone is the caller's to set.
void CKlasaNaWynos::FillFromCustomer(const ContractorRecord& c) {
  MESORA_TRACE(-811101);
  SplitAddress(FieldText(c.address).c_str(), form.street, form.town);
  PutText(form.name, FieldText(c.name).c_str());
  PutText(form.notes, FieldText(c.notes).c_str());
  PutText(form.nip, FieldText(c.nip).c_str());
  form.zoneIndex = static_cast<int16_t>(ZoneIndex(c.zone));
  // Turnover is stored in ten-thousandths: 1234500 shows as 123.45.
  form.previous = c.turnover / 10000.0;
  form.discount = c.discount;
  form.customer = c.number;
}

// Looks for form.phone among the regular customers first and in the phone books second. A regular
// customer is loaded into the host's current record and made the host's current number. Otherwise
// the form stops being tied to a customer, and the name and address come from the books or are
// emptied.
void CKlasaNaWynos::LookUpPhone() {
  MESORA_TRACE(-811102);
  const int32_t number = FindRegularCustomer(form.phone, nullptr, nullptr);
  ContractorRecord* current = CurrentContractor();
  if (number > 0 && current && HostLoadContractor(number) == 1) {
    HostContractorNumberRef() = number;
    FillFromCustomer(*current);
    form.customer = number;
    return;
  }
  form.customer = 0;
  // -1 means no zone; 0 would select the first one.
  form.zoneIndex = -1;
  form.previous = 0;
  form.discount = 0;
  form.notes[0] = 0;
  form.nip[0] = 0;
  char name[kBookNameSize] = {}, town[kBookPlaceSize] = {}, street[kBookPlaceSize] = {};
  if (LookUpPhoneNumber(form.phone, name, town, street) == 1) {
    PutText(form.name, name);
    PutText(form.town, town);
    PutText(form.street, street);
  } else {
    form.name[0] = form.town[0] = form.street[0] = 0;
  }
}

// Must follow any change of form.customer: a known customer turns saving into updating and makes
// the history button visible.
void CKlasaNaWynos::ShowCustomerState() {
  HostSetControlText(kSaveCustomer, form.customer ? "Uaktualnij w spisie klientów"_mz : "Zapisz jako stałego klienta"_mz);
  HostSetControlFlag(kHistory, dialogs::kHidden, form.customer ? 0 : 1);
}

// Needed after form values change, because the next EnterIn or Command reads the controls back and
// would overwrite the new values with the old ones.
void CKlasaNaWynos::Redraw() {
  HostUpdateDialogData(&form, dialogs::kDataToControls);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
}

// Prepares the dialog once it is open. When the customer loads, the order's own texts take
// precedence over his record, since they may differ for this delivery; without an order his record
// fills them. When he cannot be loaded, the form keeps what the caller put in and is tied to no
// customer.
void CKlasaNaWynos::Start() {
  MESORA_TRACE(-811103);
  OvCustomBackground::Create(kBackground, kBackgroundColour);
  PrepareDialogScreen(2);
  ContractorRecord* current = CurrentContractor();
  if (form.customer && current && HostLoadContractor(form.customer) == 1) {
    if (order) {
      PutText(form.phone, FieldText(order->WynosSymbol).c_str());
      SplitAddress(FieldText(order->WynosAdres).c_str(), form.street, form.town);
      PutText(form.name, FieldText(order->WynosNazwa).c_str());
      PutText(form.notes, FieldText(order->WynosInfo).c_str());
      PutText(form.nip, FieldText(order->WynosNip).c_str());
    } else {
      const int32_t number = form.customer;
      FillFromCustomer(*current);
      PutText(form.phone, FieldText(current->symbol).c_str());
      // FillFromCustomer has just replaced the number with the record's own, so the requested one
      // is put back.
      form.customer = number;
    }
    // Zone, turnover and discount come from the customer's record in both cases, replacing the
    // zone index set by the caller.
    form.zoneIndex = static_cast<int16_t>(ZoneIndex(current->zone));
    form.previous = current->turnover / 10000.0;
    form.discount = current->discount;
  } else {
    form.customer = 0;
  }
  ShowCustomerState();
  if (flags & kFormNoDriver) {
    HostSetControlFlag(kDriverLabel, dialogs::kDisabled, 1);
    HostSetControlFlag(kDriver, dialogs::kDisabled, 1);
  }
  if (flags & kFormNoHistory) HostSetControlFlag(kHistory, dialogs::kDisabled, 1);
  if (ZoneCount() == 0) {
    HostSetControlFlag(kZoneLabel, dialogs::kDisabled, 1);
    HostSetControlFlag(kZones, dialogs::kDisabled, 1);
  }
  // Taken after filling, so Enter on an untouched phone starts no lookup that would replace the
  // texts.
  saved = form;
  Redraw();
}

int CKlasaNaWynos::HandleEvent(short id, short event) {
  return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
}

// The return value tells the dialog what to do next: default handling, event handled, a control to
// focus, or end as OK.
int CKlasaNaWynos::Event(short id, short event) {
  MESORA_TRACE(-811104);
  switch (event) {
    case dialogs::kStart:
      Start();
      return dialogs::kDefault;
    case dialogs::kClosing:
      // Cancel may leave without a payment form even when one is compulsory; other ways of closing
      // are checked.
      if (id == dialogs::kCancel || !(flags & kFormPaymentCompulsory)) return dialogs::kDefault;
      // The chosen row may still be just in the control, so it is fetched before the test.
      HostUpdateDialogData(&form, dialogs::kControlsToData);
      if (form.paymentRow > 0) return dialogs::kDefault;
      ShowMessageBox("Uwaga"_mz, "Wymagane wskazanie formy płatności"_mz, 0x2001);
      // Makes the next Enter continue from the payment list.
      lastFocus = kPayments;
      return dialogs::kHandled;
    case dialogs::kCommand:
      break;
    default:
      return dialogs::kDefault;
  }
  // A command from a field itself only records where the focus is, for a later Enter.
  for (short f : kFields)
    if (id == f) {
      lastFocus = id;
      return dialogs::kDefault;
    }
  for (const FocusKey& k : kFocusKeys)
    if (id == k.key) {
      lastFocus = k.control;
      return k.control;
    }
  if (id == dialogs::kOk || id == dialogs::kCancel) return dialogs::kDefault;
  if (id == kClear || id == kStreetList || (id >= kSaveCustomer && id <= kCustomerList)) return Command(id);
  // Any command not recognised above counts as Enter in the last focused field.
  const int answer = EnterIn(lastFocus);
  // Answers in this range are control ids, so the focus record follows them; other answers are
  // codes for the dialog.
  if (answer > 0 && answer < 0x5000) lastFocus = static_cast<short>(answer);
  return answer;
}

// Handles Enter by returning the next control in the order phone, street, town, driver, zone,
// payment, time, mode; Enter in the mode field ends the form as OK. Name, notes and tax number
// have no successor here and get the default handling.
int CKlasaNaWynos::EnterIn(short field) {
  MESORA_TRACE(-811105);
  HostUpdateDialogData(&form, dialogs::kControlsToData);
  switch (field) {
    case kPhone:
      if (std::strcmp(form.phone, saved.phone) != 0) {
        // Stored before the lookup, so a second Enter on the same number does not search again and
        // wipe corrections typed since.
        saved = form;
        LookUpPhone();
        Redraw();
        ShowCustomerState();
      }
      return kStreet;
    case kStreet:
      return kTown;
    case kTown:
      // With kFormNoDriver the driver list is disabled and cannot take the focus, so it stays on
      // the town.
      return (flags & kFormNoDriver) ? kTown : kDriver;
    case kDriver:
    case kZones:
      // Without zones their list is disabled, so it is skipped.
      if (field == kDriver && ZoneCount() > 0) return kZones;
      return (flags & kFormPaymentCompulsory) ? kPayments : kPaymentLabel;
    case kPayments:
      return kTime;
    case kTime:
      return kMode;
    case kMode:
      return dialogs::kEndAsOk;
    default:
      return dialogs::kDefault;
  }
}

// Takes a number from the call log as if typed. The leading zero is dropped before the snapshot
// and the lookup, so both see the final number. The customer buttons are refreshed by Command
// afterwards.
void CKlasaNaWynos::TakeCall(const char* number) {
  MESORA_TRACE(-811106);
  PutText(form.phone, number);
  DropTrunkZero(form.phone);
  saved = form;
  LookUpPhone();
  Redraw();
}

// Cancelling the chooser, or choosing nothing, leaves the form as it was.
void CKlasaNaWynos::ChooseStreetForForm() {
  MESORA_TRACE(-811107);
  CViewUliceDialog streets;
  if (RunStreetChooser(streets) != dialogs::kOk) return;
  const StreetZoneRecord* s = streets.Chosen();
  if (!s) return;
  PutText(form.street, FieldText(s->name).c_str());
  PutText(form.town, FieldText(s->town).c_str());
  // The form holds the zone's position in the loaded list, not its number, hence the conversion.
  form.zoneIndex = static_cast<int16_t>(ZoneIndex(s->zone));
  Redraw();
}

// Updates the customer the form is tied to, or appends a new one when there is none or he cannot
// be loaded.
void CKlasaNaWynos::SaveCustomer() {
  MESORA_TRACE(-811108);
  ContractorRecord* current = CurrentContractor();
  if (!current) return;
  const bool known = form.customer > 0 && HostLoadContractor(form.customer) == 1;
  ContractorRecord r{};
  // Starts from the loaded record so that fields the form does not show survive the update. A new
  // customer starts from zeros.
  if (known) std::memcpy(&r, current, sizeof r);
  JoinAddress(r.address, sizeof r.address, form.street, form.town);
  PutText(r.name, form.name);
  PutText(r.notes, form.notes);
  PutText(r.nip, form.nip);
  PutText(r.symbol, form.phone);
  PutText(r.phone2, form.phone);
  // Back from list position to zone number; no valid position is stored as 0.
  r.zone = form.zoneIndex >= 0 && form.zoneIndex < ZoneCount() ? Zone(form.zoneIndex).number : 0;
  if (known) {
    // The update call is given no record, so the edited copy goes into the current one first.
    std::memcpy(current, &r, sizeof r);
    if (HostUpdateContractor(0, 0, form.customer, 1) != 1)
      ShowMessageBox("Uwaga"_mz, "Błąd aktualizacji danych kontrahenta."_mz, 0x2001);
    return;
  }
  const int32_t number = AppendNewCustomer(&r);
  if (number <= 0) {
    ShowMessageBox("Uwaga"_mz, "Nie zapisano klienta."_mz, 0x2001);
    return;
  }
  // Ties the form to the new customer, so the next save updates him instead of adding a duplicate.
  form.customer = number;
  saved = form;
}

// The checks run in order: selection first, and only a successful one is followed by loading the
// record. Any failure leaves the form unchanged.
void CKlasaNaWynos::ChooseCustomer() {
  MESORA_TRACE(-811109);
  ContractorRecord* current = CurrentContractor();
  HostContractorNumberRef() = form.customer;
  if (!current || HostSelectContractor(3068, 3, form.customer, "Gastro", 0) <= 0 || HostLoadContractor(-1) != 1) return;
  CTelefonyKontrahenta phones;
  // With no phones loaded, the customer's symbol serves as the phone, as it does in Start and
  // SaveCustomer.
  if (phones.LoadPhones(current, form.phone) == 0) PutText(form.phone, FieldText(current->symbol).c_str());
  FillFromCustomer(*current);
  // The phone now belongs to the chosen customer; the snapshot keeps Enter in that field from
  // looking it up and replacing him.
  saved = form;
  Redraw();
}

// Runs one button or command key and returns the control to focus: the phone, or the street after
// a street choice or a call taken over.
int CKlasaNaWynos::Command(short id) {
  MESORA_TRACE(-811110);
  HostUpdateDialogData(&form, dialogs::kControlsToData);
  int focus = kPhone;
  switch (id) {
    case kClear:
      // Resets the whole form, including driver, payment, time and mode.
      form = DeliveryFormData{};
      form.zoneIndex = -1;
      saved = form;
      HostContractorNumberRef() = 0;
      Redraw();
      break;
    case kStreetList:
      ChooseStreetForForm();
      focus = kStreet;
      break;
    case kSaveCustomer:
      SaveCustomer();
      break;
    case kLastCall: {
      CallRecord call{};
      // An unset source, or one that answers anything but 1, leaves the form alone.
      if (!LastCallSourceHook() || LastCallSourceHook()(&call) != 1) break;
      char now[9] = {};
      HostCurrentTime(now);
      // Asks first when the call is over 300 seconds old; at exactly 300 it is taken without a
      // question. Any answer but yes drops it.
      if (HostSecondsBetween(call.time, now) > 300 &&
          ShowMessageBoxF("Uwaga"_mz, "Z tego numeru dzwoniono ponad 5 minut temu (%s)!\nCzy go pobrać?"_mz, kQuestion,
                          FieldText(call.time).c_str()) != kYes)
        break;
      TakeCall(FieldText(call.number).c_str());
      focus = kStreet;
      break;
    }
    case kCallList: {
      char number[41] = {};
      if (PickCallFromLog(number) != kCallPicked) break;
      TakeCall(number);
      focus = kStreet;
      break;
    }
    case kBookSearch: {
      char name[kBookNameSize] = {}, town[kBookPlaceSize] = {}, street[kBookPlaceSize] = {};
      // Searches the phone books alone, bypassing the regular customers, so the form stays tied to
      // its customer, if any.
      if (LookUpPhoneNumber(form.phone, name, town, street) == 1) {
        DropTrunkZero(form.phone);
        PutText(form.name, name);
        PutText(form.town, town);
        PutText(form.street, street);
        Redraw();
      } else {
        ShowMessageBox("Uwaga"_mz, "Nie znaleziono w bazach dodatkowych"_mz, 0x2001);
      }
      break;
    }
    case kHistory:
      ShowCustomerHistory(form.customer);
      break;
    case kCustomerList:
      ChooseCustomer();
      break;
    default:
      return dialogs::kDefault;
  }
  // Commands may have changed form.customer, so the buttons are refreshed here for all of them.
  ShowCustomerState();
  lastFocus = static_cast<short>(focus);
  return focus;
}

// Zone 7 "Centrum" gives its number right-aligned to three places, a tab and the name; a row out
// of range gives an empty text. The result lies in row_, shared with PaymentRow, and holds until
// the next call of either.
const char* CKlasaNaWynos::ZoneRow(short row) {
  row_[0] = 0;
  if (row >= 0 && row < ZoneCount())
    std::snprintf(row_, sizeof row_, " %3d\t %s", Zone(row).number, FieldText(Zone(row).name).c_str());
  return row_;
}

const char* CKlasaNaWynos::PaymentRow(short row) {
  row_[0] = 0;
  if (row == 0)
    PutText(row_, " Nieokreślona"_mz);
  else if (row > 0 && row < PaymentRowCount())
    std::snprintf(row_, sizeof row_, " %s", PaymentFormName(PaymentCodeOfRow(row)));
  return row_;
}

// Supplies the two lists: the slot after the event slot serves zones, the next one payment forms.
// Other slots go to the base class.
intptr_t CKlasaNaWynos::HandleSlot(int slot, short a, short b) {
  if (slot != dialogs::kEventSlot + 1 && slot != dialogs::kEventSlot + 2) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
    const bool zones = slot == dialogs::kEventSlot + 1;
    // Row -1 asks for the number of rows; other values ask for a row's text, returned as a pointer
    // in the integer result.
    if (a == -1) return zones ? ZoneCount() : PaymentRowCount();
    return reinterpret_cast<intptr_t>(zones ? ZoneRow(a) : PaymentRow(a));
  });
}

// Adds the defaults, runs the dialog and returns its answer. The last driver used is kept in the
// "Gastro" settings and offered when the order has none.
int CKlasaNaWynos::RunDeliveryForm() {
  MESORA_TRACE(-811111);
  int driver = 0;
  IniFileCall(1, "Gastro", "Kierowca", "%d", &driver);
  if (form.driver == 0) form.driver = static_cast<int16_t>(driver);
  COpcjeOgolne options;
  // Row 1, cash, is preselected only when nothing is chosen, the caller allows it and a payment
  // form is not compulsory; a compulsory one has to be picked deliberately. The general option
  // overrides this and resets the row to 0.
  if (options.Data().global.deliveryOptions & kNoPaymentPreset)
    form.paymentRow = 0;
  else if (presetPayment && !(flags & kFormPaymentCompulsory) && form.paymentRow == 0)
    form.paymentRow = 1;
  const int answer = RunDialogWithSlots(this, kFormTemplate, &form, 3);
  // The driver is remembered only after an accepted form, and written only if he differs from the
  // stored one.
  if (answer != dialogs::kCancel && answer >= 0 && form.driver != driver)
    IniFileCall(2, "Gastro", "Kierowca", "%d", static_cast<int>(form.driver));
  return answer;
}

// Returns 1 when accepted and 0 when cancelled. Each pointer may be null and is then skipped. On
// cancel the caller's values and the header stay unchanged, but the host's current record has
// already been overwritten with the header's texts.
int EditOrderDelivery(int32_t* customer, int16_t* driver, int16_t* zone, int16_t* payment, uint16_t formFlags,
                      OrderHeaderRecord* header, ContractorRecord* customerCopy) {
  MESORA_TRACE(-811112);
  CKlasaNaWynos w;
  ContractorRecord* record = CurrentContractor();
  w.order = header;
  if (record && header) {
    PutText(record->address, FieldText(header->WynosAdres).c_str());
    PutText(record->name, FieldText(header->WynosNazwa).c_str());
    PutText(record->symbol, FieldText(header->WynosSymbol).c_str());
    PutText(record->notes, FieldText(header->WynosInfo).c_str());
    PutText(record->nip, FieldText(header->WynosNip).c_str());
    PutText(w.form.phone, FieldText(record->symbol).c_str());
    SplitAddress(FieldText(record->address).c_str(), w.form.street, w.form.town);
    PutText(w.form.name, FieldText(record->name).c_str());
    PutText(w.form.notes, FieldText(record->notes).c_str());
    PutText(w.form.nip, FieldText(record->nip).c_str());
  }
  if (header) {
    // The header keeps hours, minutes and seconds, the form the first five characters: "18:30:00"
    // becomes "18:30". The sixth byte stays zero as the terminator.
    char time[6] = {};
    std::memcpy(time, header->WynosGodz, 5);
    PutText(w.form.time, time);
    w.form.mode = header->WynosSposobDostawy;
  }
  // Zones must be loaded and sorted before ZoneIndex is asked, as the form's index is a position
  // in that list.
  w.LoadDeliveryZones();
  w.SortZones();
  w.form.customer = customer ? *customer : 0;
  w.form.driver = driver ? *driver : 0;
  w.form.zoneIndex = static_cast<int16_t>(zone && *zone ? w.ZoneIndex(*zone) : -1);
  const int originalCode = header ? header->SposobPlatnosci : 0;
  w.form.paymentRow = static_cast<int16_t>(PaymentRowOfCode(originalCode));
  // False for a code without a row, such as 9: preselecting cash would silently replace it. Row 0
  // then stays and the code is kept below.
  w.presetPayment = originalCode == 0 || w.form.paymentRow != 0;
  w.flags = formFlags;
  if (w.RunDeliveryForm() == dialogs::kCancel) return 0;

  DeliveryFormData& f = w.form;
  if (driver) *driver = f.driver;
  const int16_t zoneNumber = f.zoneIndex >= 0 && f.zoneIndex < w.ZoneCount() ? w.Zone(f.zoneIndex).number : 0;
  if (zone) *zone = zoneNumber;
  // A code the list has no row for is kept unless another row was chosen.
  const int code = f.paymentRow == 0 && PaymentRowOfCode(originalCode) == 0 ? originalCode : PaymentCodeOfRow(f.paymentRow);
  if (payment) *payment = static_cast<int16_t>(code);
  HostContractorNumberRef() = f.customer;
  ContractorRecord blank{};
  // Without a current record a local one takes its place, so the header and customerCopy still get
  // their data.
  ContractorRecord& c = record ? *record : blank;
  JoinAddress(c.address, sizeof c.address, f.street, f.town);
  PutText(c.name, f.name);
  PutText(c.notes, f.notes);
  PutText(c.nip, f.nip);
  PutText(c.symbol, f.phone);
  c.zone = zoneNumber;
  if (customerCopy) std::memcpy(customerCopy, &c, sizeof c);
  // Edits made for this order are also saved to the customer's own record when the form is tied to
  // one.
  if (f.customer != 0 && record && HostUpdateContractor(0, 0, f.customer, 1) != 1)
    ShowMessageBox("Uwaga"_mz, "Błąd aktualizacji danych kontrahenta."_mz, 0x2001);
  if (header) {
    header->SposobPlatnosci = static_cast<int16_t>(code);
    // Takeaway status is worked out afresh: it needs an address, name or phone, and a mode other
    // than eating on site.
    header->StatusZam &= ~(kOrderTakeaway | kTakeawayUnsettled);
    if ((c.address[0] || c.name[0] || c.symbol[0]) && f.mode != kEatsOnSite)
      header->StatusZam |= kOrderTakeaway | kTakeawayUnsettled;
    PutText(header->WynosAdres, FieldText(c.address).c_str());
    PutText(header->WynosNazwa, FieldText(c.name).c_str());
    PutText(header->WynosSymbol, FieldText(c.symbol).c_str());
    PutText(header->WynosInfo, FieldText(c.notes).c_str());
    PutText(header->WynosNip, FieldText(c.nip).c_str());
    // Cleared first, so an emptied time leaves zeros rather than the old hour; otherwise seconds
    // are added again, "18:30" giving "18:30:00".
    std::memset(header->WynosGodz, 0, sizeof header->WynosGodz);
    if (f.time[0]) std::snprintf(header->WynosGodz, sizeof header->WynosGodz, "%5.5s:00", f.time);
    header->WynosSposobDostawy = f.mode;
  }
  if (customer) *customer = f.customer;
  return 1;
}

// The numbers travel through local copies, written back only on success. Texts, time and flags are
// written by EditOrderDelivery straight into the header, which it also receives.
int EditHeaderDelivery(OrderHeaderRecord* h, uint16_t formFlags, ContractorRecord* customerCopy) {
  MESORA_TRACE(-811113);
  if (!h) return 0;
  // The header's fields are packed: the form works on copies of them.
  int32_t customer = h->IdentKon;
  int16_t driver = h->NrKierowcy, zone = h->NrStrefy, payment = h->SposobPlatnosci;
  if (EditOrderDelivery(&customer, &driver, &zone, &payment, formFlags, h, customerCopy) != 1) return 0;
  h->IdentKon = customer;
  h->NrKierowcy = driver;
  h->NrStrefy = zone;
  h->SposobPlatnosci = payment;
  return 1;
}

int EditDeliveryAsOperator(OrderHeaderRecord* h, const WaiterRecord* op) {
  return EditHeaderDelivery(h, DeliveryFormFlagsOf(op), nullptr);
}

// No operator gives 0, a form without restrictions.
uint16_t DeliveryFormFlagsOf(const WaiterRecord* op) {
  if (!op) return 0;
  uint16_t rights[9];
  // Copied bytewise, which works whatever the alignment of the field in the record.
  std::memcpy(rights, reinterpret_cast<const char*>(op) + offsetof(WaiterRecord, rights), sizeof rights);
  return rights[7];  // rights word 8, "Do domu"
}

// Decides which discount the order keeps once a customer is chosen. A customer's 500 becomes 5000,
// that is 5%. If the order has 3000, the user is asked whether to keep 3.00%; yes returns 3000,
// anything else 5000. No question is asked when the order has no discount or both agree.
int32_t DiscountAfterDelivery(int32_t orderDiscount, int32_t customerDiscount) {
  MESORA_TRACE(-811114);
  const int32_t brought = customerDiscount * 10;  // hundredths -> thousandths of a percent
  if (orderDiscount == 0 || brought == orderDiscount) return brought;
  const int answer = ShowMessageBoxF("Uwaga"_mz, "Czy zachować rabat %.2f%%?"_mz, kQuestion, orderDiscount / 1000.0);
  return answer == kYes ? orderDiscount : brought;
}

// Switches an order between takeaway and on site. One already marked takeaway is asked about
// first; an unmarked one goes straight to the form. Returns 1 when the order was handled, 0 when
// cancelled or there is no header.
int OrderContentsTakeaway(OrderHeaderRecord* h, uint16_t formFlags) {
  MESORA_TRACE(-811115);
  constexpr int kStyle = 0x2001;
  constexpr int kCancelled = dialogs::kCancel, kOnSite = dialogs::OwnButtonAnswer(kStyle, 1);
  if (!h) return 0;
  if (h->StatusZam & kOrderTakeaway) {
    const int answer =
        ShowButtonsMessage("Uwaga"_mz, "Czy zamówienie na wynos?"_mz, kStyle, "Na wynos", "Na miejscu", nullptr);
    if (answer == kCancelled) return 0;
    if (answer == kOnSite) {
      // Only the flags go; the address, customer and driver stay in the header.
      h->StatusZam &= ~(kOrderTakeaway | kTakeawayUnsettled);
      return 1;
    }
  }
  if (EditHeaderDelivery(h, formFlags, nullptr) != 1) return 0;
  // Here the customer number alone decides, replacing the flags EditOrderDelivery set from the
  // texts and mode.
  if (h->IdentKon != 0)
    h->StatusZam |= kOrderTakeaway | kTakeawayUnsettled;
  else
    h->StatusZam &= ~(kOrderTakeaway | kTakeawayUnsettled);
  return 1;
}

}  // namespace mesora

/*
 * Calls guest or waiter pagers by building a short text frame and writing it to a serial port or
 * to a transmitter's TCP address. CallPager is the path of a call: it reads the settings from the
 * store, picks or asks for the number, has the frame built for the configured type and passes it
 * to SendFrame. The dialog class edits the same settings record, and its type screens bind
 * straight to parts of it. Its test command has to save first, because CallPager sees only stored
 * settings.
 */
#include "module/kitchen/pager.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {

constexpr const char* kSection = "CallUser";
// The customer frame has four digits for the number.
constexpr int kMaxPagerNumber = 9999;
// The waiter frame has two digits for the pager.
constexpr int kMaxWaiterPager = 99;

// Template controls.
constexpr int kTypeRadio = 16672;
constexpr int kNetworkBox = 16683;
constexpr int kAddressLabel = 16684;
constexpr int kAddressField = 16685;
constexpr int kConfigureKey = 0x3D00;  // F3
constexpr int kTestKey = 0x3E00;       // F4

// The values of a stored key split at its commas; a value in double quotes
// is one value, commas included (a quote in it doubled).
std::vector<std::string> SplitValues(const std::string& text) {
  // The text 1,69,"a,b" gives three values, the last being a,b without its quotes.
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, wasQuoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Has to be tested before the closing quote below: otherwise the first quote of the pair would
    // end the value, and a later comma inside it could split it.
    if (c == '"' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';  // a quote inside a quoted value is doubled
      ++i;
      continue;
    }
    // A quote opens a value only at its start; after unquoted text it is kept as an ordinary
    // character.
    if (c == '"' && (quoted || current.empty())) {
      quoted = !quoted;
      wasQuoted = true;
      continue;
    }
    if (c == ',' && !quoted) {
      out.push_back(current);
      current.clear();
      wasQuoted = false;
      continue;
    }
    current += c;
  }
  // The last value has no comma after it. An empty text gives no values, while a trailing comma or
  // a bare pair of quotes gives an empty last value.
  if (!current.empty() || wasQuoted || !out.empty()) out.push_back(current);
  return out;
}

// Takes the whole text or nothing: spaces around the number are allowed, but other characters
// after it or a value outside lo to hi leave *out untouched. A number too big for long comes back
// from strtol as its limit and fails the range check as well. The range must fit 16 bits, since
// the result is narrowed.
bool ParseNumber(const std::string& text, long lo, long hi, int16_t* out) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  // No digits were found, so an empty value is refused and not taken as 0.
  if (end == s) return false;
  while (*end == ' ') ++end;
  if (*end || v < lo || v > hi) return false;
  *out = static_cast<int16_t>(v);
  return true;
}

// One key's raw value: false when the key is missing.
bool ReadRaw(const char* key, std::string* value) {
  char buffer[512] = {};
  // The * in the format takes its width from the arguments, so the size goes before the buffer.
  // Only the low 16 bits of the answer are the status.
  if ((IniFileCall(8, "", key, "%*[^\r\n]", static_cast<int>(sizeof buffer), buffer) & 0xFFFF) != 0) return false;
  *value = buffer;
  return true;
}

// Reads the fields of one key into the numbers and texts given in order
// ("n" a number in its range, "t" a text of its size): false, logged, when
// the value is short, too long or a field is not what it should be; the
// fields read up to then keep their values.
struct FieldSpec {
  // Decides which members count: 'n' uses number, lo and hi; a text uses text and size, where size
  // includes the closing zero.
  char kind;
  int16_t* number;
  long lo, hi;
  char* text;
  size_t size;
};

bool ReadFields(const char* key, const std::vector<FieldSpec>& fields) {
  std::string raw;
  // A missing key is no error: the targets keep what the caller put there.
  if (!ReadRaw(key, &raw)) return true;
  const std::vector<std::string> values = SplitValues(raw);
  // A wrong count spoils the answer, yet the values that both lists have are still taken: a
  // Syscall key with three values fills port, options and network and leaves the address empty.
  bool whole = values.size() == fields.size();
  for (size_t i = 0; i < fields.size() && i < values.size(); ++i) {
    const FieldSpec& f = fields[i];
    if (f.kind == 'n') {
      // A bad number leaves its target as it was, and the loop goes on to the later fields.
      if (!ParseNumber(values[i], f.lo, f.hi, f.number)) whole = false;
    } else {
      // There must be room for the closing zero, so a 41-byte address takes at most 40 characters.
      if (values[i].size() >= f.size) whole = false;
      PutText(f.text, f.size, values[i].c_str());
    }
  }
  if (!whole)
    ModuleLogStepF("ReadPagerSettings", 'X', "[%s] %s='%.200s': wartosci niepelne lub poza zakresem (%zu z %zu)",
                   kSection, key, raw.c_str(), values.size(), fields.size());
  return whole;
}

// The port and forwarding of a type.
struct PortOf {
  int port;
  int network;
  // Points into the caller's settings record, which must outlive the send.
  const char* address;
};

// Sets up, opens, writes and closes the port for each frame, so nothing stays open between calls.
// A bad address returns before the port is touched.
int SendFrame(const PortOf& p, const std::string& frame) {
  MESORA_TRACE(-63224);
  char host[48] = {};
  int mode = 0, tcpPort = 0;
  if (p.network) {
    std::string address(p.address, strnlen(p.address, 40));
    tcpPort = kPagerForwardPort;
    // The address box:4001 gives host box and port 4001; box alone keeps the default port 3002.
    const size_t colon = address.rfind(':');
    if (colon != std::string::npos) {
      const std::string digits = address.substr(colon + 1);
      char* end = nullptr;
      const long v = std::strtol(digits.c_str(), &end, 10);
      // Refuses box: with no digits, box:12x with a leftover letter and box:70000 above the
      // highest TCP port.
      if (digits.empty() || *end || v < 1 || v > 65535) return kPagerBadSettings;
      tcpPort = static_cast<int>(v);
      address.resize(colon);
    }
    // An address such as :4001 has a port but no host.
    if (address.empty()) return kPagerBadSettings;
    PutText(host, sizeof host, address.c_str());
    mode = 5;
  }
  // The setup takes the COM number raised by 5, so COM1 goes in as 6. Without forwarding, the host
  // is empty and mode and TCP port are 0.
  if (HostDevicePortSetup(p.port + 5, 9600, 3, 0, host, mode, tcpPort) != 0) return kPagerBadSettings;
  if (HostDevicePortOpen() != 0) return kPagerPortFailed;
  const int written = HostDevicePortWrite(frame.data(), static_cast<int>(frame.size()));
  // Closed before the result of the write is looked at, so a failed write does not leave the port
  // open.
  HostDevicePortClose();
  return written == 0 ? kPagerSent : kPagerPortFailed;
}

void SayBadNumber(int interactive, int number, int most) {
  ModuleLogStepF("CallPager", 'X', "numer %d poza zakresem przywolywacza 0-%d", number, most);
  if (interactive)
    ShowMessageBoxF("Uwaga", "Numer %d jest poza zakresem przywoływacza (0-%d).\nNic nie wysłano."_mz, 0x2001, number,
                    most);
}

// The number question of an option: false when cancelled.
bool AskNumber(const char* prompt, int* number) {
  const int answer = HostNumberPad(prompt, 10000, 2290, *number);
  // A negative answer means cancelled and leaves *number as it was. The range is checked later, by
  // the frame builders.
  if (answer < 0) return false;
  *number = answer;
  return true;
}

}  // namespace

bool ReadPagerSettings(PagerSettingsRecord* s) {
  MESORA_TRACE(-63220);
  *s = PagerSettingsRecord{};
  // When this fails the record stays at its zeros and the answer is still true, since no key was
  // found malformed.
  if ((IniFileCall(5, kSection, nullptr, nullptr) & 0xFFFF) != 0) return true;
  // Read into aligned fields first (the record is packed).
  int16_t type = 0, port1 = 0, options1 = 0, network1 = 0, port2 = 0, group = 0, options2 = 0, network2 = 0;
  char address1[sizeof s->customerAddress] = {}, address2[sizeof s->waiterAddress] = {};
  char text[sizeof s->displayText] = {};
  bool whole = ReadFields("Typ", {{'n', &type, INT16_MIN, INT16_MAX, nullptr, 0}});
  // The read stands before "&& whole", so this key is read even after a bad one; the other way
  // round it would be skipped.
  whole = ReadFields("Syscall", {{'n', &port1, 0, 255, nullptr, 0},
                                 {'n', &options1, 0, INT16_MAX, nullptr, 0},
                                 {'n', &network1, 0, 1, nullptr, 0},
                                 {'t', nullptr, 0, 0, address1, sizeof address1}}) &&
          whole;
  // The values come in the order in which WritePagerSettings stores them, which is not the order
  // of the record's fields, so the two functions have to change together.
  whole = ReadFields("Syscall5010", {{'n', &port2, 0, 255, nullptr, 0},
                                     {'n', &group, 0, 69, nullptr, 0},
                                     {'n', &options2, 0, INT16_MAX, nullptr, 0},
                                     {'t', nullptr, 0, 0, text, sizeof text},
                                     {'n', &network2, 0, 1, nullptr, 0},
                                     {'t', nullptr, 0, 0, address2, sizeof address2}}) &&
          whole;
  IniFileCall(6, kSection, nullptr, nullptr);
  // Done even when a key was malformed: the good fields are taken over and the refused numbers are
  // still zero.
  s->type = type;
  s->customerPort = port1;
  s->customerOptions = static_cast<uint16_t>(options1);
  s->customerNetwork = network1;
  std::memcpy(s->customerAddress, address1, sizeof address1);
  s->waiterPort = port2;
  s->group = group;
  s->waiterOptions = static_cast<uint16_t>(options2);
  s->waiterNetwork = network2;
  std::memcpy(s->displayText, text, sizeof text);
  std::memcpy(s->waiterAddress, address2, sizeof address2);
  return whole;
}

namespace {

// A text as a quoted value: its quotes doubled.
std::string Quoted(const char* text, size_t size) {
  // The inverse of what SplitValues does: a"b becomes "a""b". Stops at the closing zero or at
  // size, whichever comes first.
  std::string out = "\"";
  for (size_t i = 0; i < size && text[i]; ++i) {
    if (text[i] == '"') out += '"';
    out += text[i];
  }
  return out + "\"";
}

}  // namespace

// Stops at the first key that fails, so the keys before it are already stored by then.
int WritePagerSettings(const PagerSettingsRecord* s) {
  MESORA_TRACE(-63221);
  int status = IniFileCall(9, kSection, "Typ", "%d", static_cast<int>(s->type)) & 0xFFFF;
  if (status) return status;
  // The texts are written in quotes, so a comma in them stays theirs.
  status = IniFileCall(9, kSection, "Syscall", "%d,%d,%d,%s", static_cast<int>(s->customerPort),
                       static_cast<int>(s->customerOptions), static_cast<int>(s->customerNetwork),
                       Quoted(s->customerAddress, 40).c_str()) &
           0xFFFF;
  if (status) return status;
  return IniFileCall(9, kSection, "Syscall5010", "%d,%d,%d,%s,%d,%s", static_cast<int>(s->waiterPort),
                     static_cast<int>(s->group), static_cast<int>(s->waiterOptions),
                     Quoted(s->displayText, 10).c_str(), static_cast<int>(s->waiterNetwork),
                     Quoted(s->waiterAddress, 40).c_str()) &
         0xFFFF;
}

// Number 42 gives S0042 and the byte 0x03 when handing out; a call has the byte 0x01 in place of
// the S.
std::string CustomerPagerFrame(int call, int number, int* error) {
  MESORA_TRACE(-63222);
  *error = 0;
  if (number < 0 || number > kMaxPagerNumber) {
    *error = kPagerBadNumber;
    return {};
  }
  char frame[8];
  std::snprintf(frame, sizeof frame, call ? "\x01%04d\x03" : "S%04d\x03", number);
  // The length is fixed at 6, which holds because the range check above keeps the number to four
  // digits.
  return std::string(frame, 6);
}

// Builds a start byte, two digits of group, two of pager, ten characters of text and the byte
// 0x03, 16 bytes in all. Group 5, pager 7 and the text "#1234 3/2" give 0507#1234_3/2_ between
// 0x02 and 0x03 for a call.
std::string WaiterPagerFrame(const PagerSettingsRecord& s, int call, int pager, int orderNumber, int hall, int table,
                             int* error) {
  MESORA_TRACE(-63223);
  *error = 0;
  if (pager < 0 || pager > kMaxWaiterPager) {
    *error = kPagerBadNumber;
    return {};
  }
  // Zero is also what a missing key leaves, so settings that were never filled in end here.
  if (s.group < 1 || s.group > 69) {
    *error = kPagerBadSettings;
    return {};
  }
  // An order number stored in 16 bits reads back negative above 32767.
  if (orderNumber < 0 && orderNumber >= INT16_MIN) orderNumber &= 0xFFFF;
  // Order, table and hall go before the display text, so the display text is what gets cut first.
  // Order 1234, table 3 and hall 2 give "#1234 3/2", which leaves one character for it.
  std::string text;
  char part[32];
  if (s.waiterOptions & kPagerSendOrder) {
    std::snprintf(part, sizeof part, "#%04d ", orderNumber);
    text += part;
  }
  if (s.waiterOptions & kPagerSendTable) {
    std::snprintf(part, sizeof part, "%d", table);
    text += part;
  }
  if (s.waiterOptions & kPagerSendHall) {
    std::snprintf(part, sizeof part, "/%d", hall);
    text += part;
  }
  text.append(s.displayText, strnlen(s.displayText, sizeof s.displayText));
  // The pager shows plain letters only.
  for (char& c : text)
    if (static_cast<unsigned char>(c) >= 0x80) c = static_cast<char>(HostPlainLetter(static_cast<unsigned char>(c), 1, 0));
  char frame[32];
  // The text is both padded and cut to ten characters, so the frame has a fixed length and fits
  // the buffer.
  const int n = std::snprintf(frame, sizeof frame, "%c%02d%02d%-10.10s\x03", call ? 0x02 : 0x18,
                              static_cast<int>(s.group), pager, text.c_str());
  std::string out(frame, static_cast<size_t>(n));
  // Spaces go out as underscores, those added as padding too.
  std::replace(out.begin(), out.end(), ' ', '_');
  return out;
}

int CallPager(int call, int orderNumber, int operatorNumber, int hallNumber, int tableNumber, int interactive) {
  MESORA_TRACE(-63225);
  PagerSettingsRecord s;
  // The answer is not used: a malformed number stays zero, and a zero group, or a zero port
  // without forwarding, is caught below.
  ReadPagerSettings(&s);
  if (s.type == kPagerNone) return ShowMessageBox("Uwaga", "Nie jest ustawiony typ przywoływacza."_mz, 0x2000);
  if (s.type < 0 || s.type > kPagerWaiter) return s.type - 2;
  std::string frame;
  int error = 0;
  PortOf port{};
  if (s.type == kPagerCustomer) {
    int number = orderNumber;
    // With both options set the operator number wins over the table; with neither, the order
    // number is used.
    if (s.customerOptions & kPagerOfferOperator) number = operatorNumber;
    else if (s.customerOptions & kPagerOfferTable) number = tableNumber;
    // Undoes the sign of a number kept in 16 bits: -25536 becomes 40000, so a refusal names the
    // real number.
    if (number < 0 && number >= INT16_MIN) number &= 0xFFFF;
    const uint16_t ask = call ? kPagerAskWhenCalling : kPagerAskWhenHandingOut;
    // Without a user, or without the option for this kind of call, the number chosen above goes
    // out unasked.
    if (interactive && (s.customerOptions & ask) &&
        !AskNumber(call ? "Wywołaj numer"_mz : "Wpisz numer", &number))
      return kPagerCancelled;
    frame = CustomerPagerFrame(call, number, &error);
    // A bad number is reported here, passes the settings check below and is returned after it.
    if (error == kPagerBadNumber) SayBadNumber(interactive, number, kMaxPagerNumber);
    port = {s.customerPort, s.customerNetwork, s.customerAddress};
  } else {
    // The operator number serves as the pager number unless the user types another.
    int pager = operatorNumber;
    if (interactive && (s.waiterOptions & kPagerAskWaiter) && !AskNumber("Numer kelnera/pagera", &pager))
      return kPagerCancelled;
    frame = WaiterPagerFrame(s, call, pager, orderNumber, hallNumber, tableNumber, &error);
    if (error == kPagerBadNumber) SayBadNumber(interactive, pager, kMaxWaiterPager);
    port = {s.waiterPort, s.waiterNetwork, s.waiterAddress};
  }
  // The port is looked at only when there is no error yet, so a bad number is not reported as bad
  // settings too. A forwarded frame needs no COM number.
  if (error == kPagerBadSettings || (error == 0 && port.port <= 0 && !port.network)) {
    ModuleLogStepF("CallPager", 'X', "typ %d: port COM%d, grupa %d - ustawienia niepelne", static_cast<int>(s.type),
                   port.port, static_cast<int>(s.group));
    if (interactive)
      ShowMessageBox("Uwaga", "Przywoływacz nie jest skonfigurowany (port lub numer grupy)."_mz, 0x2001);
    return kPagerBadSettings;
  }
  if (error) return error;
  const int sent = SendFrame(port, frame);
  if (sent != kPagerSent) ModuleLogStepF("CallPager", 'X', "wyslanie ramki (%zu bajtow): %d", frame.size(), sent);
  return sent;
}

int CallOrderPager(int call, int orderNumber, int operatorNumber, int hallNumber, int tableNumber,
                   const char* routine) {
  MESORA_TRACE(-1670001);
  const int status = CallPager(call, orderNumber, operatorNumber, hallNumber, tableNumber, 1);
  // A cancelled number question is nonzero as well, so it is also logged.
  if (status != kPagerSent)
    ModuleLogStepF(routine, false, "%s zamówienia nr %d (%d)"_mz, call ? "przywołanie"_mz : "wydanie pagera", orderNumber,
                   status);
  return status;
}

// ---- the configuration ------------------------------------------------------

int CCallUserDialog::RunConfiguration() {
  MESORA_TRACE(-63226);
  ReadPagerSettings(&settings_);
  // The main screen is bound to type_ alone, so the type is copied out before it runs and back
  // after it.
  type_ = settings_.type;
  const int answer = RunDialogWithSlots(this, 31921, &type_);
  // Leaves without writing, but what the test key has already saved stays stored.
  if (answer == dialogs::kCancel) return 1;
  settings_.type = type_;
  return WritePagerSettings(&settings_) == 0 ? 0 : 1;
}

void CCallUserDialog::ConfigurePagerType(int type) {
  MESORA_TRACE(-63227);
  // The type's screens have a procedure of their own.
  struct TypeScreen : WDialogBase {
    // Passes the events of the type's screen on to the dialog that holds the settings, so they
    // reach TypeEvent and not the main screen's Event.
    CCallUserDialog* owner;
    int HandleEvent(short controlId, short eventCode) override { return owner->HandleEvent3(controlId, eventCode); }
  } screen;
  screen.owner = this;
  // The screens edit settings_ in place, starting at their type's first port field: byte 2 for
  // customer pagers and byte 49 for waiter pagers. Fields must not be moved or padded without
  // changing the templates. Other types open no screen.
  char* record = reinterpret_cast<char*>(&settings_);
  if (type == kPagerCustomer) RunDialogWithSlots(&screen, 31922, record + offsetof(PagerSettingsRecord, customerPort));
  else if (type == kPagerWaiter) RunDialogWithSlots(&screen, 31961, record + offsetof(PagerSettingsRecord, waiterPort));
}

void CCallUserDialog::TestPager() {
  MESORA_TRACE(-63228);
  if (settings_.type == kPagerCustomer) {
    constexpr int kStyle = 0x2001;
    const int choice = ShowButtonsMessage("uwaga", "Test przywoływacza"_mz, kStyle, "~W~ydaj", "~P~rzywołaj"_mz,
                                          "~A~nuluj", nullptr);
    // The order and operator numbers are both 1234, so that number is tested unless the table
    // option makes it 3 or the user types another. Other answers send nothing.
    if (choice == dialogs::OwnButtonAnswer(kStyle, 0)) CallPager(0, 1234, 1234, 2, 3, 1);
    else if (choice == dialogs::OwnButtonAnswer(kStyle, 1)) CallPager(1, 1234, 1234, 2, 3, 1);
  } else if (settings_.type == kPagerWaiter) {
    // The operator number is 1 here, so it matches the pager named in the question.
    if (ShowMessageBoxF("uwaga", "Test przywoływacza nr %d"_mz, 0x2001, 1) == dialogs::kOk) CallPager(1, 1234, 1, 2, 3, 1);
  }
}

void CCallUserDialog::ShowTypeKeys() {
  // The radio choice has to be fetched first, since the state of both keys depends on it.
  HostUpdateDialogData(&type_, dialogs::kControlsToData);
  settings_.type = type_;
  HostSetControlsFlag(dialogs::kDisabled, type_ == kPagerNone ? 1 : 0, kConfigureKey, kTestKey, -1);
}

int CCallUserDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return Event(controlId, eventCode); });
}

int CCallUserDialog::HandleEvent3(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&] { return TypeEvent(controlId, eventCode); });
}

int CCallUserDialog::Event(short controlId, short eventCode) {
  MESORA_TRACE(-63229);
  if (eventCode == dialogs::kStart) {
    ShowTypeKeys();
    return dialogs::kDefault;
  }
  if (eventCode != dialogs::kCommand) return dialogs::kDefault;
  if (controlId >= kTypeRadio && controlId <= kTypeRadio + 2) {
    ShowTypeKeys();
    return dialogs::kDefault;
  }
  if (controlId != kConfigureKey && controlId != kTestKey) return dialogs::kDefault;
  // Both commands work from settings_.type, so the choice on the screen is taken over before they
  // run.
  ShowTypeKeys();
  if (controlId == kConfigureKey) {
    ConfigurePagerType(settings_.type);
  } else {
    // Has to come before the test, because CallPager reads the settings from the store and not
    // from this dialog.
    WritePagerSettings(&settings_);
    TestPager();
  }
  type_ = settings_.type;
  HostUpdateDialogData(&type_, dialogs::kDataToControls);
  return dialogs::kHandled;
}

int CCallUserDialog::TypeEvent(short controlId, short eventCode) {
  MESORA_TRACE(-63230);
  // Runs at the start and at each change of the box, so the address fields are shown just while
  // forwarding is ticked.
  if (eventCode == dialogs::kStart || (eventCode == dialogs::kCommand && controlId == kNetworkBox)) {
    uint16_t box = 0;
    // Without control data box stays 0 and the address fields are hidden.
    if (const void* data = HostControlData(kNetworkBox)) std::memcpy(&box, data, sizeof box);
    HostSetControlsFlag(dialogs::kHidden, (box & 0x1) ? 0 : 1, kAddressLabel, kAddressField, -1);
    HostSetControlFlag(0, dialogs::kRepaint, 1);
  }
  return dialogs::kDefault;
}

void ShowPagerConfiguration() {
  MESORA_TRACE(-63231);
  CCallUserDialog dialog;
  dialog.RunConfiguration();
}

}  // namespace mesora

#pragma once
// Pagers on a serial port: a customer pager system (the guest's pager is
// handed out with the order and called when it is ready) or a waiter pager
// system (the waiter's pager shows the order, table and hall of a dish to
// be served). The settings live in section "CallUser" of the host's store.
#include <cstdint>
#include <string>

#include "hostapi/dialogs.h"

namespace mesora {

enum PagerType : int16_t { kPagerNone = 0, kPagerCustomer = 1, kPagerWaiter = 2 };

// The settings as the configuration screens bind them: each type's part is
// the data record of its screen (packed, fields in the screen's order).
#pragma pack(push, 1)
struct PagerSettingsRecord {
  int16_t type = 0;
  // Customer pagers (Syscall GP-1000T/GP-2000T).
  int16_t customerPort = 0;  // COM number, 0 none
  int16_t customerNetwork = 0;
  char customerAddress[41] = {};
  uint16_t customerOptions = 0;
  // Waiter pagers (Syscall DT-5010/SB-600).
  int16_t waiterPort = 0;
  int16_t waiterNetwork = 0;
  char waiterAddress[41] = {};
  int16_t group = 0;  // 1-69
  char displayText[11] = {};
  uint16_t waiterOptions = 0;
};
#pragma pack(pop)
static_assert(sizeof(PagerSettingsRecord) == 2 + (2 + 2 + 41 + 2) + (2 + 2 + 41 + 2 + 11 + 2));

// Options of the customer pagers.
inline constexpr uint16_t kPagerAskWhenHandingOut = 0x1;
inline constexpr uint16_t kPagerAskWhenCalling = 0x2;
inline constexpr uint16_t kPagerOfferOperator = 0x4;
inline constexpr uint16_t kPagerOfferTable = 0x8;
// Options of the waiter pagers.
inline constexpr uint16_t kPagerAskWaiter = 0x1;
inline constexpr uint16_t kPagerSendOrder = 0x2;
inline constexpr uint16_t kPagerSendHall = 0x4;
inline constexpr uint16_t kPagerSendTable = 0x8;

// Answers of CallPager besides the type's own and the port's.
inline constexpr int kPagerSent = 0;
inline constexpr int kPagerCancelled = 1;     // a number question was cancelled
inline constexpr int kPagerBadNumber = 2;     // a number the pager can not show
inline constexpr int kPagerBadSettings = 3;   // no port, a group outside 1-69
inline constexpr int kPagerPortFailed = -1;   // the port could not be opened or written

// The TCP port a pager transmitter on another computer takes its frames on
// when its address names none ("host:port").
inline constexpr int kPagerForwardPort = 3002;

// Reads the settings (a missing key leaves zeros; a malformed or short
// value is logged and its fields stay zero): true when every key present
// was read whole.
bool ReadPagerSettings(PagerSettingsRecord* settings);
// Writes them: 0, or the store's error code of the first key that failed.
int WritePagerSettings(const PagerSettingsRecord* settings);

// The frame of one call (call 0 hands a pager out or, for waiter pagers,
// sends the frame that starts with 0x18; call 1 calls) for the number
// already chosen: empty, with *error set, when the number can not be sent.
std::string CustomerPagerFrame(int call, int number, int* error);
std::string WaiterPagerFrame(const PagerSettingsRecord& settings, int call, int pager, int orderNumber, int hall,
                             int table, int* error);

// Builds the frame of the configured system and sends it: 0 sent, else a
// nonzero status (see above; with no type set, the answer of the box that
// says so; for a type not supported, type - 2). interactive allows the
// number questions of the options.
int CallPager(int call, int orderNumber, int operatorNumber, int hallNumber, int tableNumber, int interactive);

// The pager of an order a user asked for (the order window's and the bill
// lists' commands): CallPager with the number questions allowed, a call
// that did not go noted in the module's log under `routine`. CallPager's
// answer.
int CallOrderPager(int call, int orderNumber, int operatorNumber, int hallNumber, int tableNumber,
                   const char* routine);

// The configuration of the pagers (31921, and 31922 / 31961 for the type).
class CCallUserDialog : public WDialogBase {
 public:
  // 1 cancelled, 0 saved.
  int RunConfiguration();
  void ConfigurePagerType(int type);
  void TestPager();
  int HandleEvent(short controlId, short eventCode) override;
  // The procedure of the type's screens (31922, 31961).
  int HandleEvent3(short controlId, short eventCode);
  const PagerSettingsRecord& Settings() const { return settings_; }

 private:
  int Event(short controlId, short eventCode);
  int TypeEvent(short controlId, short eventCode);
  void ShowTypeKeys();

  PagerSettingsRecord settings_;
  int16_t type_ = 0;  // the main screen's record
};

// The configuration menu entry "Przy~w~oływacz".
void ShowPagerConfiguration();

}  // namespace mesora

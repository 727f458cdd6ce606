#pragma once
// The restaurant's working screen ("Obsługa sali", template 32200): one
// hall's plan with its tables showing their open orders, the operator's
// login gate, the hall keys and the clock. A one-second timer keeps the
// plan current for the stations sharing the registers (every tenth tick),
// blinks the tables that need a visit and sounds the alarm every 30 s.
#include <cstdint>
#include <memory>

#include "hostapi/window_widgets.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/opcje.h"
#include "module/floor/hall_view.h"
#include "module/floor/rezerwacje.h"
#include "module/inc/notice_list.h"
#include "module/products/product_catalogue.h"

namespace mesora {

inline constexpr int kMainViewTemplate = 32200;
inline constexpr int kModeCaption = 17416;
inline constexpr int kHintText = 17417;
inline constexpr int kLoginKey = 17415;
inline constexpr int kOperatorChoice = 16673;
inline constexpr int kClockControl = 17856;
inline constexpr int kPinKey = 16674;
inline constexpr int kPlanHint = 26024;

class CGlowneOkno : public OvWidokStolikow, public CRachunki, public CRezerwacje {
 public:
  CGlowneOkno();
  ~CGlowneOkno() override;

  int Run();
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  intptr_t HandleEvent22(int row);
  // Rows of the table list: -1 the count; a row's text, or 0 once after the
  // list was marked for re-reading.
  intptr_t HandleEvent23(int row);
  intptr_t HandleEvent30(int row);

  void Start();
  void RefreshHall(int hall, int withBills, int withReservations);
  void FillTableButtons();
  void SetHint(const char* text);
  int Tick();
  int ShowHall(int hall);

  // Open bills of a table in the loaded bills.
  int TableBillCount(int hall, int table) const;
  // The ORed status flags; positions of the first two bills in first/second.
  uint32_t TableBillFlags(int hall, int table, int* count, int* first, int* second) const;
  int TableWaiter(int hall, int table) const;
  double TableAmount(int hall, int table) const;
  int TableReservation(int hall, int table);
  int TableIndexOfButton(int controlId);

  // Login gate.
  void CurrentWaiterRecord(WaiterRecord* out);
  void EnableModeButtons(uint16_t rights);
  static int DefaultModeOfWaiter(const WaiterRecord& waiter);
  // The caption of a table mode (module code page).
  static const char* ModeCaption(int tableMode);
  int OperatorChange(bool atStart, bool readDialog, bool fromReader, short eventCode);
  int LoginCommand();
  // The log-in list (row 0 logs out); the chosen row becomes the operator.
  void ChooseFromLoginList();
  // After an order the next operator is asked for when the settings say so.
  void PromptLoginAgain();
  int CardCharacter(int character);
  // A waiter whose report of the shift is printed is told and logged out:
  // 1, else 0.
  int RefuseAfterReport(const WaiterRecord& who);

  // Notices.
  int CheckNotices();
  int HasNotices() const;
  int BlinkNotices();
  void NoticeAlarm();
  // With the reservations register open: the reservation of the table whose
  // number the list holds gets its notice acknowledged. 1 written, 0 none,
  // -1 not open or no list.
  int MarkReservationNoticed(int hall, int table, const NoticeList* list);
  // The same with the register opened for it, then the notices and the
  // hall refreshed: what the marking answered.
  int AcknowledgeReservationNotice(int hall, int table, const NoticeList* list);

  // The home hall of the waiter (0 none).
  static int HomeHall(const WaiterRecord& w);

  COpcjeOgolne options;
  CKelner operators;
  GdiWatchDog watchDog;
  int16_t operatorIndex = 0;  // the dialog's record: 1-based position, 0 nobody
  int32_t tappedTable = -1;
  int32_t viewHall = 1;
  int32_t shownOperator = -1;
  int16_t operatorRows = 1;
  int16_t mode = 1;
  int16_t sourceChosen = 0;
  int32_t sourceTable = 0;
  int32_t sourceHall = 0;
  NoticeList* notices = nullptr;
  int32_t idleTicks = 0;
  int32_t refreshTicks = 0;
  int32_t blinkTicks = 0;
  int32_t alarmTicks = 0;
  int64_t billsTime = 0;
  int64_t billsSize = -1;
  int64_t reservationsTime = 0;
  WaiterRecord waiter{};
  int32_t hallCount = -2;
  uint32_t hallMaskAll[4] = {};
  uint32_t noticeHalls[4] = {};
  uint32_t noticeTables[32] = {};
  int32_t blinkColour = -1;
  int32_t todayReservations = -1;
  int32_t loginPrompted = 1;
  int32_t tableListStale = 0;
  int32_t alarmsPlayed = 0;
  int32_t webOrdersSaid = 0;
  char rowText[256] = {};
  // The products of the order screens, loaded on the first order.
  std::unique_ptr<CTowaryGastro> catalogue;
};

// The operator caption of the running screen: the name of the logged-in
// operator (position operatorIndex, 0 nobody) or the call to log in.
void UpdateOperatorCaption(int operatorIndex, const WaiterRecord& waiter);

// Runs the working screen for the operator handed in; the operator logged
// in at its end.
short RunMainWindow(short operatorIndex);
// The hall shown between runs (0 at load).
int16_t& MainViewHall();

// Notice list helpers (the list is one heap block, null while empty).
int AddNotice(int hall, int table, NoticeList** list, int reservation);
void NoticeHallMask(uint32_t mask[4], const NoticeList* list);
void NoticeTableMask(uint32_t mask[32], const NoticeList* list, int hall);
int CompareNotices(const void* a, const void* b);

}  // namespace mesora

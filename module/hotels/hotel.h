#pragma once
// Bills charged to a hotel room: the configured kind of hotel program, its
// configuration dialog, the reservation of a bill, the choice of one and
// the charge itself. The host's own hotel module (kind 0) and "any
// program" (kind 1, only the room number kept in the bill) are served
// here; the file exchanges (KWHotel, DM Plaza, Biznes Hotel) in
// hotel_kwhotel.cpp, hotel_dmplaza.cpp and hotel_biznes.cpp; Chart, PMS
// Previo and Roomadmin behind hotel_peers.h.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/hotels/hotel_config.h"
#include "module/hotels/hotel_peers.h"
#include "module/inc/order_records.h"

namespace mesora {

#pragma pack(push, 1)
struct HotelReservationRecord {
  int32_t room;
  char roomSymbol[21];
  char guest[101];
  char persons[101];
  int32_t reservation;
  int32_t roomId;
  char dateFrom[9], dateTo[9], timeFrom[9], timeTo[9];
  int32_t mealLimit, mealsUsed;
  double amountLimit, amountUsed;
};
#pragma pack(pop)
static_assert(sizeof(HotelReservationRecord) == 295);

// Answers of SendBillToHotel.
inline constexpr int kHotelCharged = 0, kHotelFailed = 1, kHotelCancelled = 2, kHotelRoomEmpty = 3,
                     kHotelNoKind = 4;

// Templates of the hotel screens.
inline constexpr int kHotelConfigTemplate = 31912, kChartConfigTemplate = 31927, kPrevioConfigTemplate = 31974,
                     kKWHotelChooserTemplate = 31943, kBiznesChooserTemplate = 31914;

// The KWHotel files' reading limits.
inline constexpr size_t kKWHotelFieldLength = 255;

class CHotelDialog : public WDialogBase {
 public:
  CHotelDialog();
  ~CHotelDialog() override;

  // The configuration from section "Gastro" ("Hotel", and for kinds 4 and
  // 7 their own keys); a missing key leaves the defaults. Written back the
  // same way, only the kind's keys.
  void ReadConfig();
  int WriteConfig();
  // The configuration dialog (31912): read, shown, written on OK; the
  // dialog's answer.
  int RunConfigDialog();

  // The bill's reservation: 0 found, 1 none or no usable kind, 3 the room
  // is not occupied.
  int GetBillReservation(HotelReservationRecord* out, OrderHeaderRecord* bill, int noLimitCheck);
  // Lets the operator choose a reservation for the bill: 0 chosen (or
  // nothing to choose for this kind), else not.
  int ChooseReservation(OrderHeaderRecord* bill);
  // Charges the bill's items to the room (kHotel* answers); interactive:
  // the result is said. Without a bill the kind's test runs.
  int SendBillToHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);

  // The host's own module (kind 0): the bill's lines charged to the stay of
  // its reservation or room, all or none (kHotel* answers).
  int SendToHostHotel(const OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);
  int SendToAnyProgram(OrderHeaderRecord* bill, int interactive);
  // How many charges of the order the hotel program holds (-1: it cannot
  // tell); 0 for kinds that keep nothing to ask.
  int ChargedBefore(int identDok);

  // KWHotel (kind 2).
  int ReadKWHotelReservations(std::string* path);
  int FindKWHotelReservation(OrderHeaderRecord* bill, int* index, int noLimitCheck);
  int CheckReservationLimits(const HotelReservationRecord* reservation, const OrderHeaderRecord* bill);
  int ChooseKWHotelReservation(int* index);
  int SendToKWHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);
  // Whether the bill was charged to KWHotel: 1 charged whole, 0 not or
  // not whole (a send goes on where it stopped, never appending twice), -1
  // it cannot be told (its lines may have been taken by the hotel).
  int KWHotelCharged(int identDok);
  // DM Plaza (kind 3) and Biznes Hotel (kind 5).
  int SendToDMPlaza(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);
  int SendToBiznesHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);
  int ReadBiznesGuests();
  // Chart and PMS Previo through their members, Roomadmin through its
  // sender.
  int SendToChart(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);
  int TestChart();

  // The procedures of the screens: 31912, the choosers' commands (31943,
  // 31914), 31927, 31974, and the choosers' rows.
  int HandleEvent(short controlId, short eventCode) override;
  int HandleEvent3(short controlId, short eventCode);
  int HandleEvent5(short controlId, short eventCode);
  int HandleEvent6(short controlId, short eventCode);
  const char* HandleEvent22(int row);
  const char* HandleEvent23(int row);
  intptr_t HandleSlot(int slot, short a, short b) override;

  // The reservations (or Biznes Hotel's guests) last read; count valid.
  std::vector<HotelReservationRecord> reservations;
  int count = 0;
  Mesora2Chart chart;
  Mesora2PMSPrevio previo;
  HotelConfig config{};

 private:
  int RunScreen(int templateId, void* data, int slots);
  void ShowConfigState();
  void TestFromConfig();
  int AskForDefaults(short controlId, short eventCode, const char* question, void* data,
                     const std::function<void()>& fill);
  int running_ = 0;      // the template whose procedure runs
  int chooserRow_ = 0;   // the row a chooser highlights
  HotelChartSettings chartEdit_{};    // the settings 31927 and 31974 edit
  HotelPrevioSettings previoEdit_{};
  std::string rowText_;  // the last row text given
};

// Menu handler of "Integracja z programem ~h~otelowym".
int ShowHotelConfiguration();

}  // namespace mesora

#pragma once
// Bills charged to a hotel room: the configured kind of hotel program, the
// reservation of a bill, the choice of one and the charge itself. The
// host's own hotel module (kind 0, its stays and charges through the host's
// functions) and "any program" (kind 1, only the room number kept in the
// bill) are served here; the other kinds answer that nothing was sent.
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/inc/order_records.h"

namespace mesora {

#pragma pack(push, 1)
struct HotelConfig {
  int16_t type;
  char folder[101];
  char chartServer[41], chartDatabase[41], chartUser[41], chartPassword[41];
  char previoUrl[41], previoUser[41], previoPassword[41], previoHotel[41];
};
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
static_assert(sizeof(HotelConfig) == 431);

// Kinds of hotel program.
inline constexpr int16_t kHotelHostModule = 0, kHotelAnyProgram = 1, kHotelLastKind = 7;

// Answers of SendBillToHotel.
inline constexpr int kHotelCharged = 0, kHotelFailed = 1, kHotelCancelled = 2, kHotelRoomEmpty = 3,
                     kHotelNoKind = 4;

class CHotelDialog : public WDialogBase {
 public:
  CHotelDialog();

  // The configuration from section "Gastro" ("Hotel", and for kinds 4 and
  // 7 their own keys); a missing key leaves the defaults. Written back the
  // same way.
  void ReadConfig();
  int WriteConfig();

  // The bill's reservation: 0 found, 1 none or no usable kind, 3 the room
  // is not occupied.
  int GetBillReservation(HotelReservationRecord* out, OrderHeaderRecord* bill, int noLimitCheck);
  // Lets the operator choose a reservation for the bill: 0 chosen (or
  // nothing to choose for this kind), else not.
  int ChooseReservation(OrderHeaderRecord* bill);
  // Charges the bill's items to the room (kHotel* answers); interactive:
  // the result is said.
  int SendBillToHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);

  // The host's own module (kind 0): the bill's lines charged to the stay of
  // its reservation or room, all or none (kHotel* answers).
  int SendToHostHotel(const OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);
  // How many charges of the order the hotel program holds (-1: it cannot
  // tell); 0 for kinds that keep nothing to ask.
  int ChargedBefore(int identDok);

  HotelConfig config{};
};

}  // namespace mesora

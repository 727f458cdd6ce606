#pragma once
// PMS Previo, a hotel system with a REST interface in JSON: the current
// reservations listed (31975), the bill's guest chosen (31976) and the
// bill's items posted to that guest's account. Every call runs the curl
// program with a request and an answer file; the credentials reach curl in
// a configuration file only its user can read, never on its command line.
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "module/inc/order_records.h"

namespace mesora {

// The hotel configuration (module/hotels/hotel.h): its PMS Previo part.
struct HotelConfig;

#pragma pack(push, 1)
struct PrevioReservationRow {
  int32_t reservation;
  int32_t roomId;
  int32_t room;
  char guests[257];
};
struct PrevioGuestRow {
  int32_t guest;
  int32_t room;
  char name[65];
};
#pragma pack(pop)
static_assert(sizeof(PrevioReservationRow) == 269);
static_assert(sizeof(PrevioGuestRow) == 73);

inline constexpr int kPrevioRoomsTemplate = 31975;
inline constexpr int kPrevioGuestsTemplate = 31976;
inline constexpr int kPrevioList = 16385;

// The transport settings of the hotel web services, section "HotelWWW":
// "PlikCA" (the certificate authorities' file; empty: the system's),
// "LimitCzasu" (seconds for one request), "RoomadminAdres" (the Roomadmin
// service's address).
struct HotelWebSettings {
  std::string caFile;
  int seconds = 30;
  std::string roomadminAddress = "https://roomadmin.pl";
};
HotelWebSettings ReadHotelWebSettings();

// The room number a room's name holds: its leading number, else the number
// of its first run of digits (at most 63 characters looked at); 0 none.
int RoomNumberFromText(const char* text);

// The reservation list of an answer file: 1 with the rows (a root that is
// not an array, or an empty one: no rows), 0 after a message.
int ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(const char* answerFile, std::vector<PrevioReservationRow>* rows);
// The guests of one reservation (its room the bill's): 1 with the rows, 0
// after a message.
int ParseReservationGuests(const char* answerFile, int room, int32_t reservation, std::vector<PrevioGuestRow>* rows);

// The text quoted for a curl configuration file ("...", with '\\', '"'
// and control characters escaped).
std::string CurlConfigQuoted(const std::string& value);

class Mesora2PMSPrevio : public WDialogBase {
 public:
  Mesora2PMSPrevio();
  ~Mesora2PMSPrevio() override;

  // 1 when curl ran and ended well, 0 otherwise (told, apart from curl
  // missing). The answer file's path in *answerPath.
  int RunCurl(const char* apiPath, const char* method, const char* requestFile, std::string* answerPath);
  // 1 when the answer is an error (shown), 0 otherwise.
  int CheckErrorAnswer(const char* apiPath, const char* answerFile);
  // Nonzero when written (UTF-8, replaced whole).
  int WriteAccountItemsRequest(const char* file, const OrderHeaderRecord* bill, OrderItemRecord* const* lists,
                               const int* counts, int32_t guest);
  // 0 charged, 1 failed, 2 cancelled.
  int SendBill(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, const HotelConfig& settings);
  // 0 chosen, 1 failed, 2 cancelled.
  int ChooseReservation(int16_t* room, int32_t* reservation, const HotelConfig& settings);
  // 0 when the reservation list came without an error answer.
  int TestConnection(const HotelConfig& settings);

  int HandleEvent(short controlId, short eventCode) override;
  const char* HandleEvent12(int row);
  const char* HandleEvent13(int row);
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Orders reservation rows by room number, ascending.
  static int CompareSort(const PrevioReservationRow& a, const PrevioReservationRow& b);

  char url[41] = {}, user[41] = {}, password[41] = {}, hotel[41] = {};
  std::vector<PrevioReservationRow> reservations;
  std::vector<PrevioGuestRow> guests;

 private:
  void TakeSettings(const HotelConfig& settings);
  // GET of the current reservations: its answer file, or "" (told).
  std::string FetchReservations();

  int activeTemplate_ = 0;
  int chosen_ = -1;
  std::string rowText_;
};

}  // namespace mesora

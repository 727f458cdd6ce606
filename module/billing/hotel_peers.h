#pragma once
// The hotel programs reached through a database or a web service: Chart
// (kind 4) in its SQL Server database, PMS Previo (kind 7) through its REST
// interface and Roomadmin (kind 6) through an HTTP POST. CHotelDialog holds
// one Mesora2Chart and one Mesora2PMSPrevio and calls them with the
// configuration it read; their state lives behind Impl in their own files.
#include <cstdint>
#include <memory>

#include "module/billing/hotel_config.h"
#include "module/inc/order_records.h"

namespace mesora {

class Mesora2Chart {
 public:
  Mesora2Chart();
  ~Mesora2Chart();
  Mesora2Chart(const Mesora2Chart&) = delete;
  Mesora2Chart& operator=(const Mesora2Chart&) = delete;

  // 1 when the connection is open, else 0 after a message.
  int OpenConnection(const char* server, const char* database, const char* user, const char* password);
  void CloseConnection();
  // Charges the bill's items to a person of a room the operator picks:
  // 0 charged, 1 otherwise (also when the operator cancels).
  int SendBill(const char* server, const char* database, const char* user, const char* password,
               OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts);
  // 0 when the test query ran, 1 otherwise.
  int TestConnection(const char* server, const char* database, const char* user, const char* password);
  // How many charges of the bill (its Ident_dok at its till) Chart holds;
  // -1 when it cannot tell.
  int ChargedBefore(const HotelConfig& config, int32_t identDok, int16_t till);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

class Mesora2PMSPrevio {
 public:
  Mesora2PMSPrevio();
  ~Mesora2PMSPrevio();
  Mesora2PMSPrevio(const Mesora2PMSPrevio&) = delete;
  Mesora2PMSPrevio& operator=(const Mesora2PMSPrevio&) = delete;

  // 0 charged, 1 failed, 2 cancelled.
  int SendBill(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, const HotelConfig& settings);
  // The room and reservation of a current stay the operator picks: 0
  // chosen, 1 failed, 2 cancelled.
  int ChooseReservation(short* room, int* reservation, const HotelConfig& settings);
  // 0 when the reservation list could be fetched without an error answer.
  int TestConnection(const HotelConfig& settings);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

// Roomadmin (kind 6): the bill charged to the room its code and PIN name;
// 0 charged, 1 refused, 2 cancelled or not sent. Without a bill the test
// form runs.
int SendToRoomadmin(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts, int interactive);

}  // namespace mesora

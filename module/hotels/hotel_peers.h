#pragma once
// The hotel programs reached through a database or a web service: Chart
// (kind 4) in its SQL Server database, PMS Previo (kind 7) through its REST
// interface and Roomadmin (kind 6) through an HTTP POST. CHotelDialog holds
// one Mesora2Chart and one Mesora2PMSPrevio and calls them with the
// configuration it read.
#include <cstdint>

#include "module/hotels/hotel_chart.h"
#include "module/hotels/hotel_config.h"
#include "module/hotels/hotel_previo.h"
#include "module/hotels/hotel_roomadmin.h"
#include "module/inc/order_records.h"

namespace mesora {

// Roomadmin takes one charge of the bill's value under the reservation's
// code and PIN: the lines are not sent. Without a bill the test form runs.
inline int SendToRoomadmin(OrderHeaderRecord* bill, OrderItemRecord* const*, const int*, int) {
  return SendToRoomadmin(bill);
}

// How many charges of the bill Chart holds, -1 when it cannot tell: the
// closing then asks the person whether the bill was charged.
inline int ChartChargedBefore(const HotelConfig&, int32_t, int16_t) { return -1; }

}  // namespace mesora

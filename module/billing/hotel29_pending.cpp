// Stand-ins for the Chart, PMS Previo and Roomadmin exchanges, which are
// built elsewhere: each logs its call and answers that nothing was done.
#include "module/billing/hotel_peers.h"

#include "module/core/log.h"
#include "module/inc/trace.h"

namespace mesora {

// Gives the Chart, PMS Previo and Roomadmin routines fixed answers. Each one hands its name to
// Pending and returns a constant without reading its arguments or filling in outputs, so no call
// depends on an earlier one. The constants follow each routine's own result code, which is why
// failure is 0 in one place and 1, 2 or -1 in others.
struct Mesora2Chart::Impl {};
struct Mesora2PMSPrevio::Impl {};

namespace {
void Pending(const char* routine) { ModuleLogStep(routine, false, "nie wykonano (brak obsługi)"); }
}  // namespace

// Defined after Impl is complete, because unique_ptr<Impl> needs the whole type to destroy it;
// impl stays null.
Mesora2Chart::Mesora2Chart() = default;
Mesora2Chart::~Mesora2Chart() = default;

int Mesora2Chart::OpenConnection(const char*, const char*, const char*, const char*) {
  MESORA_TRACE(-292990);
  Pending("Mesora2Chart::OpenConnection");
  // Here 0 means no open connection, while in SendBill and TestConnection 0 means success.
  return 0;
}

void Mesora2Chart::CloseConnection() {
  MESORA_TRACE(-292991);
  Pending("Mesora2Chart::CloseConnection");
}

int Mesora2Chart::SendBill(const char*, const char*, const char*, const char*, OrderHeaderRecord*,
                           OrderItemRecord* const*, const int*) {
  MESORA_TRACE(-292992);
  Pending("Mesora2Chart::SendBill");
  return 1;
}

int Mesora2Chart::TestConnection(const char*, const char*, const char*, const char*) {
  MESORA_TRACE(-292993);
  Pending("Mesora2Chart::TestConnection");
  return 1;
}

int Mesora2Chart::ChargedBefore(const HotelConfig&, int32_t, int16_t) {
  MESORA_TRACE(-292994);
  Pending("Mesora2Chart::ChargedBefore");
  // -1 says the count is unknown; 0 would state that Chart holds no charge.
  return -1;
}

Mesora2PMSPrevio::Mesora2PMSPrevio() = default;
Mesora2PMSPrevio::~Mesora2PMSPrevio() = default;

int Mesora2PMSPrevio::SendBill(OrderHeaderRecord*, OrderItemRecord* const*, const int*, const HotelConfig&) {
  MESORA_TRACE(-292995);
  Pending("Mesora2PMSPrevio::SendBill");
  return 1;
}

int Mesora2PMSPrevio::ChooseReservation(short*, int*, const HotelConfig&) {
  MESORA_TRACE(-292996);
  Pending("Mesora2PMSPrevio::ChooseReservation");
  // The room and reservation outputs stay unwritten, so a caller must check the result before
  // reading them.
  return 1;
}

int Mesora2PMSPrevio::TestConnection(const HotelConfig&) {
  MESORA_TRACE(-292997);
  Pending("Mesora2PMSPrevio::TestConnection");
  return 1;
}

int SendToRoomadmin(OrderHeaderRecord*, OrderItemRecord* const*, const int*, int) {
  MESORA_TRACE(-292998);
  Pending("SendToRoomadmin");
  return 2;
}

}  // namespace mesora

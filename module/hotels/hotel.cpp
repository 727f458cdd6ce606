// Bills charged to a hotel room: configuration, dispatch, kinds 0 and 1.
#include "module/hotels/hotel.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <functional>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/hotel_records.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

// Controls of 31912.
constexpr int kKindRadio = 16672, kFolderLabel = 16641, kFolderField = 16642, kTestKey = 0x3D00,
              kSettingsKey = 0x3E00;
// The F11 button of 31927 and 31974.
constexpr int kDefaultsButton = 16392;
// The list of the choosers (31943, 31914).
constexpr int kChooserList = 16641;
constexpr int kYesNo = 0x2009, kYes = 0x5009;
// The reservations a buffer holds before it grows.
constexpr size_t kReservationRoom = 100;

// The bound that GetBillReservation and ChooseReservation check before they act on the configured
// kind. SendBillToHotel does not call it: the default branch of its switch answers kHotelNoKind
// instead. A new kind therefore needs both a raised kHotelLastKind and its own case there.
bool KnownKind(int type) { return type >= 0 && type <= kHotelLastKind; }

void SayNoKind() { ShowMessageBox("Uwaga", "Nie ustawiono typu programu hotelowego", 0x2001); }

// Runs the procedure's template and keeps track of which one is running.
class RunningScreen {
 public:
  // Saves the id that was running, because screens nest. With the Chart settings opened from the
  // configuration, the id goes 0, 31912, 31927, and then back to 31912 and 0 as each object is
  // destroyed. Without the way back, events of the outer dialog would go to the inner one's
  // procedure.
  RunningScreen(int* running, int templateId) : running_(running), previous_(*running) { *running = templateId; }
  ~RunningScreen() { *running_ = previous_; }
  // A copy would restore the old id a second time when destroyed, so copying is ruled out.
  RunningScreen(const RunningScreen&) = delete;
  RunningScreen& operator=(const RunningScreen&) = delete;

 private:
  int* running_;
  int previous_;
};

}  // namespace

// Starts with 100 zeroed records while count stays 0. The vector's size is only room; how many
// entries are valid is told by count alone, so loops and index checks must use count.
CHotelDialog::CHotelDialog() : reservations(kReservationRoom) { MESORA_TRACE(-5270); }

CHotelDialog::~CHotelDialog() = default;

void CHotelDialog::ReadConfig() {
  MESORA_TRACE(-5271);
  ReadHotelConfig(config);
}

int CHotelDialog::WriteConfig() {
  MESORA_TRACE(-5272);
  return WriteHotelConfig(config);
}

// The id has to be set before the dialog starts, since HandleSlot picks the procedure by running_.
// The configuration and settings screens ask for one slot, for events; a chooser such as Biznes
// Hotel's asks for two, the second giving the rows of its list.
int CHotelDialog::RunScreen(int templateId, void* data, int slots) {
  MESORA_TRACE(-292910);
  RunningScreen running(&running_, templateId);
  return RunDialogWithSlots(this, templateId, data, slots);
}

int CHotelDialog::RunConfigDialog() {
  MESORA_TRACE(-292911);
  ReadConfig();
  const int answer = RunScreen(kHotelConfigTemplate, &config, 1);
  if (answer == dialogs::kOk && WriteConfig() != 0)
    ShowMessageBox("Uwaga", "Nie można zapisać konfiguracji programu hotelowego."_mz, 0x2001);
  // Tells how the dialog was closed, not whether the configuration was stored: after a failed
  // write the operator sees the message and the answer is still kOk.
  return answer;
}

int ShowHotelConfiguration() {
  MESORA_TRACE(-292912);
  auto hotel = std::make_unique<CHotelDialog>();
  return hotel->RunConfigDialog();
}

// One object serves all the hotel screens, so the slot number tells events from list rows and
// running_ tells which screen is asking. Slots other than these two go to the base class.
intptr_t CHotelDialog::HandleSlot(int slot, short a, short b) {
  MESORA_TRACE(-292913);
  if (slot == dialogs::kEventSlot) {
    switch (running_) {
      case kChartConfigTemplate: return GuardedDialogEvent(a, b, [&] { return HandleEvent5(a, b); });
      case kPrevioConfigTemplate: return GuardedDialogEvent(a, b, [&] { return HandleEvent6(a, b); });
      case kKWHotelChooserTemplate:
      case kBiznesChooserTemplate: return GuardedDialogEvent(a, b, [&] { return HandleEvent3(a, b); });
      default: return GuardedDialogEvent(a, b, [&] { return HandleEvent(a, b); });
    }
  }
  if (slot == dialogs::kEventSlot + 1) {
    return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
      // A negative row asks for the number of rows, any other for that row's text. The text from
      // HandleEvent22 lives in rowText_, so the pointer holds only until the next row is asked
      // for.
      if (a < 0) return count;
      const char* text = running_ == kBiznesChooserTemplate ? HandleEvent22(a) : HandleEvent23(a);
      return reinterpret_cast<intptr_t>(text);
    });
  }
  return WDialogBase::HandleSlot(slot, a, b);
}

// Sets the closed state first and then opens what the kind needs. Changing from KWHotel to Chart
// thus hides the folder again and enables the settings key, with no need to know the kind chosen
// before.
void CHotelDialog::ShowConfigState() {
  MESORA_TRACE(-292914);
  HostSetControlFlag(kSettingsKey, dialogs::kDisabled, 1);
  HostSetControlFlag(kFolderLabel, dialogs::kHidden, 1);
  HostSetControlFlag(kFolderField, dialogs::kHidden, 1);
  switch (config.type) {
    case kHotelHostModule:
    case kHotelAnyProgram:
    case kHotelRoomadmin:
      break;
    case kHotelChart:
    case kHotelPrevio:
      HostSetControlFlag(kSettingsKey, dialogs::kDisabled, 0);
      break;
    case kHotelKWHotel:
    case kHotelDMPlaza:
    case kHotelBiznes:
      HostSetControlFlag(kFolderLabel, dialogs::kHidden, 0);
      HostSetControlFlag(kFolderField, dialogs::kHidden, 0);
      break;
    default:
      ShowMessageBoxF("Uwaga", "Niezdefiniowany typ hotelu (%d).", 0x2001, static_cast<int>(config.type));
      break;
  }
}

// Tests the configuration as it stands in the dialog, saved or not. For Chart and PMS Previo the
// connection is tried directly; the other kinds go through SendBillToHotel without a bill, which
// then runs the kind's own check.
void CHotelDialog::TestFromConfig() {
  MESORA_TRACE(-292915);
  if (config.type == kHotelChart || config.type == kHotelPrevio) {
    const int answer = config.type == kHotelChart ? TestChart() : previo.TestConnection(config);
    ShowMessageBox("Uwaga", answer == 0 ? "Komunikacja z programem hotelowym OK" : "Błąd komunikacji z programem hotelowym"_mz,
                   0x2001);
    return;
  }
  // Empties the list left by an earlier reading, so the test starts with no valid reservation; the
  // kind's reader fills it again if it needs to.
  reservations.assign(kReservationRoom, HotelReservationRecord{});
  count = 0;
  // The null bill keeps SendBillToHotel from reading the stored configuration over the edited one,
  // and interactive 0 keeps it from adding its own failure message to the one shown below.
  const int answer = SendBillToHotel(nullptr, nullptr, nullptr, 0);
  ShowMessageBox("uwaga",
                 answer == kHotelCharged ? "Kwota zamówienia została przesłana prawidłowo do programu hotelowego"_mz
                                         : "Błąd komunikacji z programem hotelowym"_mz,
                 0x2001);
}

int CHotelDialog::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-292916);
  if (eventCode != dialogs::kStart && eventCode != dialogs::kCommand) return dialogs::kDefault;
  // Has to come before the decisions below: they look at config.type and config.folder, which must
  // hold what the operator has just chosen. It also comes before the return for OK, so
  // RunConfigDialog writes the latest values.
  HostUpdateDialogData(&config, dialogs::kControlsToData);
  if (eventCode == dialogs::kCommand && (controlId == dialogs::kOk || controlId == dialogs::kCancel))
    return dialogs::kDefault;
  if (eventCode == dialogs::kCommand) {
    if (controlId == kTestKey) {
      TestFromConfig();
      return dialogs::kHandled;
    }
    if (controlId == kSettingsKey) {
      // Edited aside: a cancel leaves them as they were.
      if (config.type == kHotelChart) {
        // The copy is a member, not a local, because HandleEvent5 fills the same chartEdit_ with
        // defaults while the screen runs. OK there changes only config in memory; the stored
        // configuration changes when the outer dialog is closed with OK.
        chartEdit_ = config.chart;
        if (RunScreen(kChartConfigTemplate, &chartEdit_, 1) == dialogs::kOk) config.chart = chartEdit_;
      }
      if (config.type == kHotelPrevio) {
        previoEdit_ = config.previo;
        if (RunScreen(kPrevioConfigTemplate, &previoEdit_, 1) == dialogs::kOk) config.previo = previoEdit_;
      }
      return dialogs::kHandled;
    }
    // Fills in the folder only when it is empty, so a path typed earlier survives a change of kind
    // and back.
    if (controlId == kKindRadio && (config.type == kHotelAnyProgram || config.type == kHotelKWHotel) &&
        config.folder[0] == 0)
      PutText(config.folder, kHotelDefaultFolder);
  }
  ShowConfigState();
  if (eventCode == dialogs::kStart) return dialogs::kDefault;
  // Sends config back to the controls, so that a folder filled in above becomes visible. On kStart
  // the method has already returned, with only the control flags set.
  HostUpdateDialogData(&config, dialogs::kDataToControls);
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  return dialogs::kShowData;
}

// The Chart and PMS Previo settings: F11 puts in the defaults.
int CHotelDialog::HandleEvent5(short controlId, short eventCode) {
  MESORA_TRACE(-292917);
  return AskForDefaults(controlId, eventCode, "Zastąpić bieżącą konfigurację konfiguracją domyślną?"_mz, &chartEdit_,
                        [this] { FillChartDefaults(chartEdit_); });
}

int CHotelDialog::HandleEvent6(short controlId, short eventCode) {
  MESORA_TRACE(-292918);
  return AskForDefaults(controlId, eventCode, "Zastąpić bieżącą konfigurację konfiguracją demo?"_mz, &previoEdit_,
                        [this] { FillPrevioDemo(previoEdit_); });
}

// The pointer in data must be the record that fill writes, since that record is copied to the
// controls afterwards. An answer other than yes leaves it untouched but still counts as handled.
// The new values reach config only if the settings screen is then closed with OK.
int CHotelDialog::AskForDefaults(short controlId, short eventCode, const char* question, void* data,
                                 const std::function<void()>& fill) {
  MESORA_TRACE(-292924);
  if (eventCode != dialogs::kCommand || controlId != kDefaultsButton) return dialogs::kDefault;
  if (ShowMessageBox("Uwaga", question, kYesNo) != kYes) return dialogs::kHandled;
  fill();
  HostUpdateDialogData(data, dialogs::kDataToControls);
  return dialogs::kShowData;
}

// The choosers' commands become key presses of the same code.
int CHotelDialog::HandleEvent3(short controlId, short eventCode) {
  MESORA_TRACE(-292919);
  // Read on each event, before the filter below, so chooserRow_ follows the highlight as it moves.
  // A selection outside 0 to count - 1, as with an empty list, leaves the last good row in place.
  const int row = HostGetControlSelection(kChooserList);
  if (row >= 0 && row < count) chooserRow_ = row;
  if (eventCode != dialogs::kCommand || controlId == dialogs::kOk || controlId == dialogs::kCancel)
    return dialogs::kDefault;
  HostPushKey(controlId);
  return 16385;
}

int CHotelDialog::GetBillReservation(HotelReservationRecord* out, OrderHeaderRecord* bill, int noLimitCheck) {
  MESORA_TRACE(-5273);
  ReadConfig();
  // Cleared before the checks, so a caller that gets 1 finds zeros and not data of an earlier
  // bill.
  if (out) std::memset(out, 0, sizeof *out);
  if (!KnownKind(config.type)) {
    SayNoKind();
    return 1;
  }
  if (!bill || !out) return 1;
  if (config.type == kHotelKWHotel) {
    int index = 0;
    if (FindKWHotelReservation(bill, &index, noLimitCheck) != 0) return 1;
    const HotelReservationRecord& r = reservations[static_cast<size_t>(index)];
    out->room = r.room;
    out->reservation = r.reservation;
    out->amountLimit = r.amountLimit;
    return 0;
  }
  if (config.type != kHotelHostModule) return 1;
  // The host's own hotel module: the stay of the bill's reservation.
  out->room = bill->NrPokoju;
  out->amountLimit = bill->LimitKwoty;
  out->reservation = bill->IdRezerwacjiHotel;
  hosthotel::StayRecord stay{};
  // With answer 3 the record is partly filled: room, limit and reservation come from the bill,
  // while the guest stays empty.
  if (HostFindStayByReservation(&stay, bill->IdRezerwacjiHotel) != 0) return 3;
  // Copies the full 101 bytes of the destination, so stay.guest must be at least that long. The
  // last byte is then set to zero, which leaves at most 100 characters of the name.
  std::memcpy(out->guest, stay.guest, sizeof out->guest);
  out->guest[sizeof out->guest - 1] = 0;
  return 0;
}

int CHotelDialog::ChooseReservation(OrderHeaderRecord* bill) {
  MESORA_TRACE(-5274);
  ReadConfig();
  if (!KnownKind(config.type)) {
    SayNoKind();
    return 4;
  }
  if (config.type == kHotelHostModule) {
    hosthotel::StayRecord stay{};
    const int answer = HostChooseHotelStay(&stay);
    if (answer == 0 && bill) {
      bill->IdRezerwacjiHotel = stay.number;
      bill->NrPokoju = stay.room;
    }
    return answer;
  }
  if (config.type == kHotelKWHotel) {
    std::string path;
    if (ReadKWHotelReservations(&path) != 0) {
      ShowMessageBoxF("uwaga", "Brak pliku wymiany informacji:\n%s", 0x2001, path.c_str());
      return 2;
    }
    int index = 0;
    const int answer = ChooseKWHotelReservation(&index);
    // No valid row means nothing was chosen, so an answer of 0 becomes 2 and the caller cannot
    // take it for success. The check also guards the indexing below.
    if (index < 0 || index >= count) return answer == 0 ? 2 : answer;
    const HotelReservationRecord& r = reservations[static_cast<size_t>(index)];
    // Checked before the bill is touched: a refused reservation leaves its old room, reservation
    // and limit.
    if (CheckReservationLimits(&r, bill) != 0) return 2;
    if (bill) {
      bill->IdRezerwacjiHotel = r.reservation;
      int room = r.room;
      // Some reservations carry the room only as a symbol. "A12/3" gives 12; a symbol without
      // digits leaves 0.
      if (room == 0) {
        // The first run of digits of the room's symbol.
        const char* digits = std::strpbrk(r.roomSymbol, "0123456789");
        room = digits ? std::atoi(digits) : 0;
      }
      bill->NrPokoju = static_cast<int16_t>(room);
      bill->LimitKwoty = r.amountLimit;
    }
    return answer;
  }
  if (config.type == kHotelPrevio) {
    short room = 0;
    int reservation = 0;
    const int answer = previo.ChooseReservation(&room, &reservation, config);
    if (answer == 0 && bill) {
      bill->NrPokoju = room;
      bill->IdRezerwacjiHotel = reservation;
    }
    return answer;
  }
  // The remaining kinds have nothing to pick at this point and leave the bill as it was. Biznes
  // Hotel, for one, offers its guests only during an interactive send.
  return 0;
}

int CHotelDialog::SendBillToHotel(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                                  int interactive) {
  MESORA_TRACE(-5275);
  // A real bill is charged by the stored configuration, read afresh each time. Without a bill the
  // caller's config is kept, which lets the dialog test settings not yet saved.
  if (bill) ReadConfig();
  int answer = kHotelFailed;
  switch (config.type) {
    case kHotelHostModule: answer = SendToHostHotel(bill, lists, counts); break;
    case kHotelAnyProgram: answer = SendToAnyProgram(bill, interactive); break;
    case kHotelKWHotel: answer = SendToKWHotel(bill, lists, counts, interactive); break;
    case kHotelDMPlaza: answer = SendToDMPlaza(bill, lists, counts, interactive); break;
    case kHotelChart: answer = SendToChart(bill, lists, counts); break;
    case kHotelBiznes: answer = SendToBiznesHotel(bill, lists, counts, interactive); break;
    case kHotelRoomadmin: answer = SendToRoomadmin(bill, lists, counts, interactive); break;
    case kHotelPrevio: answer = bill ? previo.SendBill(bill, lists, counts, config) : previo.TestConnection(config); break;
    default: answer = kHotelNoKind; break;
  }
  // A cancelled send gets no message here, and neither does a successful one; the caller learns of
  // both from the answer.
  if (interactive) {
    if (answer == kHotelFailed) ShowMessageBox("Uwaga", "Błąd dopisania do rezerwacji hotelowej"_mz, 0x2001);
    if (answer == kHotelRoomEmpty) ShowMessageBox("Uwaga", "Pokój nie jest aktualnie zajęty."_mz, 0x2001);
    if (answer == kHotelNoKind) SayNoKind();
  }
  return answer;
}

int CHotelDialog::SendToAnyProgram(OrderHeaderRecord* bill, int interactive) {
  MESORA_TRACE(-292920);
  // Only the room number is kept in the bill.
  if (!bill) return kHotelFailed;
  // The reservation number serves as a fallback because this method stores the room there too, so
  // a repeated send offers the same number again.
  int offered = bill->NrPokoju > 0 ? bill->NrPokoju : bill->IdRezerwacjiHotel;
  if (interactive) offered = HostNumberPad("Podaj numer pokoju", 9999, 0, offered);
  // Applies to a number taken from the bill as well as a typed one. Without the operator, a bill
  // with no room and reservation 12000 ends as cancelled and stays unchanged. The upper limit also
  // makes the int16_t cast below exact.
  if (offered < 1 || offered > 9999) return kHotelCancelled;
  bill->NrPokoju = static_cast<int16_t>(offered);
  bill->IdRezerwacjiHotel = offered;
  return kHotelCharged;
}

int CHotelDialog::SendToChart(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-292921);
  if (!bill) return TestChart();
  const HotelChartSettings& c = config.chart;
  return chart.SendBill(c.server, c.database, c.user, c.password, bill, lists, counts) == 0 ? kHotelCharged
                                                                                             : kHotelFailed;
}

int CHotelDialog::TestChart() {
  MESORA_TRACE(-292922);
  const HotelChartSettings& c = config.chart;
  return chart.TestConnection(c.server, c.database, c.user, c.password);
}

int CHotelDialog::SendToHostHotel(const OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts) {
  MESORA_TRACE(-5276);
  // 1. The stay: the bill's reservation, else its room; without a bill
  // the operator picks one (the configuration's test).
  hosthotel::StayRecord stay{};
  if (!bill) {
    if (const int answer = HostChooseHotelStay(&stay)) return answer;
    return kHotelCharged;
  }
  if (bill->IdRezerwacjiHotel != 0) {
    // The reservation takes precedence: if it has no stay, the room is not tried, even when the
    // bill names one.
    if (HostFindStayByReservation(&stay, bill->IdRezerwacjiHotel) != 0) return kHotelRoomEmpty;
  } else if (bill->NrPokoju != 0) {
    if (HostFindStayByRoom(&stay, bill->NrPokoju) != 0) return kHotelRoomEmpty;
  } else {
    return kHotelRoomEmpty;
  }
  // 2-5. One charge per line, all stored or none.
  std::vector<hosthotel::ChargeRecord> charges;
  for (int list = 0; list < 3; ++list)
    for (int i = 0; lists && counts && i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      hosthotel::ChargeRecord c{};
      // The record was zeroed when created and the copy stops one byte short, so the name stays
      // terminated even when it fills the field.
      std::memcpy(c.name, item.Nazwa, sizeof c.name - 1);
      c.quantity = item.Ilosc;
      c.price = item.CenaBrutto;
      c.vat = static_cast<int16_t>(item.Vat);
      c.room = stay.room;
      c.orderNumber = bill->NrZamowienia;
      c.identDok = bill->IdentDok;
      c.warehouse = item.NrMag;
      c.product = static_cast<int16_t>(item.Identyfikator);
      HostFillStayCharge(&c, &stay);
      charges.push_back(c);
    }
  // A bill without lines, or with null lists or counts, has nothing to store and counts as
  // charged; the host is not called.
  if (charges.empty()) return kHotelCharged;
  // The lines are gathered first and handed over in a single call. Appending them one at a time
  // could leave part of the bill on the stay after a failure, and a repeated send would then
  // double that part.
  return HostAppendStayCharges(&stay, charges.data(), static_cast<int>(charges.size())) == 0 ? kHotelCharged
                                                                                              : kHotelFailed;
}

// Reads the stored configuration first, so the answer concerns the kind configured now, not the
// one in use when the order was sent.
int CHotelDialog::ChargedBefore(int identDok) {
  MESORA_TRACE(-5277);
  ReadConfig();
  switch (config.type) {
    case kHotelHostModule: return HostStayChargeCount(identDok);
    case kHotelKWHotel: return KWHotelCharged(identDok);
    case kHotelChart: return ChartChargedBefore(config, identDok, static_cast<int16_t>(*HostWorkstationNumber()));
    // Kind 1 keeps nothing a second sending would double; the others
    // cannot be asked.
    case kHotelAnyProgram: return 0;
    default: return -1;
  }
}

}  // namespace mesora

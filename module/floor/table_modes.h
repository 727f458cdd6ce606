#pragma once
// What a tap on a table of the working screen does: the waiter first picks
// a table mode (order, move, join, transfer, bill, split, ...) and then
// taps a table; after the action the screen re-reads the hall's open bills
// and falls back to the waiter's default mode. The other buttons of the
// working screen (info, open and closed bills of the hall, the drawer, cash
// in and out) are handled here too.
#include <cstdint>

#include "module/inc/order_records.h"

namespace mesora {

class CGlowneOkno;

enum TableMode : int16_t {
  ModeUnset = 0,
  ModeOrder = 1,
  ModeMoveTable = 2,
  ModeJoinTables = 3,
  ModeTransfer = 4,
  ModeBill = 5,
  ModeNextOrder = 6,
  ModeSplit = 7,
  ModeClosedBills = 8,
  ModeDelivered = 9,
  ModeLimit = 10,
  ModePersons = 11,
  ModeCustomer = 12,
  ModeRemoveFinished = 13,
  ModeHotelGuest = 14,
  ModeReservation = 15,
};

struct TableModeInfo {
  int mode;
  int command;          // the button that chooses it
  const char* caption;  // module code page
  const char* hint;     // shown once chosen
  int rightBit;         // bit of the waiter's rights word 2, -1 none
};
// The mode's entry; an unknown mode has the caption "Nieznany tryb
// działania", no command and no hint.
const TableModeInfo& TableModeInfoOf(int mode);
// The mode a button chooses, -1 when it chooses none (the frame and
// caption controls choose mode 0).
int TableModeOfCommand(int command);

// Further rights of a waiter (rights word 3) over another waiter's orders.
inline constexpr uint16_t kRightMoveOthers = 0x0001;
inline constexpr uint16_t kRightJoinOthersAway = 0x0002;  // another's order as the joined one
inline constexpr uint16_t kRightJoinIntoOthers = 0x0004;
inline constexpr uint16_t kRightActOnOthers = 0x0008;     // transfer, dish carried, limit, persons, customer, remove
inline constexpr uint16_t kRightTransferConsent = 0x0080;  // the receiving waiter confirms a transfer

// Answers of the working screen's event procedure.
inline constexpr int kTableRedraw = 0x1002;
inline constexpr int kTableRefused = 0x4001;
// HandleViewCommand: not one of the screen's commands.
inline constexpr int kNotViewCommand = -32768;

// The tap on the table button controlId in the mode.
int HandleTableCommand(CGlowneOkno* view, int controlId, int mode);
// A mode chosen, or another button of the screen: the event's answer, or
// kNotViewCommand.
int HandleViewCommand(CGlowneOkno* view, int controlId);

// The lines of an order joined into another take numbers after the other's:
// item numbers (non-zero) move up by itemShift, set numbers (non-zero) by
// setShift.
void ShiftJoinedLines(OrderItemRecord* lines, int count, int itemShift, int setShift);

class COpcjeOgolne;
// The cash declaration a station may require before an operator works on
// a table lives with the shift's start, above the floor: the start-up
// installs it (true when work may go on); without one work goes on.
using CashDeclarationCheck = bool (*)(COpcjeOgolne& options, int operatorNo);
void SetCashDeclarationCheck(CashDeclarationCheck check);

}  // namespace mesora

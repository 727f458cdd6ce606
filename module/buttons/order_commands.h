#pragma once
// The order window's commands: the table of the commands that may stand on
// the function-button bar or be given to a function key, and the control
// ids the window's handler acts on.
#include <cstdint>

namespace mesora {

// One command of the table (a native layout: the table is module data).
struct OrderCommand {
  int32_t id;          // the control id event 1 carries; -1 an empty record
  int32_t picture;     // picture of the host's picture cache, -1 none
  int32_t picture2;    // second picture, -1 none
  const char* caption; // module code page, renderer codes; may be null
  int32_t zero;        // always 0
  const char* tooltip; // lines separated by line feeds; may be null
};

inline constexpr int kOrderCommandLeadingEmpty = 3;
inline constexpr int kOrderCommandEntries = 96;

// The first of the three empty records; the commands follow them and a
// record of zeros ends the table.
OrderCommand* OrderCommandTable();
// The n-th record counted from the first empty record (so n = 3 is the set
// switch, entry 0), null outside the table.
OrderCommand* GetOrderCommand(int n);
// The commands that may stand on the bar (entries 1 on): 95.
int OrderCommandCount();
// The record of a control id, null when the table has none.
OrderCommand* FindOrderCommand(int controlId);
// Gives a command its caption and pictures (captions of toggling
// commands); a control of the running window with that id shows it. 0 when
// the table has the command, -1 otherwise.
int SetOrderCommandLook(int controlId, const char* caption, int picture, int picture2);

// Keys the general settings give commands to: F1-F10, F11 and "@".
inline constexpr int kKeyF1 = 0x3B00;
inline constexpr int kKeyF10 = 0x4400;
inline constexpr int kKeyF11 = 0x8500;
inline constexpr int kKeyAt = 0x0040;
// The index of the key's command setting (0-11), -1 for other keys.
int FunctionKeySlot(int key);

// Control ids of the order window's commands.
enum OrderCommandId : int {
  kCmdButtons = 0x45C1,
  kCmdExit = 0x4401,
  kCmdToKitchen = 0x419B,
  kCmdBill = 0x419C,
  kCmdPreBill = 0x419E,
  kCmdDeleteOrder = 0x419D,
  kCmdKitchenMessage = 0x419F,
  kCmdWeightByCode = 0x41A0,
  kCmdReadWeight = 0x41A1,
  kCmdSearchByName = 0x45C2,
  kCmdSearchByCode = 0x45C3,
  kCmdOpenDrawer = 0x415B,
  kCmdCashIn = 0x415C,
  kCmdCashOut = 0x415D,
  kCmdLineToKitchen = 0x415F,
  kCmdNewOrder = 0x4152,
  kCmdDiscountCard = 0x4153,
  kCmdCardUnload = 0x4181,
  kCmdCardCheck = 0x4182,
  kCmdCardWithdraw = 0x4183,
  kCmdCardTopUp = 0x418E,
  kCmdCloseNonFiscal = 0x4154,
  kCmdOrderCopy = 0x4157,
  kCmdPriceLevel1 = 0x4147,
  kCmdPriceLevel2 = 0x4148,
  kCmdPriceLevel3 = 0x4149,
  kCmdPriceLevel4 = 0x4188,
  kCmdPriceLevel5 = 0x4189,
  kCmdCloseCash = 0x414D,
  kCmdCloseCard = 0x414E,
  kCmdCloseVoucher = 0x414F,
  kCmdCloseTransfer = 0x4150,
  kCmdMacro1 = 0x413D,
  kCmdMacro7 = 0x4143,
  kCmdDiscountAll = 0x4166,
  kCmdSurchargeAll = 0x4167,
  kCmdEvents = 0x4168,
  kCmdJoinSimilar = 0x4169,
  kCmdAmountDiscount = 0x416A,
  kCmdLineDiscount = 0x4179,
  kCmdTableChoice = 0x4180,
  kCmdSendToTv = 0x4187,
  kCmdFire = 0x414A,
  kCmdDelivery = 0x41A2,
  kCmdNonFiscalBill = 0x418B,
  kCmdTare = 0x418C,
  kCmdZero = 0x418D,
  kCmdChargeTime = 0x4190,
  kCmdCloseHotel = 0x4191,
  kCmdKitchenPreview = 0x4193,
  kCmdReady = 0x4194,
  kCmdRemoveFromKitchen = 0x4198,
  kCmdTip = 0x4199,
  kCmdSendToStation = 0x41A6,
  kCmdNoteOfLastLine = 0x41A4,
  kCmdPayCash = 0x41A7,
  kCmdPayCard = 0x41A8,
  kCmdPayVoucher = 0x41A9,
  kCmdNip = 0x41B0,
  kCmdUserProgram = 0x4163,
  kCmdReturnAll = 0x417C,
  kCmdListSwitch = 0x410B,
  kCmdOrderLabel = 0x4123,
  kCmdNameTapSwitch = 0x41A3,
  kCmdLogin = 0x4407,
  kCmdPinLogin = 0x4122,  // "PIN" beside the operator field
  kCmdClock = 0x45C0,
  kCmdKeyboard = 0x45C4,
  kCmdKeyboard2 = 0x45C5,
  kCmdSymbol = 0x45C7,
  kCmdTaken = 0x4165,
  kCmdSetComponents = 0x415E,
  kCmdAddOns = 0x419A,
  kCmdFinishPreset = 0x0017,
  kCmdDefinedDiscounts = 0x41AB,
};

}  // namespace mesora

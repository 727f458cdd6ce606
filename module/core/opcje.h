#pragma once
#include "module/inc/group_bits.h"
// General settings of the module: the shared record 183 of the host's
// configuration records, records 190 and 278, the station's section
// "Gastro" of the host's settings store, the look configuration of the
// order screen's product buttons and one field of the host's own general
// settings record (table 64).
//
// A COpcjeOgolne is built wherever a setting is needed: building it reads
// everything, and nothing is written back unless Save is called. What was
// read is kept for the process and taken again while none of the files it
// came from changed (a look at their stamps, no read).
#include <cstddef>
#include <cstdint>

#include "hostapi/look_font.h"
#include "module/core/time_charges.h"

namespace mesora {

#pragma pack(push, 1)

// Host configuration record 183: settings shared by every station.
struct GastroOptionsRecord {
  char restartDate[9];             // 0: date of the last daily restart of order numbering
  uint16_t numberingFlags;         // 9
  uint16_t orderCounter;           // 11: the number the next order gets
  uint16_t shiftNumber;            // 13
  uint16_t kitchenSettings;        // 15
  uint16_t cashDeclaredFlag;       // 17: bit 0 station-wide cash declared
  uint8_t happyHours[5 * 103];     // 19
  uint8_t unused534[48];           // 534
  uint16_t kitchenSettings2;       // 582
  uint8_t waiterReports[25];       // 584: bit n = operator n's waiter report printed
  uint8_t cashDeclarations[25];    // 609: bit n = operator or station n declared cash
  uint16_t restaurantOptions;      // 634
  uint16_t fiscalErrorMode;        // 636
  uint16_t setOptions;             // 638
  uint16_t auxSetPriceLevel;       // 640
  double zoneCommissionThreshold;  // 642
  uint16_t keyCommands[12];        // 650: F1-F11 and "#"
  char shiftStartDate[9];          // 674: empty = no shift open
  char shiftStartTime[9];          // 683
  int32_t deliveryProduct;         // 692
  int32_t deliveryWarehouse;       // 696
  uint16_t reservationCounter;     // 700
  double deliveryCostThreshold;    // 702
  uint16_t maxOrderNumber;         // 710: 0 = 9999, 0xFFFF = numbering off
  uint16_t unused712;              // 712
  uint16_t timeOptions;            // 714
  TimeTariff tariffs[3];           // 716
  int32_t colours[32];             // 776
  uint16_t modulePrinter;          // 904
  uint16_t handheldPrinter;        // 906
  double tipPercent;               // 908
  uint16_t disabledKeys;           // 916
  uint16_t deliveryOptions;        // 918
  uint16_t tipExemption;           // 920
};
static_assert(sizeof(GastroOptionsRecord) == 922);
static_assert(offsetof(GastroOptionsRecord, waiterReports) == 584);
static_assert(offsetof(GastroOptionsRecord, restaurantOptions) == 634);
static_assert(offsetof(GastroOptionsRecord, shiftStartDate) == 674);
static_assert(offsetof(GastroOptionsRecord, reservationCounter) == 700);
static_assert(offsetof(GastroOptionsRecord, maxOrderNumber) == 710);
static_assert(offsetof(GastroOptionsRecord, tariffs) == 716);
static_assert(offsetof(GastroOptionsRecord, colours) == 776);
static_assert(offsetof(GastroOptionsRecord, tipPercent) == 908);

// Host configuration record 190: the general descriptions of invoices.
struct GeneralDescription {
  char text[121];
  char code[21];  // PKWIU
};
struct GeneralDescriptionsRecord {
  GeneralDescription entries[3];  // basic VAT, reduced VAT, other rates
};
static_assert(sizeof(GeneralDescriptionsRecord) == 426);

// Host configuration record 278: ten bit strings, one per super-group;
// bit i says that product group i (0-449) belongs to it.
struct GroupMasksRecord {
  uint8_t bits[10][57];
};
static_assert(sizeof(GroupMasksRecord) == 570);

// Data record of the local options page.
struct LocalOptionsPage {
  int16_t markerProducts;
  uint16_t orderOptions;
  uint16_t stockOptions;
  uint16_t productionOption;  // kept in the host's general settings record
  int16_t markerPlugins;
  char userProgram[101];
  uint16_t userProgramFlags;
  char programs[7][101];  // EnterProgram .. BeforeRachunekPrint
  int16_t markerLook;
  uint16_t groupOrder;
  uint16_t productOrder;
  uint16_t addonOrder;
  uint16_t setComponentOrder;
  uint16_t barcodeOrder;
  uint16_t captionCase;
  uint16_t productButtonContent;
  char fontTexts[3][64];
  char pictureFolder[260];
  uint16_t pictureScale;
  uint16_t openBillsOrder;
  uint16_t ownOrdersFirst;
  int16_t markerOther;
  uint16_t defaultPriceLevel;
  uint16_t otherOptions;
  int16_t markerPrint;
  uint16_t printOptions;
  uint16_t fiscaliseDocuments;
  uint16_t generalInvoiceWarehouseDocument;
  int16_t markerAlarms;
  uint16_t alarmOptions;
  char alarmSound[101];
  int16_t markerStation;
  int16_t stationNumber;
};
static_assert(sizeof(LocalOptionsPage) == 1417);

// Data record of the login page.
struct LoginOptionsPage {
  int16_t marker;
  uint16_t loginMode;
  uint16_t readerPort;  // 0 none, n = COMn
  char readerFile[121];
  uint16_t adapterType;
  uint16_t autoLogout;
  int16_t markerEnd;
};
static_assert(sizeof(LoginOptionsPage) == 133);

// Data record of the global options page (fields of record 183).
struct GlobalOptionsPage {
  int16_t markerNumbering;
  uint16_t orderNumber;
  uint16_t shiftNumber;
  uint16_t maxOrderNumber;
  char shiftStartDate[9];
  char shiftStartTime[9];
  uint16_t numberingFlags;
  int16_t markerSuperGroups;
  int16_t markerOptions;
  uint16_t restaurantOptions;
  double tipPercent;
  uint16_t tipExemption;
  int16_t markerFiscal;
  uint16_t fiscalErrorMode;
  uint16_t modulePrinter;
  uint16_t handheldPrinter;
  int16_t markerSets;
  uint16_t setOptions;
  uint16_t auxSetPriceLevel;
  int16_t markerTakeaway;
  double zoneCommissionThreshold;
  double deliveryCostThreshold;
  uint16_t deliveryOptions;
  int16_t markerKeys;
  uint16_t keyCommands[12];
  uint16_t disabledKeys;
  int16_t markerReservations;
  uint16_t reservationNumber;
  int16_t reservationNotice;
  int16_t markerExtra;
  uint16_t hiddenListValue;
  uint16_t timeOptions;
  TimeTariff tariffs[3];
  char testMoments[4][9];  // date from, date to, time from, time to
  double testResult;
};
static_assert(sizeof(GlobalOptionsPage) == 222);

struct OptionsData {
  LocalOptionsPage local;
  uint8_t readerPortSettings[12];
  uint16_t warehouses[100];
  uint16_t groups[451];
  GeneralDescriptionsRecord descriptions;
  // Proximity reader: mode, start byte, stop byte, bytes to read, sending
  // interval (ms), option bits.
  int16_t proximity[6];
  uint16_t magneticOptions;
  uint16_t oneWireMode;
  uint16_t magneticType;
  // Keyboard-emulating magnetic reader: type, tracks 1-3, read time (ms).
  uint16_t keyboardMagnetic[5];
  uint16_t meraMode;
  char meraCode[41];
  uint16_t furtherReaderValue;
  LoginOptionsPage login;
  GlobalOptionsPage global;
  GroupMasksRecord groupMasks;
  uint16_t superGroups[10][451];
  int32_t deliveryProduct;
  int32_t deliveryWarehouse;
  int32_t colours[32];
  uint8_t reserved[2];
};
static_assert(sizeof(OptionsData) == 13113);
static_assert(offsetof(OptionsData, login) == 3030);
static_assert(offsetof(OptionsData, global) == 3163);

#pragma pack(pop)

// Numbering flags of record 183.
enum NumberingFlag : uint16_t {
  kRestartDaily = 0x01,
  kRestartOnShift = 0x02,
  kCashDeclarationRequired = 0x04,
  kCashPerOperator = 0x08,
  kShiftPerStation = 0x10,
  kOwnDocumentNumbering = 0x20,
  kFixedShiftDate = 0x40,
  kAskOrderNumber = 0x80,
};
// Restaurant option: general descriptions kept per station.
inline constexpr uint16_t kDescriptionsPerStation = 0x1000;

inline constexpr int kGastroOptionsRecordNo = 183;
inline constexpr int kGeneralDescriptionsRecordNo = 190;
inline constexpr int kGroupMasksRecordNo = 278;
// Byte of the host's general settings record (table 64) that keeps the
// production option.
inline constexpr int kProductionOptionOffset = 605;

// Default colours of the colour table entries 0-7.
inline constexpr int32_t kDefaultColours[8] = {0x8AFFCD, 0xF3DDB4, 0xF0BFFB, 0xFFA6A6,
                                               0xBAFEFC, 0xE6E6E6, 0xFAFAFA, 0x323232};

// Group bit strings <-> one u16 flag (0/1) per group.

// The current record of the host's general settings (table 64), or null.
void* HostGeneralSettingsRecord();

// The host's look configuration over rows of caption, key and default font
// text (the order screen's product-button fonts in section "Gastro").
struct LookConfigRow {
  const char* caption;
  const char* key;
  const char* defaultText;
  LookFontRecord font;
};
class CKonfigWygladu {
 public:
  CKonfigWygladu(LookConfigRow* rows, int count, const char* section) : rows_(rows), count_(count), section_(section) {}
  // Reads every row's font record from the section (the default text when
  // a key is missing).
  void Read();
  // Stores every row's font record into the section.
  int Store();
  // One page of the look settings: the font of row `page` offered in the
  // host's font chooser. 2 when the chooser took a font and another page
  // follows, 1 when it took the last one, 0 when it was cancelled (the
  // row keeps its font) or there is no such page.
  int Edit(int page);
  // The rows stored (Store), as the settings dialog ends.
  int Save() { return Store(); }
  int Count() const { return count_; }

 private:
  LookConfigRow* rows_;
  int count_;
  const char* section_;
};
// The three rows of the product buttons' fonts (a fresh copy each call).
void ProductButtonLookRows(LookConfigRow rows[3]);

// The authorisation reader's line, section "Loger", key "Param": port,
// speed index, data bits, parity, stop bits and the 1-Wire adapter choice
// (0 serial, 1 USB-serial, 2 parallel, 3 USB). Missing: all 0.
struct LogerLineParams {
  int16_t port, speedIndex, dataBits, parity, stopBits, adapter;
};
LogerLineParams LoadLogerParams();
int SaveLogerParams(const LogerLineParams& params);

// The login modes of the operators (0-13) and their captions.
inline constexpr int kLoginModeCount = 14;
const char* LoginModeCaption(int mode);

class COpcjeOgolne {
 public:
  COpcjeOgolne();
  ~COpcjeOgolne() = default;
  COpcjeOgolne(const COpcjeOgolne&) = delete;
  COpcjeOgolne& operator=(const COpcjeOgolne&) = delete;

  void Load();
  // Writes every store, all or nothing: 0, or -1 when the shared record
  // 183 could not be written (then nothing was written) or a later store
  // refused (then every store was written back to what it held before).
  int Save();
  // The next load reads the stores again (Save does this itself).
  static void ForgetLoaded();
  // Orders two login modes (pointers to their int numbers) by their
  // captions, letter case ignored; sorts the login-mode list.
  static int CompareSort(const void* a, const void* b);
  // Fills the list's order table with the modes 0..13 in caption order.
  static void SortLoginModes(int order[kLoginModeCount]);
  // Reads (mode 8) or writes (mode 11) the station's keys; a key that fails
  // to read gets its default. Answers 0, or the last failing status.
  uint16_t ReadWriteKeys(int mode, OptionsData* data);

  int16_t GetLoginMode() const { return static_cast<int16_t>(data_.login.loginMode); }
  const char* GetLogerFilename() const { return data_.login.readerFile; }
  bool HasGeneralDescriptions() const;
  // The general descriptions: save non-zero runs the host's editor and
  // stores what it confirmed (in the station's keys when descriptions are
  // kept per station, else in record 190); save 0 runs 31886 and keeps the
  // confirmed texts in memory only. 0 when 31886 ended with "Z Opisem
  // ogólnym", else -1.
  int EditGeneralDescriptions(int save);
  // Record 190's descriptions, then (per station) those of the station's
  // keys where a key is present.
  static void ReadDescriptions(bool perStation, GeneralDescriptionsRecord* out);
  // Stores the descriptions as the restaurant option says.
  void WriteDescriptions();

  // Counters and shift state, shared through record 183.
  uint16_t NextOrderNumber(int mode);
  int ReleaseOrderNumber(int16_t orderNo);
  void ResetOrderNumbering();
  uint16_t ShiftNumber(int advance);
  uint16_t NextReservationNumber(int advance);
  int WaiterReportDone(const void* set, int operatorNo);
  int CashDeclared(const void* write, int set, int operatorNo);

  // The kitchen alarm: 1 tones only, otherwise the sound file (after the
  // tones when the speaker option is on).
  void PlayKitchenAlarm(int toneOnly);

  OptionsData& Data() { return data_; }
  const OptionsData& Data() const { return data_; }
  GastroOptionsRecord& Record() { return record_; }

 private:
  // Reads every store into record_ and data_.
  void ReadStores();

  int16_t loginModeOrder_[14] = {};
  GastroOptionsRecord record_{};
  OptionsData data_{};
  // The counters as Load found them: Save writes a counter back only when
  // it was changed on the page, so numbers drawn meanwhile by other
  // stations are not taken back.
  uint16_t loadedOrderNumber_ = 0;
  uint16_t loadedShiftNumber_ = 0;
  uint16_t loadedReservationNumber_ = 0;
};

}  // namespace mesora

#pragma once
// The module's operators (waiters, managers, drivers, cooks) in register
// 1860 and the time they worked per shift in register 1873; CKelner holds
// the loaded list and the current operator.
//
// The identifier (card code, key code or PIN) and the handheld PIN are kept
// as the records have always stored them, since card readers and handhelds
// compare them exactly; they never reach the module log.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "hostapi/register_descriptor.h"
#include "module/inc/growable_array.h"

namespace mesora {

struct OptionsData;

#pragma pack(push, 1)
struct WaiterRecord {
  uint16_t reserved0;         // 0: written as 0
  int16_t number;             // 2: 1 and up; 0 = empty, removed at the next save
  int16_t type;               // 4: 0 undetermined, 1 waiter, 2 manager, 3 driver, 4 local waiter, 5 cook
  char name[41];              // 6
  char identifier[41];        // 47: card code, key code or PIN
  uint16_t allowedPrices;     // 88: bit n-1 = price level n
  int16_t driverNumber;       // 90
  int32_t maxDiscount;        // 92: x 1000
  int32_t handheldPin;        // 96: 0 = none
  char workStartDate[9];      // 100
  char workStartTime[9];      // 109
  char workEndDate[9];        // 118
  char workEndTime[9];        // 127
  char lastLoginDate[9];      // 136
  char lastLoginTime[9];      // 145
  uint8_t reserved154[32];    // 154
  uint16_t rights[9];         // 186: rights words 1 to 9
  uint8_t reserved204[50];    // 204
  uint8_t buttonLayout[72];   // 254: the first 54 bytes are the packed button bar layout
  uint8_t reserved326[50];    // 326
  uint16_t groupAccess[450];  // 376
  int16_t closingWord;        // 1276
};
static_assert(sizeof(WaiterRecord) == 1278);
static_assert(offsetof(WaiterRecord, identifier) == 47);
static_assert(offsetof(WaiterRecord, allowedPrices) == 88);
static_assert(offsetof(WaiterRecord, maxDiscount) == 92);
static_assert(offsetof(WaiterRecord, workStartDate) == 100);
static_assert(offsetof(WaiterRecord, lastLoginTime) == 145);
static_assert(offsetof(WaiterRecord, rights) == 186);
static_assert(offsetof(WaiterRecord, buttonLayout) == 254);
static_assert(offsetof(WaiterRecord, groupAccess) == 376);
static_assert(offsetof(WaiterRecord, closingWord) == 1276);

struct WorkTimeRecord {
  uint16_t reserved0;       // 0
  int16_t operatorNumber;   // 2
  char operatorName[41];    // 4
  int16_t shiftNumber;      // 45
  char startDate[9];        // 47
  char startTime[9];        // 56
  char endDate[9];          // 65
  char endTime[9];          // 74
  int32_t seconds;          // 83
  uint8_t reserved87[50];   // 87
};
static_assert(sizeof(WorkTimeRecord) == 137);
static_assert(offsetof(WorkTimeRecord, shiftNumber) == 45);
static_assert(offsetof(WorkTimeRecord, seconds) == 83);
#pragma pack(pop)

// The operator's default product group (0 = none): the word after his
// home hall at 154, as the register's columns show them.
inline int WaiterDefaultGroup(const WaiterRecord& w) {
  int16_t group;
  std::memcpy(&group, w.reserved154 + 2, sizeof group);
  return group > 0 ? group : 0;
}

// Operator types.
enum OperatorType : int16_t {
  kOperatorUndetermined = 0,
  kOperatorWaiter = 1,
  kOperatorManager = 2,
  kOperatorDriver = 3,
  kOperatorLocalWaiter = 4,
  kOperatorCook = 5,
};
// Load-mask bit of an operator type (types above 5 always load).
int OperatorTypeMaskBit(int type);
inline constexpr int kAllOperatorTypes = 31;

// The rights words of a new operator and of the default operator.
inline constexpr uint16_t kDefaultRights[9] = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0};

class CKelner {
 public:
  // Binds the record buffers of descriptors 1271 and 1282 and loads every
  // operator.
  CKelner();
  ~CKelner();
  CKelner(const CKelner&) = delete;
  CKelner& operator=(const CKelner&) = delete;

  // 0 when the data and index files of register 1860 are open, -1 otherwise.
  int OtworzPlikTabeliKelner();
  int ZamknijPlikTabeliKelner();
  // 1 every record read, 0 after a read failure (the list keeps what was
  // read), -1 when the list cannot be grown (it is then empty).
  int WczytajKelnerow(int typeMask);
  // Removes the empty records, overwrites the operator with the same number
  // or appends it, reloads the list and makes it current. 0 when stored.
  int SaveOperator(const WaiterRecord* record);
  // Stores a new operator: under a lock every station shares, the register
  // is read again and the record gets the first free number (written into
  // it), so two stations adding at once never draw one number. 0 stored.
  int SaveNewOperator(WaiterRecord* record);
  // Removes the operator's record, reloads the list and clears the
  // operator's table assignment. 0 when removed.
  int DeleteOperator(int operatorNumber);

  // 1-based list indices, 0 = none.
  WaiterRecord* GetOperator(int index);
  int GetOperatorNumber(int index);
  int GetCurrentOperator(WaiterRecord* out);
  int NextOperator();
  int FindOperatorByCode(WaiterRecord* out, const char* code);
  // With a negative number: the first free operator number.
  int FindOperatorByNumber(WaiterRecord* out, int number);
  char* GetOperatorName(int number, char* out);

  // Stamps a log-in or log-out of the operator. 0 when written, 1 when not.
  int RecordLoginTime(int operatorNumber, int logout);
  // Writes the work-time records of the shift and clears the operators'
  // work stamps (every operator for number 0).
  int CloseWorkTime(int operatorNumber, int16_t shiftNumber);

  int OpenWorkTimeFile();
  int CloseWorkTimeFile();
  // 0 with record `index` (0-based) in descriptor 1282's buffer, 1 past the
  // last record, -1 when the register cannot be opened or read.
  int ReadWorkTimeRecord(int index);

  int LoadedCount() const { return static_cast<int>(operators_.size()); }
  int LoadState() const { return loadState_; }

  // The login screen 31867 (login.cpp): by the login mode of the settings
  // the operator is chosen from the list, types his PIN, is read by a
  // keyboard-like reader or by the running reader. The 1-based index of
  // the chosen operator, 0 when the code matched nobody, -1 when the
  // screen was left or the choice refused.
  int ChooseOperatorLogin();
  // The login screen's procedure (handler 3).
  int HandleEvent3(short controlId, short eventCode);
  // Rows of the login's operator list (handler 30): -1 the count, 0 the
  // command row, n operator n.
  intptr_t GetLoginRowText(int row);
  // The command row cancels ("Anuluj") instead of logging out.
  void SetLoginCancelRow(bool on) { loginCancelRow_ = on; }

 private:
  // Position in the register (list order) of the operator's record, or -1.
  int FindStored(int operatorNumber, WaiterRecord* out);
  int FirstFreeNumber() const;

  RegisterDescriptor* waiterDescriptor_ = nullptr;
  RegisterDescriptor* workDescriptor_ = nullptr;
  char fileName_[260] = {};
  FILE* dataFile_ = nullptr;
  FILE* indexFile_ = nullptr;
  int32_t recordCount_ = 0;
  int32_t* indexTable_ = nullptr;
  char workFileName_[260] = {};
  FILE* workDataFile_ = nullptr;
  FILE* workIndexFile_ = nullptr;
  int32_t workRecordCount_ = 0;
  int32_t* workIndexTable_ = nullptr;
  GrowableArray<WaiterRecord> operators_;
  int current_ = 0;
  int loggedIn_ = 0;
  int loadState_ = -1;
  // The login screen's state.
  int loginMode_ = 0;
  std::shared_ptr<OptionsData> loginSettings_;
  bool loginCancelRow_ = false;
  int loginResult_ = 0;
  char loginRow_[64] = {};
};

// The operators' table assignments belong to the floor, above this layer:
// the operators register reaches them through this interface, which the
// floor implements and the module's start-up wiring installs.
class OperatorTableAssignments {
 public:
  virtual ~OperatorTableAssignments() = default;
  // Saves an empty table assignment for the operator. 1 written, 0 nothing
  // to do (operator 0), -1 the list could not be written.
  virtual int ClearOperatorTables(int operatorNumber) = 0;
  // The screen on which one waiter's tables are marked hall by hall,
  // starting on the hall: the closing command, or -1 when no hall has
  // tables.
  virtual int ChooseTables(int hall, int operatorNumber, const char* name) = 0;
};
// Installs the assignments (null: none, operators are deleted without
// touching any table list) and answers the one installed before.
OperatorTableAssignments* SetOperatorTableAssignments(OperatorTableAssignments* assignments);
OperatorTableAssignments* InstalledOperatorTableAssignments();

}  // namespace mesora

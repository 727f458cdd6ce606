#pragma once
// Regular delivery customers: the host's contractors of the customer
// registers 6 and 198. A customer's basic phone is his symbol; further
// phones are entries of the host's key-value table 431 under the key
// "telefon", owned by the customer number.
#include <cstddef>
#include <cstdint>

#include "hostapi/dialogs.h"
#include "module/inc/growable_array.h"

namespace mesora {

#pragma pack(push, 1)
// A contractor as the host keeps it (host table 35, 2,048 bytes); only the
// fields named here are the module's.
struct ContractorRecord {
  uint8_t host0[36];
  char symbol[17];        // 36 the basic phone (or the customer's symbol)
  char name[101];         // 53
  char address[51];       // 154 street (25) and town (25)
  char nip[14];           // 205
  uint8_t host219[6];     // 219
  int32_t discountGroup;  // 225
  int32_t priceLevel;     // 229
  int32_t paymentForm;    // 233
  char notes[61];         // 237
  char phone2[17];        // 298 the second phone field
  int16_t zone;           // 315 delivery zone number
  double turnover;        // 317 previous transactions (money x 10,000)
  int32_t discount;       // 325 discount (hundredths of a percent)
  uint8_t host329[1203];  // 329
  int32_t number;         // 1532 the customer number
  uint8_t host1536[512];  // 1536
};
#pragma pack(pop)
static_assert(sizeof(ContractorRecord) == 2048);
static_assert(offsetof(ContractorRecord, symbol) == 36 && offsetof(ContractorRecord, name) == 53);
static_assert(offsetof(ContractorRecord, address) == 154 && offsetof(ContractorRecord, nip) == 205);
static_assert(offsetof(ContractorRecord, notes) == 237 && offsetof(ContractorRecord, zone) == 315);
static_assert(offsetof(ContractorRecord, turnover) == 317 && offsetof(ContractorRecord, number) == 1532);

inline constexpr int kContractorTable = 35;
inline constexpr int kPhoneIndexTable = 431;
inline constexpr const char* kPhoneKey = "telefon";
inline constexpr int kFirstCustomerRegister = 6;
inline constexpr int kNewCustomerRegister = 198;
inline constexpr int kCustomerFileKind = 117;

// The host's current contractor record (register 35's buffer), or null.
ContractorRecord* CurrentContractor();

// The customer of a phone (and/or name, address; null criteria are not
// compared): register 6 first, then 198. The customer number, 0 for none.
int32_t FindRegularCustomer(const char* phone, const char* name, const char* address);
// One register: a record whose given criteria all equal exactly, else the
// owner of the phone in the phone index when the host can read him. A
// phone given but empty finds nobody.
int32_t FindCustomerInRegister(int registerId, const char* phone, const char* name, const char* address);
// Appends a new customer to register 198 under the next number of counter
// 198 and makes him the host's current contractor: his number, 0 when the
// append failed (the record keeps number 0).
int32_t AppendNewCustomer(ContractorRecord* record);

// A phone text of the list (16 characters and the terminator).
struct PhoneText {
  char text[17];
};

// The phones of one customer and the dialog 31945 that edits them.
class CTelefonyKontrahenta : public WDialogBase {
 public:
  CTelefonyKontrahenta() = default;
  // Lists the customer's phones and assigns `phone` when it is none of
  // them: 1 when the phone was handled, 0 when there was nothing to do.
  int LoadPhones(ContractorRecord* customer, const char* phone);
  // Makes the phone the customer's (as the symbol or a further phone).
  void AssignPhone(ContractorRecord* customer, const char* phone);
  // Writes {customer, "telefon", edited phone} into the phone index: 0.
  int StorePhone();
  void AddPhone(const char* text);
  void ClearPhones();

  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;

  int Count() const { return static_cast<int>(phones_.size()); }
  const char* Phone(int i) const { return phones_[static_cast<size_t>(i)].text; }

 private:
  int Event(short controlId, short eventCode);
  intptr_t Row(short row);
  int IndexOf(const char* text) const;
  bool Duplicate();

#pragma pack(push, 1)
  struct Data {
    char phone[17];  // 16648 the edited phone
    int16_t row;     // 16643 the chosen row
  };
#pragma pack(pop)
  Data data_{};
  ContractorRecord* customer_ = nullptr;
  GrowableArray<PhoneText> phones_;
  bool reload_ = false;
  char row_[64] = {};
};

}  // namespace mesora

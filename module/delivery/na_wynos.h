#pragma once
// The delivery form object: the delivery zones of register 1872 (sorted by
// number for the form, the settlement and the print-outs) and the host's
// contractor record it works on.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/sortsearch.h"
#include "module/printing/print_context.h"

namespace mesora {

#pragma pack(push, 1)
struct DeliveryZoneRecord {
  uint16_t marker;          // 0
  int16_t number;           // 2 zone number
  char name[41];            // 4 a zone without a name is not loaded
  double commission;        // 45 the driver's commission per order (money x 10,000)
  double deliveryCost;      // 53 the zone's delivery price (money x 10,000)
  uint8_t reserved61[200];  // 61
};
#pragma pack(pop)
static_assert(sizeof(DeliveryZoneRecord) == 261);
static_assert(offsetof(DeliveryZoneRecord, commission) == 45 && offsetof(DeliveryZoneRecord, deliveryCost) == 53);

#pragma pack(push, 1)
// The data record of the delivery form (template 31875), its controls'
// order; the customer number is the form's own.
struct DeliveryFormData {
  char phone[17];       // 16643 phone or customer symbol
  char street[26];      // 16645
  char town[26];        // 16647
  char name[101];       // 16649
  char notes[61];       // 16655
  char nip[14];         // 16667
  int16_t driver;       // 16653
  int16_t zoneIndex;    // 16673 index into the zones, -1 none
  int16_t paymentRow;   // 16675 0 unspecified, 1-8
  char time[6];         // 16677 "HH:MM"
  int16_t mode;         // 16679 0 " -", 1 home delivery, 2 collected, 3 eats on site
  double previous;      // 16657 the customer's turnover (zloty)
  int32_t discount;     // 16659 the customer's discount
  int32_t customer;     // the regular customer's number, 0 none
};
#pragma pack(pop)
static_assert(sizeof(DeliveryFormData) == 275);
static_assert(offsetof(DeliveryFormData, driver) == 245 && offsetof(DeliveryFormData, time) == 251);
static_assert(offsetof(DeliveryFormData, previous) == 259 && offsetof(DeliveryFormData, customer) == 271);

// Form flags.
inline constexpr uint16_t kFormNoDriver = 0x0003;
inline constexpr uint16_t kFormPaymentCompulsory = 0x0080;
inline constexpr uint16_t kFormNoHistory = 0x0100;

struct OrderHeaderRecord;
struct ContractorRecord;

class CKlasaNaWynos : public WDialogBase, public CSortSearchBase {
 public:
  // Binds the current record of the host's register 35 (null when the
  // host has none).
  CKlasaNaWynos();
  ~CKlasaNaWynos();
  CKlasaNaWynos(const CKlasaNaWynos&) = delete;
  CKlasaNaWynos& operator=(const CKlasaNaWynos&) = delete;

  bool Bound() const { return contractorRecord_ != nullptr; }
  // (Re)reads the zones of register 1872 that have a name: 1 when the
  // register was read, 0 when it could not be opened (no zones then).
  int LoadDeliveryZones();
  // Sorts the zones by number (zones of one number keep their order).
  void SortZones();
  // The index of the zone of that number, -1 when it is not loaded.
  int ZoneIndex(int number) const;
  // The zone of that number, or null.
  const DeliveryZoneRecord* FindZone(int number) const;
  int ZoneCount() const { return static_cast<int>(zones_.size()); }
  const DeliveryZoneRecord& Zone(int i) const { return zones_[static_cast<size_t>(i)]; }
  // Two zones by number.
  int CompareSort(const void* a, const void* b) override;

  // The form: runs 31875 over `form` (driver default and payment preset
  // first, a changed driver stored after): its end code.
  int RunDeliveryForm();
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // The form filled from a contractor record (street and town from its
  // address), its zone, turnover and discount.
  void FillFromCustomer(const ContractorRecord& c);
  // The phone looked up as after Enter in its field: a regular customer,
  // else the phone books, else the customer's fields cleared.
  void LookUpPhone();

  DeliveryFormData form{};
  DeliveryFormData saved{};
  OrderHeaderRecord* order = nullptr;
  uint16_t flags = 0;
  short lastFocus = 0;
  // Whether the form may preselect a payment form (not over a code of the
  // order that has no row).
  bool presetPayment = true;

 private:
  int Event(short controlId, short eventCode);
  int Command(short controlId);
  int EnterIn(short field);
  void Start();
  void ShowCustomerState();
  void Redraw();
  void TakeCall(const char* number);
  void SaveCustomer();
  void ChooseCustomer();
  void ChooseStreetForForm();
  const char* ZoneRow(short row);
  const char* PaymentRow(short row);

  void* contractorRecord_ = nullptr;
  std::vector<DeliveryZoneRecord> zones_;
  char row_[128] = {};
};

// The payment code of a row of the form's list, and the row of a code (0
// for a code without a row); how many rows the host's forms give.
int PaymentCodeOfRow(int row);
int PaymentRowOfCode(int code);
int PaymentRowCount();
// The host's name of a payment code (the built-in name of the basic forms
// when the host names none).
const char* PaymentFormName(int code);

// The delivery zone's name and price into the print context (left as they
// are when the zone is not stored).
void DescribePrintedZone(PrintContextRecord* context, int zone);
// The driver's commission of the stored zone of that number (the closed
// bills' ZoneCommissionSource): false when it is not stored.
bool DriverCommissionOfZone(int zone, double* commission);

}  // namespace mesora

#pragma once
// The customer-card kiosk: before a customer of a self-service station
// may order, he scans his customer card and types its PIN; the card brings
// a purchase limit and a date before which no new purchase is allowed. The
// same screen can take a registration to a doctor instead.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"

namespace mesora {

#pragma pack(push, 1)
// One card of the host's card register as the kiosk uses it (amounts in
// the register are thousandths; dates "YY.MM.DD").
struct CustomerCardRecord {
  char code[33];         // 0
  char pin[17];          // 33
  char date50[9];        // 50
  char stamped[9];       // 59: the kiosk's date of a use with wrong PINs
  char nextPurchase[9];  // 68: no purchase before this date
  int32_t limit;         // 77: the purchase limit in zł
  int32_t wrongPins;     // 81: above 2 the card is blocked
  int32_t value85;       // 85
  int32_t value89;       // 89
  int32_t id;            // 93: not 0
};
#pragma pack(pop)
static_assert(sizeof(CustomerCardRecord) == 97);
static_assert(offsetof(CustomerCardRecord, pin) == 33 && offsetof(CustomerCardRecord, date50) == 50);
static_assert(offsetof(CustomerCardRecord, stamped) == 59 && offsetof(CustomerCardRecord, nextPurchase) == 68);
static_assert(offsetof(CustomerCardRecord, limit) == 77 && offsetof(CustomerCardRecord, wrongPins) == 81);
static_assert(offsetof(CustomerCardRecord, value85) == 85 && offsetof(CustomerCardRecord, id) == 93);

inline constexpr int kCardBlockedAbove = 2;

// The cards, kept in the order of their codes (bytes of the ended code)
// once sorted, and found by halving. Cards of the same code keep the order
// in which they were appended: a code held by several cards finds the
// first of them.
class CustomerCardList {
 public:
  // The new card's index, -1 when the list cannot grow.
  int Append(const CustomerCardRecord& card);
  void Clear() {
    cards_.clear();
    keptLoad_ = 0;
  }
  // Room for n cards ahead (nothing when there is no memory for them).
  void Reserve(std::size_t n);
  void Sort();
  // The card of the code (the first appended of that code), or null (the
  // list must be sorted).
  CustomerCardRecord* Find(const char* code);
  std::size_t Count() const { return cards_.size(); }
  CustomerCardRecord& operator[](std::size_t i) {
    keptLoad_ = 0;
    return cards_[i];
  }

 private:
  friend int LoadCustomerCards(CustomerCardList* list);
  std::vector<CustomerCardRecord> cards_;
  // The load of an unchanged register these cards are, untouched since
  // (0: none); its sorted order is kept beside it.
  uint64_t keptLoad_ = 0;
};

// Empties the list and appends every card of the host's card register that
// has an identifier, a code and a PIN: 1 when the whole register was read.
int LoadCustomerCards(CustomerCardList* list);

// The kiosk's fixed beginning of every card code (8 characters), a setting
// of the installation ("Gastro" key "KioskPrefiksKarty"; empty: any).
std::string CustomerCardPrefix();

// Control ids of the kiosk's screens (32171 wide, 32172 narrow).
namespace card_kiosk {
inline constexpr int kWideTemplate = 32171;
inline constexpr int kNarrowTemplate = 32172;
inline constexpr int kDigit0 = 16741;  // "0" .. "9": 16741 .. 16750
inline constexpr int kDelete = 16751;
inline constexpr int kClear = 16752;
inline constexpr int kEnter = 16753;
inline constexpr int kShopping = 16754;
inline constexpr int kInternist = 16755;
inline constexpr int kDentist = 16756;
inline constexpr int kPinDisplay = 16852;
inline constexpr int kText = 26034;
inline constexpr int kCodeLength = 18;
}  // namespace card_kiosk

// The screen: 0 waiting for a card, 1 the PIN, 2 the card accepted.
class CAutoryzacjaZKDialog : public WDialogBase {
 public:
  CAutoryzacjaZKDialog(CustomerCardList* cards, bool registrationAllowed, std::string prefix);
  // Runs the screen; true when the customer chose to shop with an accepted
  // card (then AcceptedCard() is that card).
  bool Run(int templateId);
  int HandleEvent(short controlId, short eventCode) override;
  int HandleEvent22(short, short) { return 0; }
  void SetState(int state);
  int State() const { return state_; }
  const CustomerCardRecord* AcceptedCard() const { return shopping_ ? card_ : nullptr; }
  // How the last run ended (the host's end code, -1 not run).
  int EndCode() const { return endCode_; }

 private:
  void TypedCodeCharacter(char c);
  void LookUpCode();
  void PinKey(int controlId);
  void CheckPin();
  void ReleaseCard();
  void ShowText(const std::string& text, uint32_t colour);
  void ShowDefaultText();
  void ShowPin();
  // The alert: a 440 Hz signal and the text in red; when `ms` have passed
  // the colours come back, the PIN is cleared and the default text shown.
  void Flash(bool on, int ms);
  void Restart(int ms);
  void Refuse(const std::string& text);
  // Keeps the card's wrong-PIN count (and the date of a use with wrong
  // PINs) in the host's register, so it outlives the screen.
  void StoreUse(const CustomerCardRecord& card, bool stamp);
  int StateTimeMs() const;

  CustomerCardList* cards_;
  bool registrationAllowed_;
  std::string prefix_;
  int state_ = 0;
  std::string code_;
  std::string pin_;
  CustomerCardRecord* card_ = nullptr;
  bool shopping_ = false;
  bool alert_ = false;
  bool registered_ = false;  // the thanks for a registration are shown
  int endCode_ = 0;
};

// The kiosk's authorisation: builds the general settings, loads the cards,
// starts the login mode's reader, runs the screen; on "ZAKUPY" the card's
// limit becomes the current open bill's order limit and the card's code is
// copied to `out` (41 bytes). True when the customer may shop.
bool AuthoriseCustomerCard(char* out, int registrationAllowed, int unused1 = 0, int unused2 = 0);

}  // namespace mesora

#include "module/kiosk/card_kiosk.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "hostapi/card_records.h"
#include "hostapi/mazovia.h"
#include "platform/types.h"
#include "module/orders/rachunki.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/login/login.h"
#include "module/login/login_reader.h"
#include "module/core/messages.h"
#include "module/core/opcje.h"
#include "module/core/settings_store.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

using namespace card_kiosk;

constexpr uint32_t kWaitingColour = 0xE7C7A7;   // light blue
constexpr uint32_t kRefusalColour = 0x6A7DFE;
constexpr uint32_t kAlertColour = 0x0000FF;     // red
constexpr uint32_t kInternistColour = 0x88C0FF;
constexpr uint32_t kDentistColour = 0xFF8080;
constexpr int kRefusalAlertMs = 3750;
constexpr int kWrongPinAlertMs = 1250;
constexpr int kThanksMs = 4000;
constexpr int kMinimumPin = 4;
constexpr std::size_t kTypedLimit = 255;

void CopyText(char* to, std::size_t size, const char* from) {
  std::strncpy(to, from, size - 1);  // the rest of the field cleared
  to[size - 1] = 0;
}

bool ModeRunsReader(int mode) { return (mode >= 2 && mode <= 7) || (mode >= 9 && mode <= 11) || mode == 13; }

// The wide screen on a screen wider than high, else the narrow one.
int KioskTemplate() {
  int32_t rects[4] = {};
  if (HostScreenRects(rects, 1) >= 1 && rects[3] - rects[1] > rects[2] - rects[0]) return kNarrowTemplate;
  return kWideTemplate;
}

}  // namespace

int CustomerCardList::Append(const CustomerCardRecord& card) {
  MESORA_TRACE(-127001);
  try {
    cards_.push_back(card);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(cards_.size()) - 1;
}

namespace {
// A card's code as big-endian words of its text, zero after its end: the
// words compare as strcmp compares the codes. The first three words are
// in the key, the rest (rarely needed) beside it.
constexpr size_t kCodeWords = 5;
static_assert(sizeof(CustomerCardRecord::code) <= kCodeWords * 8);
using CodeTail = std::array<uint64_t, kCodeWords - 3>;

struct CodeKey {
  uint64_t first, second, third;
  uint32_t index;
};

uint64_t BigEndianWord(const unsigned char* bytes) {
  uint64_t word = 0;
  for (int b = 0; b < 8; ++b) word = word << 8 | bytes[b];
  return word;
}

CodeKey KeyOfCode(const char* code, uint32_t index, CodeTail* tail) {
  unsigned char bytes[kCodeWords * 8] = {};
  std::memcpy(bytes, code, strnlen(code, sizeof(CustomerCardRecord::code)));
  for (size_t w = 3; w < kCodeWords; ++w) (*tail)[w - 3] = BigEndianWord(bytes + w * 8);
  return CodeKey{BigEndianWord(bytes), BigEndianWord(bytes + 8), BigEndianWord(bytes + 16), index};
}
}  // namespace

void CustomerCardList::Reserve(std::size_t n) {
  try {
    cards_.reserve(n);
  } catch (const std::exception&) {
    // The list grows card by card as it can.
  }
}

void CustomerCardList::Sort() {
  MESORA_TRACE(-127002);
  // The keys sort as the cards would (the same comparisons in the same
  // order), without moving whole cards at every step; the cards are then
  // taken in that order.
  std::vector<CodeKey> keys;
  std::vector<CodeTail> tails(cards_.size());
  keys.reserve(cards_.size());
  for (size_t i = 0; i < cards_.size(); ++i)
    keys.push_back(KeyOfCode(cards_[i].code, static_cast<uint32_t>(i), &tails[i]));
  std::sort(keys.begin(), keys.end(), [&tails](const CodeKey& a, const CodeKey& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    if (a.third != b.third) return a.third < b.third;
    return tails[a.index] < tails[b.index];
  });
  std::vector<CustomerCardRecord> sorted;
  sorted.reserve(cards_.size());
  for (const CodeKey& k : keys) sorted.push_back(cards_[k.index]);
  cards_.swap(sorted);
}

CustomerCardRecord* CustomerCardList::Find(const char* code) {
  MESORA_TRACE(-127003);
  if (!code) return nullptr;
  const auto at = std::lower_bound(cards_.begin(), cards_.end(), code, [](const CustomerCardRecord& c, const char* k) {
    return std::strcmp(c.code, k) < 0;
  });
  return at != cards_.end() && std::strcmp(at->code, code) == 0 ? &*at : nullptr;
}

int LoadCustomerCards(CustomerCardList* list) {
  MESORA_TRACE(-127004);
  if (!list) return 0;
  list->Clear();
  char path[260] = {};
  if (!HostBuildRegisterFileName(kCustomerCardRegister, path, "MMM", ".UNR", 'u')) return 0;
  RegisterDescriptor d;
  d.recordSize = sizeof(HostCustomerCardRecord);
  HostCustomerCardRecord r{};
  d.currentRecord = &r;
  void* scan = HostOpenRegisterScan(path, &d, 0);
  if (!scan) return 0;
  // Room for as many cards as the file could hold, taken at once.
  int64_t size = 0;
  if (HostFileStamp(path, nullptr, &size) == 1 && size > 0)
    list->Reserve(static_cast<std::size_t>(size) / sizeof(HostCustomerCardRecord));
  int got;
  while ((got = HostNextRegisterRecord(scan)) == 1) {
    r.code[sizeof r.code - 1] = 0;
    r.pin[sizeof r.pin - 1] = 0;
    if (r.id == 0 || !r.code[0] || !r.pin[0]) continue;
    CustomerCardRecord c{};
    CopyText(c.code, sizeof c.code, r.code);
    CopyText(c.pin, sizeof c.pin, r.pin);
    CopyText(c.date50, sizeof c.date50, r.date54);
    CopyText(c.stamped, sizeof c.stamped, r.lastUse);
    CopyText(c.nextPurchase, sizeof c.nextPurchase, r.nextPurchase);
    c.limit = r.limitMilli / 1000;
    c.wrongPins = r.wrongPinsMilli / 1000;
    c.value85 = r.value89;
    c.value89 = r.value93;
    c.id = r.id;
    if (list->Append(c) < 0) {
      got = -1;
      break;
    }
  }
  HostCloseRegisterScan(scan);
  return got == 0 ? 1 : 0;
}

std::string CustomerCardPrefix() {
  MESORA_TRACE(-127005);
  char prefix[9] = {};
  IniFileCall(1, "Gastro", "KioskPrefiksKarty", "%*s", static_cast<int>(sizeof prefix), prefix);
  return prefix;
}

CAutoryzacjaZKDialog::CAutoryzacjaZKDialog(CustomerCardList* cards, bool registrationAllowed, std::string prefix)
    : cards_(cards), registrationAllowed_(registrationAllowed), prefix_(std::move(prefix)) {}

bool CAutoryzacjaZKDialog::Run(int templateId) {
  MESORA_TRACE(-127006);
  shopping_ = false;
  endCode_ = RunDialogWithSlots(this, templateId, nullptr);
  if (endCode_ == -1) ModuleLogF("Kiosk: ekran %d nie został otwarty"_mz, templateId);
  return shopping_ && card_;
}

int CAutoryzacjaZKDialog::StateTimeMs() const { return state_ == 0 ? 750 : state_ == 1 ? 7000 : 15000; }

void CAutoryzacjaZKDialog::Restart(int ms) { HostSetDialogTimer(ms); }

void CAutoryzacjaZKDialog::ShowText(const std::string& text, uint32_t colour) {
  HostSetControlText(kText, text.c_str());
  HostSetControlColor(kText, colour);
  HostRedrawControl(kText);
}

void CAutoryzacjaZKDialog::ShowDefaultText() {
  if (state_ == 0)
    ShowText("ABY  ZŁOŻYĆ\nZAMÓWIENIE\n\nPROSZĘ\n\nZESKANOWAĆ\nSWOJĄ  KARTĘ"_mz, kWaitingColour);
  else if (state_ == 1)
    ShowText("", kNoColour);
}

void CAutoryzacjaZKDialog::ShowPin() {
  HostSetControlText(kPinDisplay, pin_.empty() ? "PODAJ  PIN" : std::string(pin_.size(), '*').c_str());
  HostSetControlFlag(kEnter, dialogs::kDisabled, pin_.size() < kMinimumPin);
  HostRedrawControl(kPinDisplay);
}

void CAutoryzacjaZKDialog::StoreUse(const CustomerCardRecord& card, bool stamp) {
  MESORA_TRACE(-127007);
  if (HostStoreCustomerCardUse(card.id, card.wrongPins * 1000, stamp ? card.stamped : "") != 0)
    ModuleLogF("Kiosk: nie zapisano użycia karty %d"_mz, card.id);
}

void CAutoryzacjaZKDialog::ReleaseCard() {
  if (!card_) return;
  if (card_->wrongPins != 0) {
    HostTodayDate(card_->stamped);
    StoreUse(*card_, true);
  }
  card_ = nullptr;
}

void CAutoryzacjaZKDialog::SetState(int state) {
  MESORA_TRACE(-127008);
  state_ = state;
  if (state == 0) {
    ReleaseCard();
    code_.clear();
    pin_.clear();
  }
  registered_ = false;
  for (int id = kDigit0; id <= kDigit0 + 9; ++id) HostSetControlFlag(id, dialogs::kHidden, state != 1);
  for (int id : {kClear, kDelete, kEnter, kPinDisplay}) HostSetControlFlag(id, dialogs::kHidden, state != 1);
  HostSetControlFlag(kShopping, dialogs::kHidden, state != 2);
  for (int id : {kInternist, kDentist}) HostSetControlFlag(id, dialogs::kHidden, state != 2 || !registrationAllowed_);
  if (state == 1) ShowPin();
  if (state == 2) {
    char amount[32] = {};
    HostFormatAmount((card_ ? card_->limit : 0) * 10000.0, amount, 16, 2);
    const char* shownAmount = amount;
    while (*shownAmount == ' ') ++shownAmount;
    char text[160];
    std::snprintf(text, sizeof text, "\nDzień dobry!\nMożesz zrobić\nzakupy do kwoty\n%s zł\n\n\n\n\n\n\n\n\n\n\n\n"_mz,
                  shownAmount);
    ShowText(text, kWaitingColour);
  } else {
    ShowDefaultText();
  }
  HostSetControlFlag(0, dialogs::kRepaint, 1);
  Restart(StateTimeMs());
}

void CAutoryzacjaZKDialog::Flash(bool on, int ms) {
  MESORA_TRACE(-127009);
  alert_ = on;
  if (on) {
    static const int32_t kTones[] = {440, 100, 50, 440, 100, 0, 0, 0, 0};
    HostPlayTones(kTones);
    HostSetControlColor(kText, kAlertColour);
    HostRedrawControl(kText);
    Restart(ms);
    return;
  }
  pin_.clear();
  if (state_ == 1) ShowPin();
  ShowDefaultText();
  Restart(StateTimeMs());
}

void CAutoryzacjaZKDialog::Refuse(const std::string& text) {
  SetState(0);
  ShowText(text, kRefusalColour);
  Flash(true, kRefusalAlertMs);
}

void CAutoryzacjaZKDialog::LookUpCode() {
  MESORA_TRACE(-127010);
  const bool prefixed = code_.compare(0, prefix_.size(), prefix_) == 0;
  CustomerCardRecord* card = prefixed && cards_ ? cards_->Find(code_.c_str()) : nullptr;
  if (!card) {
    Refuse("KARTA  NIEROZPOZNANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"_mz);
    return;
  }
  if (card->wrongPins > kCardBlockedAbove) {
    Refuse("TWOJA KARTA\nZOSTAŁA ZABLOKOWANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"_mz);
    return;
  }
  char today[9] = {};
  HostTodayDate(today);
  if (card->nextPurchase[0] && HostCompareDates(card->nextPurchase, today) > 0) {
    char shown[16] = {};
    HostConvertDateText(shown, card->nextPurchase);
    Refuse(std::string("NASTĘPNY ZAKUP\nMOŻLIWY\nOD\n\n"_mz) + shown);
    return;
  }
  ReleaseCard();
  card_ = card;
  pin_.clear();
  SetState(1);
}

void CAutoryzacjaZKDialog::TypedCodeCharacter(char c) {
  if (code_.size() < kTypedLimit) code_ += c;
  Restart(StateTimeMs());
  if (code_.size() == kCodeLength) LookUpCode();
}

void CAutoryzacjaZKDialog::CheckPin() {
  MESORA_TRACE(-127011);
  if (!card_) return;
  if (pin_.size() >= kMinimumPin && pin_ == card_->pin) {
    if (card_->wrongPins != 0) {
      card_->wrongPins = 0;
      StoreUse(*card_, false);
    }
    SetState(2);
    return;
  }
  ++card_->wrongPins;
  // Kept at once: a guess is counted even when the kiosk is switched off
  // before the card is released.
  HostTodayDate(card_->stamped);
  StoreUse(*card_, true);
  if (card_->wrongPins > kCardBlockedAbove) {
    Refuse("TWOJA KARTA\nZOSTAŁA ZABLOKOWANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"_mz);
    return;
  }
  pin_.clear();
  HostSetControlText(kPinDisplay, "BŁĘDNY  PIN!"_mz);
  HostSetControlFlag(kEnter, dialogs::kDisabled, 1);
  HostRedrawControl(kPinDisplay);
  Flash(true, kWrongPinAlertMs);
}

void CAutoryzacjaZKDialog::PinKey(int controlId) {
  if (controlId >= kDigit0 && controlId <= kDigit0 + 9) {
    if (pin_.size() < kTypedLimit) pin_ += static_cast<char>('0' + controlId - kDigit0);
  } else if (controlId == kDelete) {
    if (!pin_.empty()) pin_.pop_back();
  } else if (controlId == kClear) {
    pin_.clear();
  } else if (controlId == kEnter) {
    CheckPin();
    return;
  }
  ShowPin();
  Restart(StateTimeMs());
}

int CAutoryzacjaZKDialog::HandleEvent(short controlId, short eventCode) {
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    MESORA_TRACE(-127012);
    switch (eventCode) {
      case dialogs::kStart:
        SetState(0);
        return dialogs::kHandled;
      case dialogs::kTick:
        if (alert_) {
          Flash(false, 0);
          return dialogs::kHandled;
        }
        // A time-out, and the end of the thanks for a registration.
        SetState(0);
        return dialogs::kHandled;
      case dialogs::kTypedKey:
        if (alert_ || registered_) return dialogs::kHandled;
        if (state_ == 0 && controlId > ' ' && controlId < 0x7F) {
          TypedCodeCharacter(static_cast<char>(controlId));
          return dialogs::kHandled;
        }
        if (state_ == 1 && controlId == '\b') PinKey(kDelete);
        return dialogs::kHandled;
      case dialogs::kCommand:
        if (registered_) return dialogs::kHandled;
        if (state_ == 1 && controlId >= kDigit0 && controlId <= kEnter) {
          if (!alert_) PinKey(controlId);
          return dialogs::kHandled;
        }
        if (state_ == 2 && controlId == kShopping) {
          shopping_ = true;
          return dialogs::kEndAsOk;
        }
        if (state_ == 2 && registrationAllowed_ && (controlId == kInternist || controlId == kDentist)) {
          for (int id : {kShopping, kInternist, kDentist}) HostSetControlFlag(id, dialogs::kHidden, 1);
          ShowText("TWOJE ZGŁOSZENIE\nZOSTAŁO PRZYJĘTE\n\nDZIĘKUJEMY!"_mz,
                   controlId == kInternist ? kInternistColour : kDentistColour);
          registered_ = true;
          Restart(kThanksMs);
          return dialogs::kHandled;
        }
        return dialogs::kDefault;
      default:
        return dialogs::kDefault;
    }
  });
}

bool AuthoriseCustomerCard(char* out, int registrationAllowed, int, int) {
  MESORA_TRACE(-127013);
  CKelner operators;
  COpcjeOgolne settings;
  CustomerCardList cards;
  if (!LoadCustomerCards(&cards)) ModuleLogF("Kiosk: rejestr kart nie został wczytany w całości"_mz);
  cards.Sort();
  LogerClearConfig();
  if (out) out[0] = 0;
  const int mode = settings.GetLoginMode();
  if (ModeRunsReader(mode) && !LogerStart(LogerParamsFromSettings(settings.Data()))) {
    ShowMessageBoxF("Uwaga"_mz,
                    "Nie udało się uruchomić czytnika służącego do autoryzacji. Dalsza praca nie jest możliwa. "
                    "Proszę zmienić tryb logowania w opcjach lokalnych."_mz,
                    0);
    return false;
  }
  CAutoryzacjaZKDialog screen(&cards, registrationAllowed != 0, CustomerCardPrefix());
  const bool shop = screen.Run(KioskTemplate());
  if (shop) {
    const CustomerCardRecord* card = screen.AcceptedCard();
    if (OrderHeaderRecord* bill = CRachunki::Current()) bill->LimitKwoty = card->limit * 10000.0;
    if (out) std::snprintf(out, kIdentifierSize, "%s", card->code);
  }
  LogerStop();
  return shop;
}

}  // namespace mesora

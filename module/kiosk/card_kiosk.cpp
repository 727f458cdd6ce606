/*
 * Lets a customer identify with a card code and a PIN at a kiosk, then go on to shopping under the
 * card's limit. The authorising function at the end loads the card register, sorts it by code,
 * starts a card reader when the login mode needs one, and runs the dialog. The dialog moves
 * through three states: 0 waits for a code, 1 asks for the PIN, 2 shows the amount and the
 * choices; a timer leads back to 0. Lookups are binary searches, so the list must be sorted before
 * the dialog runs. Loaded and sorted cards are also kept process-wide under a mutex, and a load
 * number in the list tells whether they still match it.
 */
#include "module/kiosk/card_kiosk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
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
#include "module/inc/kept_read.h"
#include "module/inc/run_dialog.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

using namespace card_kiosk;

// Colours are written 0xBBGGRR, which is why 0x0000FF is red.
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

// Needs a size of at least 1, since size - 1 bounds the read. A longer text is cut and the field
// still ends with a zero, which the strcmp calls on codes and PINs rely on.
void CopyText(char* to, std::size_t size, const char* from) {
  const std::size_t length = strnlen(from, size - 1);
  std::memcpy(to, from, length);
  std::memset(to + length, 0, size - length);  // the rest of the field cleared
}

// Modes 1, 8 and 12 lie outside the ranges, so the kiosk runs in them without starting a reader.
bool ModeRunsReader(int mode) { return (mode >= 2 && mode <= 7) || (mode >= 9 && mode <= 11) || mode == 13; }

// The wide screen on a screen wider than high, else the narrow one.
int KioskTemplate() {
  // When the host reports no rectangle, or both extents are equal, the wide template is taken.
  int32_t rects[4] = {};
  if (HostScreenRects(rects, 1) >= 1 && rects[3] - rects[1] > rects[2] - rects[0]) return kNarrowTemplate;
  return kWideTemplate;
}

}  // namespace

// Returns the new card's index, or -1 when memory runs out, with the list as it was. The card goes
// to the end, so a sorted list needs Sort again before Find.
int CustomerCardList::Append(const CustomerCardRecord& card) {
  MESORA_TRACE(-127001);
  try {
    cards_.push_back(card);
    // The list no longer equals the kept load, so Sort must not overwrite it with the kept cards.
    keptLoad_ = 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return static_cast<int>(cards_.size()) - 1;
}

namespace {
// A card's code as big-endian words of its text, zero from its end on: the
// words compare as strcmp compares the codes.
constexpr size_t kCodeWords = 5;
constexpr size_t kCodeBytes = sizeof(CustomerCardRecord::code);
// Five words give 40 bytes; a longer code field would lose its tail in the comparison, so it stops
// the build.
static_assert(kCodeBytes <= kCodeWords * 8);
using CodeWords = std::array<uint64_t, kCodeWords>;

// With the first character in the highest byte, comparing two words as numbers compares their
// texts from the left.
uint64_t BigEndianWord(const unsigned char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// Turns one code into comparable words. "AB" is read on a little-endian machine as 0x4241 in the
// low bytes; masked to two bytes and swapped it becomes 0x4142000000000000.
CodeWords WordsOfCode(const char* code) {
  unsigned char bytes[kCodeWords * 8] = {};
  CodeWords words{};
  if constexpr (std::endian::native == std::endian::little) {
    // The whole field taken, and every byte from the first zero on cleared
    // (the lowest byte flagged below is the first zero byte of the word).
    std::memcpy(bytes, code, kCodeBytes);
    for (size_t w = 0; w < kCodeWords; ++w) {
      uint64_t word;
      std::memcpy(&word, bytes + w * 8, sizeof word);
      // Sets the top bit of each zero byte. A borrow can also flag a 0x01 byte above a true zero,
      // so only the lowest flag is used.
      const uint64_t zeros = (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
      if (zeros) {
        const int kept = __builtin_ctzll(zeros) / 8;
        words[w] = kept ? __builtin_bswap64(word & ((uint64_t{1} << (8 * kept)) - 1)) : 0;
        // The words after the end of the text stay zero from their initialisation, whatever bytes
        // the field holds there.
        break;
      }
      words[w] = __builtin_bswap64(word);
    }
    return words;
  }
  std::memcpy(bytes, code, strnlen(code, kCodeBytes));
  for (size_t w = 0; w < kCodeWords; ++w) words[w] = BigEndianWord(bytes + w * 8);
  return words;
}

// Column 0 is the first character, the top byte of word 0; column 9 is found in word 1, shifted
// down by 48 bits.
unsigned ByteOfWords(const CodeWords& words, size_t column) {
  return static_cast<unsigned>(words[column / 8] >> (56 - 8 * (column % 8))) & 0xFF;
}

// The order in which the cards' codes sort, cards of one code in the order
// they have in the list. Only the byte columns in which the codes differ
// decide; when there are at most eight of them (codes of one scheme, as
// cards are handed out) they form one number per card, sorted by its bytes
// from the last (each step keeps the order of the one before).
std::vector<uint32_t> OrderOfCodes(const std::vector<CustomerCardRecord>& cards) {
  const size_t n = cards.size();
  std::vector<CodeWords> words(n);
  CodeWords differ{};
  for (size_t i = 0; i < n; ++i) {
    words[i] = WordsOfCode(cards[i].code);
    // Comparing with the first card is enough: a column in which no card differs from it is the
    // same for all of them and stays zero here.
    for (size_t w = 0; w < kCodeWords; ++w) differ[w] |= words[i][w] ^ words[0][w];
  }
  std::vector<size_t> columns;
  for (size_t column = 0; column < kCodeWords * 8; ++column)
    if (ByteOfWords(differ, column)) columns.push_back(column);

  std::vector<uint32_t> order(n);
  // More than eight differing bytes do not fit a 64-bit key, so the words are compared directly.
  // The index decides between equal codes, which gives std::sort the stable order it does not
  // promise itself.
  if (columns.size() > 8) {
    for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&words](uint32_t a, uint32_t b) {
      return words[a] != words[b] ? words[a] < words[b] : a < b;
    });
    return order;
  }
  struct Keyed {
    uint64_t key;
    uint32_t index;
  };
  std::vector<Keyed> keyed(n), other(n);
  std::vector<std::array<uint32_t, 256>> counts(columns.size());
  for (auto& c : counts) c.fill(0);
  for (size_t i = 0; i < n; ++i) {
    uint64_t key = 0;
    // Earlier columns end up in higher bytes: with columns 3 and 7 the key is byte 3 shifted by 8,
    // plus byte 7. Key order is therefore code order.
    for (size_t column : columns) key = key << 8 | ByteOfWords(words[i], column);
    keyed[i] = Keyed{key, static_cast<uint32_t>(i)};
    // The counts of a byte do not depend on the order of the cards, so one pass fills the tables
    // for every later step.
    for (size_t b = 0; b < columns.size(); ++b) ++counts[b][(key >> (8 * b)) & 0xFF];
  }
  for (size_t b = 0; b < columns.size(); ++b) {
    uint32_t at = 0;
    // Turns counts into starting places: counts 2, 0, 3 become 0, 2, 2, and `at` ends at 5.
    for (uint32_t& c : counts[b]) at += std::exchange(c, at);
    // Going from front to back and raising the place after each card keeps cards with equal bytes
    // in their previous order, without which the earlier steps would be undone.
    for (const Keyed& k : keyed) other[counts[b][(k.key >> (8 * b)) & 0xFF]++] = k;
    keyed.swap(other);
  }
  for (size_t i = 0; i < n; ++i) order[i] = keyed[i].index;
  return order;
}

// The cards sorted by code as they lie, cards of one code in their order:
// the way without room for an order beside them.
void SortWhereTheyLie(std::vector<CustomerCardRecord>& cards) {
  // std::stable_sort works without a buffer too, only slower, so it suits the moment when memory
  // has run out. The bound on strncmp matches the width used for the code words.
  std::stable_sort(cards.begin(), cards.end(), [](const CustomerCardRecord& a, const CustomerCardRecord& b) {
    return std::strncmp(a.code, b.code, kCodeBytes) < 0;
  });
}

// The last load of the card register whose files stood unchanged, with the
// cards in the register's order and, once a list of that load was sorted,
// in the order of their codes: a load of the register standing the same
// takes them instead of reading it again.
struct KeptCards {
  // Held for each access to the fields below, as lists on several threads may share them.
  std::mutex mutex;
  KeptRead<> read;
  uint64_t load = 0;  // the load kept while `read` is (0: none)
  // Raised before use, so load numbers start at 1 and are not reused; a list from an earlier load
  // cannot be taken for one of the present load.
  uint64_t lastLoad = 0;
  std::vector<CustomerCardRecord> inRegisterOrder;
  std::vector<CustomerCardRecord> sorted;
};

// Built at the first call and shared by all lists of the process.
KeptCards& Kept() {
  static KeptCards kept;
  return kept;
}
}  // namespace

// Only capacity is asked for, so a failure changes nothing in the list. std::exception is caught
// because reserve can throw length_error as well as bad_alloc.
void CustomerCardList::Reserve(std::size_t n) {
  try {
    cards_.reserve(n);
  } catch (const std::exception&) {
    // The list grows card by card as it can.
  }
}

// Sorts by code, keeping the register's order among equal codes. It copies the kept sorted cards
// when the list is still that load, otherwise sorts by an order of indexes, and falls back to
// sorting in place when memory is short.
void CustomerCardList::Sort() {
  MESORA_TRACE(-127002);
  KeptCards& kept = Kept();
  if (keptLoad_) {
    std::lock_guard guard(kept.mutex);
    // The size test covers a load whose sorted copy was not made yet or could not be stored: that
    // copy is empty. The copy goes into existing elements and needs no memory.
    if (kept.load == keptLoad_ && kept.sorted.size() == cards_.size()) {
      std::copy(kept.sorted.begin(), kept.sorted.end(), cards_.begin());
      return;
    }
  }
  std::vector<uint32_t> order;
  try {
    order = OrderOfCodes(cards_);
  } catch (const std::bad_alloc&) {
    SortWhereTheyLie(cards_);
    return;
  }
  // The cards taken in that order into the room the last sort of this
  // thread left (a block of that size, freed and taken anew at every sort,
  // would come back as fresh pages).
  thread_local std::vector<CustomerCardRecord> t_spare;
  try {
    t_spare.resize(cards_.size());
  } catch (const std::bad_alloc&) {
    // Swapping with an empty vector gives the spare block back, leaving more room for the sort in
    // place.
    std::vector<CustomerCardRecord>().swap(t_spare);
    SortWhereTheyLie(cards_);
    return;
  }
  for (size_t i = 0; i < order.size(); ++i) t_spare[i] = cards_[order[i]];
  // The list gets the sorted cards, and its former block becomes this thread's spare for the next
  // sort.
  cards_.swap(t_spare);
  if (keptLoad_) {
    std::lock_guard guard(kept.mutex);
    // The lock was not held during the sort, so another thread may have put a newer load in place;
    // its cards must not be paired with this order.
    if (kept.load == keptLoad_) {
      try {
        kept.sorted = cards_;
      } catch (const std::bad_alloc&) {
        kept.sorted.clear();
      }
    }
  }
}

// Binary search, so the list must be sorted by code. Returns null for a null or unknown code. The
// pointer leads into the list's own storage and holds only until the list is grown, sorted or
// cleared.
CustomerCardRecord* CustomerCardList::Find(const char* code) {
  MESORA_TRACE(-127003);
  keptLoad_ = 0;  // the card found may be changed
  if (!code) return nullptr;
  const auto at = std::lower_bound(cards_.begin(), cards_.end(), code, [](const CustomerCardRecord& c, const char* k) {
    return std::strcmp(c.code, k) < 0;
  });
  return at != cards_.end() && std::strcmp(at->code, code) == 0 ? &*at : nullptr;
}

// Returns 1 only when the whole register was read or taken from the kept cards. After 0 the list
// may still hold the cards read before the failure, and the caller decides whether to use them.
int LoadCustomerCards(CustomerCardList* list) {
  MESORA_TRACE(-127004);
  if (!list) return 0;
  list->Clear();
  char path[260] = {};
  if (!HostBuildRegisterFileName(kCustomerCardRegister, path, "MMM", ".UNR", 'u')) return 0;
  // The register's files as they stand before the read: a change by any
  // station after this gives them another standing.
  RegisterStanding now;
  const bool vouched = now.Take(path) == 1;
  KeptCards& kept = Kept();
  if (vouched) {
    std::lock_guard guard(kept.mutex);
    if (kept.read.Holds(now, {})) {
      try {
        list->cards_ = kept.inRegisterOrder;
      } catch (const std::bad_alloc&) {
        list->Clear();
        return 0;
      }
      // Passing on the load number lets Sort take the kept sorted cards as well.
      list->keptLoad_ = kept.load;
      return 1;
    }
  }

  RegisterDescriptor d;
  d.recordSize = sizeof(HostCustomerCardRecord);
  HostCustomerCardRecord current{};
  d.currentRecord = &current;
  void* scan = HostOpenRegisterScan(path, &d, 0);
  if (!scan) return 0;
  // Room for as many cards as the file could hold, taken at once.
  int64_t size = 0;
  // The size gives an upper estimate, since records skipped below take no place in the list; a
  // missing stamp just means growth card by card.
  if (HostFileStamp(path, nullptr, &size) == 1 && size > 0)
    list->Reserve(static_cast<std::size_t>(size) / sizeof(HostCustomerCardRecord));
  constexpr int32_t kRecordsPerView = 512;
  const void* records[kRecordsPerView];
  int32_t got;
  while ((got = HostViewScanRecords(scan, records, kRecordsPerView)) > 0) {
    for (int32_t i = 0; i < got; ++i) {
      const auto& r = *static_cast<const HostCustomerCardRecord*>(records[i]);
      // A record without an id, a code or a PIN is not usable as a card and is left out.
      if (r.id == 0 || !r.code[0] || !r.pin[0]) continue;
      CustomerCardRecord c{};
      CopyText(c.code, sizeof c.code, r.code);
      CopyText(c.pin, sizeof c.pin, r.pin);
      CopyText(c.date50, sizeof c.date50, r.date54);
      CopyText(c.stamped, sizeof c.stamped, r.lastUse);
      CopyText(c.nextPurchase, sizeof c.nextPurchase, r.nextPurchase);
      c.limit = r.limitMilli / 1000;
      // The register holds thousandths: 3000 is 3 wrong PINs here, and StoreUse multiplies by 1000
      // on the way back.
      c.wrongPins = r.wrongPinsMilli / 1000;
      c.value85 = r.value89;
      c.value89 = r.value93;
      c.id = r.id;
      try {
        list->cards_.push_back(c);
      } catch (const std::bad_alloc&) {
        // Marks the failure for the checks below. The break leaves just the inner loop, so the
        // outer one is left before the next view overwrites the mark.
        got = -1;
        break;
      }
    }
    if (got < 0) break;
  }
  HostCloseRegisterScan(scan);
  // Zero means the scan came to its end; a negative count, from the host or from lack of memory,
  // must not be kept as a whole register.
  if (got != 0) return 0;
  if (vouched) {
    std::lock_guard guard(kept.mutex);
    // What was kept is dropped before the copy, so a copy that fails leaves nothing kept instead
    // of old cards under a new standing.
    kept.read.Drop();
    kept.load = 0;
    kept.sorted.clear();
    try {
      kept.inRegisterOrder = list->cards_;
      // The standing taken before the read is stored, so a change made during the read makes the
      // next load read again.
      kept.read.Keep(now, {});
      kept.load = ++kept.lastLoad;
      list->keptLoad_ = kept.load;
    } catch (const std::bad_alloc&) {
      kept.inRegisterOrder.clear();
    }
  }
  return 1;
}

std::string CustomerCardPrefix() {
  MESORA_TRACE(-127005);
  char prefix[9] = {};
  IniFileCall(1, "Gastro", "KioskPrefiksKarty", "%*s", static_cast<int>(sizeof prefix), prefix);
  return prefix;
}

// The list is not owned. It must outlive the dialog and stay unchanged while it runs, because
// card_ points into it.
CAutoryzacjaZKDialog::CAutoryzacjaZKDialog(CustomerCardList* cards, bool registrationAllowed, std::string prefix)
    : cards_(cards), registrationAllowed_(registrationAllowed), prefix_(std::move(prefix)) {}

// True only when the customer chose shopping with an accepted card. The card is not released on
// that way out, so the caller can still ask for it.
bool CAutoryzacjaZKDialog::Run(int templateId) {
  MESORA_TRACE(-127006);
  shopping_ = false;
  endCode_ = RunDialogWithSlots(this, templateId, nullptr);
  if (endCode_ == -1) ModuleLogF("Kiosk: ekran %d nie został otwarty"_mz, templateId);
  return shopping_ && card_;
}

// In state 0 the time-out clears the code typed so far: a pause of more than 750 ms between
// characters starts a new code. The PIN has 7 seconds from the last key, the amount screen 15.
int CAutoryzacjaZKDialog::StateTimeMs() const { return state_ == 0 ? 750 : state_ == 1 ? 7000 : 15000; }

void CAutoryzacjaZKDialog::Restart(int ms) { HostSetDialogTimer(ms); }

void CAutoryzacjaZKDialog::ShowText(const std::string& text, uint32_t colour) {
  HostSetControlText(kText, text.c_str());
  HostSetControlColor(kText, colour);
  HostRedrawControl(kText);
}

// State 2 is left alone here, as SetState composes its text from the card's limit.
void CAutoryzacjaZKDialog::ShowDefaultText() {
  if (state_ == 0)
    ShowText("ABY  ZŁOŻYĆ\nZAMÓWIENIE\n\nPROSZĘ\n\nZESKANOWAĆ\nSWOJĄ  KARTĘ"_mz, kWaitingColour);
  else if (state_ == 1)
    ShowText("", kNoColour);
}

void CAutoryzacjaZKDialog::ShowPin() {
  HostSetControlText(kPinDisplay, pin_.empty() ? "PODAJ  PIN" : std::string(pin_.size(), '*').c_str());
  // Enter stays disabled below four digits, the same minimum CheckPin demands.
  HostSetControlFlag(kEnter, dialogs::kDisabled, pin_.size() < kMinimumPin);
  HostRedrawControl(kPinDisplay);
}

// Writes the count of wrong PINs, and the date when `stamp` is set. A failed write is only logged;
// the count in the list still applies.
void CAutoryzacjaZKDialog::StoreUse(const CustomerCardRecord& card, bool stamp) {
  MESORA_TRACE(-127007);
  if (HostStoreCustomerCardUse(card.id, card.wrongPins * 1000, stamp ? card.stamped : "") != 0)
    ModuleLogF("Kiosk: nie zapisano użycia karty %d"_mz, card.id);
}

// Stores the card once more if wrong PINs are outstanding, then lets it go. After a right PIN the
// count is 0 and nothing is written. Harmless without a card.
void CAutoryzacjaZKDialog::ReleaseCard() {
  if (!card_) return;
  if (card_->wrongPins != 0) {
    HostTodayDate(card_->stamped);
    StoreUse(*card_, true);
  }
  card_ = nullptr;
}

// The one place where the state changes: it sets which controls are hidden, the text and the timer
// together. For states 1 and 2 the caller sets card_ beforehand; state 0 releases it and clears
// code and PIN.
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
    // A limit of 50 is passed as 500000, the same scale in which the bill's limit is set at the
    // end.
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

// Starts or ends an alert. While it is on, keys are ignored and the next tick comes back here with
// `on` false, which restores the state's own text, PIN display and time; `ms` counts only when
// starting.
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
  // The state goes first because it sets its own text, colour and timer, which the refusal then
  // replaces.
  SetState(0);
  ShowText(text, kRefusalColour);
  Flash(true, kRefusalAlertMs);
}

void CAutoryzacjaZKDialog::LookUpCode() {
  MESORA_TRACE(-127010);
  // An empty prefix lets any code through to the search.
  const bool prefixed = code_.compare(0, prefix_.size(), prefix_) == 0;
  CustomerCardRecord* card = prefixed && cards_ ? cards_->Find(code_.c_str()) : nullptr;
  if (!card) {
    Refuse("KARTA  NIEROZPOZNANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"_mz);
    return;
  }
  // A card with exactly kCardBlockedAbove wrong PINs can still be tried; the next wrong one blocks
  // it.
  if (card->wrongPins > kCardBlockedAbove) {
    Refuse("TWOJA KARTA\nZOSTAŁA ZABLOKOWANA\n\nPROSZĘ ZGŁOSIĆ SIĘ\nDO OBSŁUGI"_mz);
    return;
  }
  char today[9] = {};
  HostTodayDate(today);
  // Refused only when the date lies after today; a purchase on the day itself is allowed.
  if (card->nextPurchase[0] && HostCompareDates(card->nextPurchase, today) > 0) {
    char shown[16] = {};
    HostConvertDateText(shown, card->nextPurchase);
    Refuse(std::string("NASTĘPNY ZAKUP\nMOŻLIWY\nOD\n\n"_mz) + shown);
    return;
  }
  ReleaseCard();
  card_ = card;
  // SetState clears the PIN only for state 0, so it is emptied here before the PIN screen is
  // drawn.
  pin_.clear();
  SetState(1);
}

void CAutoryzacjaZKDialog::TypedCodeCharacter(char c) {
  if (code_.size() < kTypedLimit) code_ += c;
  // The timer is set before the lookup: a refusal asks for 3750 ms, which a restart afterwards
  // would cut to 750.
  Restart(StateTimeMs());
  if (code_.size() == kCodeLength) LookUpCode();
}

// Compares the typed PIN with the card's. A match clears an outstanding count in the list and the
// register and opens state 2; a miss is counted and stored, then leads to another try or to the
// blocked refusal.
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
  // The state stays 1, so when the alert ends the customer can type the PIN again for the same
  // card.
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
    // CheckPin has set the display and the timer itself; going on would draw over its message and
    // shorten or lengthen its time.
    return;
  }
  ShowPin();
  Restart(StateTimeMs());
}

// Routes the host's events by state. Ticks end an alert first and otherwise return to state 0;
// typed keys feed the code or delete a PIN digit; commands come from the buttons.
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
        // Takes visible ASCII from '!' to '~', so blanks and control characters such as a line end
        // do not become part of the code.
        if (state_ == 0 && controlId > ' ' && controlId < 0x7F) {
          TypedCodeCharacter(static_cast<char>(controlId));
          return dialogs::kHandled;
        }
        if (state_ == 1 && controlId == '\b') PinKey(kDelete);
        return dialogs::kHandled;
      case dialogs::kCommand:
        if (registered_) return dialogs::kHandled;
        if (state_ == 1 && controlId >= kDigit0 && controlId <= kEnter) {
          // Buttons pressed during the wrong-PIN alert are swallowed, so they neither alter the
          // message nor cut the alert short.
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
          // From here until the tick that ends the thanks, keys and buttons are ignored;
          // SetState(0) then clears the mark.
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

// Returns true when a customer with an accepted card chose shopping. `out` may be null; otherwise
// it needs kIdentifierSize bytes and receives the card's code, or an empty text in the other
// cases.
bool AuthoriseCustomerCard(char* out, int registrationAllowed, int, int) {
  MESORA_TRACE(-127013);
  CKelner operators;
  COpcjeOgolne settings;
  CustomerCardList cards;
  // An incomplete load is logged and the kiosk goes on; cards that were not read are refused as
  // unknown.
  if (!LoadCustomerCards(&cards)) ModuleLogF("Kiosk: rejestr kart nie został wczytany w całości"_mz);
  // Must come before the dialog, whose lookups search the list by halves.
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
    // Set only when a current bill exists; a limit of 50 becomes 500000.
    if (OrderHeaderRecord* bill = CRachunki::Current()) bill->LimitKwoty = card->limit * 10000.0;
    if (out) std::snprintf(out, kIdentifierSize, "%s", card->code);
  }
  // Reached whether or not the customer went shopping, and also in modes that started no reader.
  LogerStop();
  return shop;
}

}  // namespace mesora

// Older record layouts, converted step by step to the current ones.
#include "module/core/migration.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

using Bytes = std::vector<uint8_t>;

struct State {
  HostRecordMigrationFn previous = nullptr;
  bool installed = false;
};

State& S() {
  static State s;
  return s;
}

// One conversion step from a layout into a larger one (both given whole).
class Step {
 public:
  Step(const Bytes& from, size_t newSize) : from_(from), to_(newSize, 0) {}
  // Bytes a..b (both ends included) of the old layout to offset `to`.
  Step& Move(size_t a, size_t b, size_t to) {
    if (b >= from_.size() || to + (b - a) >= to_.size()) return *this;
    std::memcpy(&to_[to], &from_[a], b - a + 1);
    return *this;
  }
  Step& Same(size_t a, size_t b) { return Move(a, b, a); }
  Step& Word(size_t from, size_t to) { return Move(from, from + 1, to); }
  Step& Word(size_t at) { return Word(at, at); }
  Step& Long(size_t from, size_t to) { return Move(from, from + 3, to); }
  // A text of at most n characters and its terminating zero.
  Step& Text(size_t from, size_t to, size_t n) {
    if (from >= from_.size() || to + n >= to_.size()) return *this;
    for (size_t i = 0; i < n && from + i < from_.size() && from_[from + i]; ++i) to_[to + i] = from_[from + i];
    return *this;
  }
  Step& Text(size_t at, size_t n) { return Text(at, at, n); }
  Step& SignedWordToLong(size_t from, size_t to) {
    int16_t v;
    std::memcpy(&v, &from_[from], 2);
    const int32_t w = v;
    std::memcpy(&to_[to], &w, 4);
    return *this;
  }
  Step& UnsignedWordToLong(size_t from, size_t to) {
    uint16_t v;
    std::memcpy(&v, &from_[from], 2);
    const uint32_t w = v;
    std::memcpy(&to_[to], &w, 4);
    return *this;
  }
  Step& SetLong(size_t at, int32_t value) {
    std::memcpy(&to_[at], &value, 4);
    return *this;
  }
  Bytes Result() const { return to_; }

 private:
  const Bytes& from_;
  Bytes to_;
};

// Open-bill header (1858, 1868).
Bytes Header312To742(const Bytes& r) { return Step(r, 742).Same(0, 115).Move(116, 311, 346).Result(); }

Bytes Header742To744(const Bytes& r) {
  Step s(r, 744);
  for (size_t w : {0, 2, 4, 6, 8}) s.Word(w);
  s.Same(10, 25).Text(26, 8).Text(35, 8).Word(44).Word(46).Same(48, 55);
  for (size_t w : {56, 58, 60}) s.Word(w);
  s.Text(62, 20).Word(83).Same(85, 92).Text(93, 16);
  for (size_t w : {110, 112, 114}) s.Word(w);
  s.Text(116, 16).Text(133, 100).Text(234, 50).Text(285, 60).Same(386, 445).Word(446).Same(448, 455);
  s.SignedWordToLong(456, 456).Long(458, 460).Text(462, 464, 8).Word(471, 473).Long(473, 475).Long(477, 479);
  s.Text(481, 483, 8).Text(491, 493, 50);
  return s.Result();
}

Bytes Header744To746(const Bytes& r) { return Step(r, 746).Same(0, 43).UnsignedWordToLong(44, 44).Move(46, 743, 48).Result(); }

// Waiter (1860). The block at 112 is the function-button layout of 72 bytes.
Bytes Waiter200To376(const Bytes& r) {
  Step s(r, 376);
  s.Same(0, 91);
  for (size_t i = 0; i < 7; ++i) s.Word(92 + 2 * i, 186 + 2 * i);
  s.Word(110, 200).Word(194, 202).Long(106, 92).Long(196, 96).Move(112, 112 + 72 - 1, 254);
  return s.Result();
}

Bytes Waiter376To1278(const Bytes& r) { return Step(r, 1278).Same(0, 375).Result(); }

// Closed bill (1862).
Bytes Closed384To382(const Bytes& r) { return Step(r, 382).Same(0, 171).Move(262, 285, 260).Result(); }
Bytes Closed382To612(const Bytes& r) { return Step(r, 612).Same(0, 218).Move(219, 381, 449).Result(); }
Bytes Closed612To614(const Bytes& r) {
  return Step(r, 614).Same(0, 448).Move(449, 478, 459).Word(490).Same(492, 511).SignedWordToLong(512, 512)
      .Move(514, 586, 540).Result();
}
Bytes Closed614To616(const Bytes& r) { return Step(r, 616).Same(0, 101).UnsignedWordToLong(102, 102).Move(104, 613, 106).Result(); }

// Kitchen item (1863, 1870).
Bytes Kitchen453To455(const Bytes& r) { return Step(r, 455).Same(0, 358).UnsignedWordToLong(359, 359).Move(361, 452, 363).Result(); }

// Set (1867): 100 components of 6 bytes become 10 with a multiplier of 1.000.
Bytes Set606To1006(const Bytes& r) {
  Step s(r, 1006);
  s.Word(4).Word(2);
  for (size_t i = 0; i < 100; ++i) s.Move(6 + 6 * i, 6 + 6 * i + 5, 6 + 10 * i).SetLong(6 + 10 * i + 6, 1000);
  return s.Result();
}

// Reservation (1876).
Bytes Reservation272To274(const Bytes& r) {
  Step s(r, 274);
  s.Word(0);
  for (size_t t : {2, 11, 20, 29}) s.Text(t, 8);
  for (size_t w : {38, 40, 42, 44, 46}) s.Word(w);
  s.Text(48, 8).Text(57, 8).Word(66).Text(68, 50).SignedWordToLong(168, 168).Word(170, 172);
  return s.Result();
}

struct Chain {
  int from;
  Bytes (*step)(const Bytes&);
  int to;
};

// Runs the chain of steps from the stored length; false when no step
// starts at that length.
bool Convert(const Chain* chain, size_t steps, Bytes& record) {
  bool any = false;
  for (size_t i = 0; i < steps; ++i) {
    if (static_cast<int>(record.size()) != chain[i].from) continue;
    record = chain[i].step(record);
    any = true;
  }
  return any;
}

const Chain kHeader[] = {{312, Header312To742, 742}, {742, Header742To744, 744}, {744, Header744To746, 746}};
const Chain kWaiter[] = {{200, Waiter200To376, 376}, {376, Waiter376To1278, 1278}};
const Chain kClosed[] = {{384, Closed384To382, 382}, {382, Closed382To612, 612}, {612, Closed612To614, 614},
                         {614, Closed614To616, 616}};
const Chain kKitchen[] = {{453, Kitchen453To455, 455}};
const Chain kSet[] = {{606, Set606To1006, 1006}};
const Chain kReservation[] = {{272, Reservation272To274, 274}};

int Previous(void* target, const void* stored, int type, int newLength, int storedLength, int extra) {
  HostRecordMigrationFn p = S().previous;
  return p ? p(target, stored, type, newLength, storedLength, extra) : 0;
}

}  // namespace

int RecordMigration(void* target, const void* stored, int type, int newLength, int storedLength, int extra) {
  MESORA_TRACE(-1111);
  if (!target || newLength <= 0) return Previous(target, stored, type, newLength, storedLength, extra);
  if (newLength == storedLength) {
    std::memcpy(target, stored, static_cast<size_t>(newLength));
    return 1;
  }
  std::memset(target, 0, static_cast<size_t>(newLength));
  const Chain* chain = nullptr;
  size_t steps = 0;
  switch (type) {
    case 1858: case 1868: chain = kHeader; steps = 3; break;
    case 1860: chain = kWaiter; steps = 2; break;
    case 1862: chain = kClosed; steps = 4; break;
    case 1863: case 1870: chain = kKitchen; steps = 1; break;
    case 1867: chain = kSet; steps = 1; break;
    case 1876: chain = kReservation; steps = 1; break;
    default: return Previous(target, stored, type, newLength, storedLength, extra);
  }
  const bool kitchen = type == 1863 || type == 1870;
  if (!stored || storedLength <= 0) return kitchen ? Previous(target, stored, type, newLength, storedLength, extra) : 1;
  Bytes record(static_cast<const uint8_t*>(stored), static_cast<const uint8_t*>(stored) + storedLength);
  const bool converted = Convert(chain, steps, record);
  if (converted) {
    // The target takes the converted record up to its own length.
    std::memcpy(target, record.data(), record.size() < static_cast<size_t>(newLength) ? record.size()
                                                                                      : static_cast<size_t>(newLength));
  }
  if (!kitchen) return 1;  // an unknown older length: the record stays empty
  // A kitchen record still goes down the chain, converted or not; the link
  // after this one keeps a converted target as it is. With no link after
  // this one a converted record is handled here.
  if (S().previous) return Previous(target, stored, type, newLength, storedLength, extra);
  return converted ? 1 : 0;
}

void InstallRecordMigration() {
  MESORA_TRACE(-1112);
  State& s = S();
  if (s.installed) return;
  s.previous = HostRecordMigrationHookCell();
  HostRecordMigrationHookCell() = HostEdge<&RecordMigration>;
  s.installed = true;
}

void RemoveRecordMigration() {
  MESORA_TRACE(-1113);
  State& s = S();
  if (!s.installed) return;
  if (HostRecordMigrationHookCell() == HostEdge<&RecordMigration>) HostRecordMigrationHookCell() = s.previous;
  s.previous = nullptr;
  s.installed = false;
}

}  // namespace mesora

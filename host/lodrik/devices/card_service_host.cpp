// The stand-in's card service: it answers what a test queued (the kind, the
// value, the limit and the card record) and records what it was asked. With
// nothing queued every card is unknown (kind 0).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "hostapi/card_records.h"
#include "hostapi/lodrik_exports.h"
#include "host/lodrik/core/lodrik.h"

namespace lodrik {
namespace {

struct Answer {
  int kind = 0;
  int32_t value = 0;
  double limit = 0;
  bool hasCard = false;
  CardRecord card{};
};

std::mutex g_mutex;
std::deque<Answer> g_answers;
CardRecord g_card{};
int g_flags460 = 0;
int g_options = 0;
int g_registerThere = 1;
std::string g_calls;

}  // namespace

// Writes the whole record, so the fields not set here reach the caller as zeros.
int HostCardStateInit(void* state) {
  if (!state) return -1;
  std::lock_guard lock(g_mutex);
  CardStateRecord s{};
  s.flags460 = static_cast<uint8_t>(g_flags460);
  s.options = static_cast<uint16_t>(g_options);
  std::memcpy(state, &s, sizeof s);
  return 0;
}

// Hands out the shared card itself, not a copy: the next HostCardService call overwrites what the
// pointer shows. Null when a test has set the register as not there.
void* HostCardRecord() {
  std::lock_guard lock(g_mutex);
  return g_registerThere ? &g_card : nullptr;
}

int HostCardParameters(void* parameters) {
  if (!parameters) return -1;
  std::lock_guard lock(g_mutex);
  if (!g_registerThere) return -1;
  CardParametersRecord p{};
  p.value1 = 1;
  p.value2 = 2;
  std::memcpy(parameters, &p, sizeof p);
  return 0;
}

int HostCardService(int32_t* value, void* lines, int lineCount, const char* cardText, int operation, int reapply,
                    double orderValue, double* limit, int32_t, int32_t) {
  std::lock_guard lock(g_mutex);
  char call[160];
  // One entry per call, for example "1/0/3/Karta:77/50;"; a line count of -1 means that no lines
  // were passed.
  std::snprintf(call, sizeof call, "%d/%d/%d/%s/%.0f;", operation, reapply, lines ? lineCount : -1,
                cardText ? cardText : "", orderValue);
  g_calls += call;
  Answer a;
  if (!g_answers.empty()) {
    a = g_answers.front();
    g_answers.pop_front();
  }
  if (value) *value = a.value;
  if (limit) *limit = a.limit;
  if (a.hasCard) {
    g_card = a.card;
  } else {
    // Without a queued card the previous one must not linger, so the record is cleared and only
    // the holder filled: "Karta:77" gives "77", a text without that prefix an empty holder.
    std::memset(&g_card, 0, sizeof g_card);
    const char* number = cardText && std::strncmp(cardText, "Karta:", 6) == 0 ? cardText + 6 : "";
    std::snprintf(g_card.holder, sizeof g_card.holder, "%s", number);
  }
  return a.kind;
}

int HostCardPoints(double value, const void*, int earn) {
  std::lock_guard lock(g_mutex);
  char call[64];
  std::snprintf(call, sizeof call, "points:%.0f/%d;", value, earn);
  g_calls += call;
  return 0;
}

void HostTestQueueCardAnswer(int kind, int32_t value, double limit, const void* card) {
  std::lock_guard lock(g_mutex);
  Answer a;
  a.kind = kind;
  a.value = value;
  a.limit = limit;
  if (card) {
    a.hasCard = true;
    std::memcpy(&a.card, card, sizeof a.card);
  }
  g_answers.push_back(a);
}

// Drops the queued answers too, so a test sets the state first and queues afterwards; the call log
// and the last card stay.
void HostTestSetCardState(int flags460, int options, int registerThere) {
  std::lock_guard lock(g_mutex);
  g_flags460 = flags460;
  g_options = options;
  g_registerThere = registerThere;
  g_answers.clear();
}

const char* HostTestCardCalls(int clear) {
  std::lock_guard lock(g_mutex);
  // The copy outlives the lock, and later calls that extend the log do not move it; the same
  // thread's next request overwrites it.
  static thread_local std::string copy;
  copy = g_calls;
  if (clear) g_calls.clear();
  return copy.c_str();
}

}  // namespace lodrik

namespace lodrik {

// The byte \xA2 is the Mazovia ó, so the names go out in that encoding; an unknown method gives an
// empty name, not null.
const char* HostDeliveryMethodName(int method) {
  switch (method) {
    case 1: return "Dow\xA2z";
    case 2: return "Odbi\xA2r osobisty";
    case 3: return "Kurier";
    default: return "";
  }
}

}  // namespace lodrik

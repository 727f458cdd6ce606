#include "module/billing/closing_journal.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "hostapi/mazovia.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {
constexpr char kMagic[4] = {'M', 'Z', 'J', '1'};
}

namespace {

// The claim file of the closings, a key per bill.
constexpr const char* kClaimFile = "ZAMKNIECIA/ZAMKNIECIA.LCK";

// This process's claims: each bill's holding thread, how deep it holds and
// the host's claim.
struct HeldClaim {
  std::thread::id thread;
  int depth = 0;
  int claim = 0;
};
std::mutex& ClaimsMutex() {
  static std::mutex m;
  return m;
}
std::map<int, HeldClaim>& Claims() {
  static auto* claims = new std::map<int, HeldClaim>;
  return *claims;
}

}  // namespace

ClosingClaim::ClosingClaim(int identDok) : identDok_(identDok) {
  MESORA_TRACE(-626069);
  std::lock_guard lock(ClaimsMutex());
  auto& claims = Claims();
  if (auto it = claims.find(identDok); it != claims.end()) {
    if (it->second.thread != std::this_thread::get_id()) {
      busy_ = true;
      return;
    }
    ++it->second.depth;
    held_ = true;
    return;
  }
  const int claim = identDok > 0 ? HostClaimDataKey(kClaimFile, identDok) : -1;
  if (claim > 0) {
    claims[identDok] = HeldClaim{std::this_thread::get_id(), 1, claim};
    held_ = true;
    return;
  }
  busy_ = claim == 0;
  if (claim < 0) ModuleLogStepF("ClosingClaim", false, "zajęcie zamknięcia rachunku o Ident_dok=%d"_mz, identDok);
}

ClosingClaim::~ClosingClaim() {
  if (!held_) return;
  GuardedCallback([&] {
    MESORA_TRACE(-626070);
    std::lock_guard lock(ClaimsMutex());
    auto& claims = Claims();
    auto it = claims.find(identDok_);
    if (it == claims.end() || --it->second.depth > 0) return;
    HostReleaseDataClaim(it->second.claim);
    claims.erase(it);
  });
}

bool PendingClosingOwnsBill(int identDok) {
  MESORA_TRACE(-626074);
  if (identDok <= 0) return false;
  {
    std::lock_guard lock(ClaimsMutex());
    auto& claims = Claims();
    if (auto it = claims.find(identDok); it != claims.end() && it->second.thread == std::this_thread::get_id())
      return false;
  }
  ClosingJournal journal(identDok);
  if (!journal.Load()) return true;
  return journal.Stored() && journal.Begun();
}

bool RefusedForPendingClosing(int identDok, const char* what) {
  MESORA_TRACE(-626076);
  if (!PendingClosingOwnsBill(identDok)) return false;
  ModuleLogStepF(what, false, "rachunek o Ident_dok=%d ma niedokończone zamknięcie"_mz, identDok);
  ShowMessageBox("Uwaga", PendingClosingMessage(), 0x2001);
  return true;
}

const char* ClosingJournal::Folder() { return "ZAMKNIECIA"; }

int ClosingJournal::IdentOfFileName(const char* name) {
  MESORA_TRACE(-626071);
  // "<Ident_dok>.JRN": digits only, no sign, no leading zero, within int.
  if (!name || name[0] < '1' || name[0] > '9') return 0;
  long long ident = 0;
  const char* p = name;
  for (; *p >= '0' && *p <= '9'; ++p) {
    ident = ident * 10 + (*p - '0');
    if (ident > 0x7FFFFFFF) return 0;
  }
  if (std::strcmp(p, ".JRN") != 0 && std::strcmp(p, ".jrn") != 0) return 0;
  return static_cast<int>(ident);
}

std::string ClosingJournal::FileName(int identDok) {
  MESORA_TRACE(-626063);
  char name[64];
  std::snprintf(name, sizeof name, "%s/%d.JRN", Folder(), identDok);
  return name;
}

std::string ClosingJournal::TransactionFileName(int identDok) {
  MESORA_TRACE(-626065);
  char name[64];
  std::snprintf(name, sizeof name, "%s/%d.TRN", Folder(), identDok);
  return name;
}

bool ClosingJournal::Begun() const {
  MESORA_TRACE(-626066);
  for (const auto& e : rec_.steps)
    if (e.step != 0) return true;
  return false;
}

bool ClosingJournal::KeepTransaction(const TransactionRecord& rec) {
  MESORA_TRACE(-626067);
  return HostReplaceDataFile(TransactionFileName(identDok_).c_str(), &rec, sizeof rec) == 0;
}

bool ClosingJournal::ReadTransaction(TransactionRecord& rec) const {
  MESORA_TRACE(-626068);
  return HostReadDataFile(TransactionFileName(identDok_).c_str(), &rec, sizeof rec) == static_cast<int>(sizeof rec);
}

ClosingJournal::ClosingJournal(int identDok) : identDok_(identDok) {
  MESORA_TRACE(-626064);
  std::memcpy(rec_.magic, kMagic, sizeof kMagic);
  rec_.identDok = identDok;
}

bool ClosingJournal::Load() {
  MESORA_TRACE(-626051);
  ClosingJournalRecord r{};
  const int n = HostReadDataFile(FileName(identDok_).c_str(), &r, sizeof r);
  if (n == -1) {
    stored_ = false;
    return true;
  }
  // A journal stored before the counters were kept reads without them.
  constexpr int kWithoutCounters = offsetof(ClosingJournalRecord, counters);
  if ((n != static_cast<int>(sizeof r) && n != kWithoutCounters) || std::memcmp(r.magic, kMagic, sizeof kMagic) != 0 ||
      r.identDok != identDok_)
    return false;
  rec_ = r;
  stored_ = true;
  return true;
}

bool ClosingJournal::Save() {
  MESORA_TRACE(-626052);
  ClosingJournalRecord r = rec_;
  ++r.generation;
  if (HostReplaceDataFile(FileName(identDok_).c_str(), &r, sizeof r) != 0) return false;
  rec_ = r;
  stored_ = true;
  return true;
}

int32_t ClosingJournal::DrawOnce(int slot, const std::function<int32_t()>& draw, bool later) {
  MESORA_TRACE(-626053);
  if (slot < 0 || slot >= kClosingDrawn) return 0;
  if (rec_.drawn[slot] != 0) return rec_.drawn[slot];
  const int32_t value = draw();
  if (value == 0) return 0;
  const int32_t before = rec_.drawn[slot];
  rec_.drawn[slot] = value;
  if (!later && !Save()) {
    rec_.drawn[slot] = before;
    return 0;
  }
  return value;
}

int32_t ClosingJournal::DrawNumberOnce(int slot, int32_t counter) {
  MESORA_TRACE(-626075);
  if (slot < 0 || slot >= kClosingDrawn || counter == 0) return 0;
  if (rec_.drawn[slot] != 0) return rec_.drawn[slot];
  // The key the host knows the draw by, and the counter, stored before
  // the draw.
  const ClosingJournalRecord before = rec_;
  std::string owner = Reference(true);
  rec_.counters[slot] = counter;
  if (owner.empty() || !Save()) {
    rec_ = before;
    return 0;
  }
  owner += "/" + std::to_string(slot);
  const int32_t value =
      counter == kDrawnDocumentId ? HostNewDocumentIdOnce(owner.c_str()) : HostNextNumberOnce(counter, owner.c_str());
  if (value <= 0) return 0;
  rec_.drawn[slot] = value;
  return value;
}

bool ClosingJournal::HoldsNumbers() const {
  for (int slot = 0; slot < kClosingDrawn; ++slot)
    if (rec_.counters[slot] > 0) return true;  // drawn, or perhaps drawn (the host knows by the key)
  return false;
}

std::string ClosingJournal::Reference(bool later) {
  MESORA_TRACE(-626054);
  if (rec_.reference[0] == '\0') {
    ClosingJournalRecord before = rec_;
    // The bill, the try, the process and its draw, and the station's
    // instant: unique across stations, tries and journals of one bill (a
    // journal that did nothing is dropped and a new one counts its tries
    // from 1 again), the same on every retry of one try.
    static std::atomic<int> draws{0};
    char text[sizeof rec_.reference] = {};
    char stamp[16] = {}, time[16] = {};
    HostNowDateTime(stamp, sizeof stamp, time, sizeof time, 36);
    std::string digits;
    for (const char* p : {stamp, time})
      for (; *p; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    if (digits.size() > 12) digits.erase(0, digits.size() - 12);
    std::snprintf(text, sizeof text, "M%d-%d-%x.%x-%s", identDok_, rec_.references + 1,
                  static_cast<unsigned>(::getpid()) & 0xFFFFF, static_cast<unsigned>(++draws) & 0xFFF, digits.c_str());
    std::memcpy(rec_.reference, text, sizeof text);
    ++rec_.references;
    if (!later && !Save()) {
      rec_ = before;
      return {};
    }
  }
  return std::string(rec_.reference, strnlen(rec_.reference, sizeof rec_.reference));
}

bool ClosingJournal::Forget(int step, bool newReference) {
  MESORA_TRACE(-626055);
  ClosingJournalRecord before = rec_;
  if (ClosingStepEntry* e = Slot(step, false)) *e = ClosingStepEntry{};
  if (newReference) std::memset(rec_.reference, 0, sizeof rec_.reference);
  if (!Save()) {
    rec_ = before;
    return false;
  }
  return true;
}

ClosingStepEntry* ClosingJournal::Slot(int step, bool make) {
  MESORA_TRACE(-626061);
  for (auto& e : rec_.steps)
    if (e.step == step) return &e;
  if (!make) return nullptr;
  for (auto& e : rec_.steps)
    if (e.step == 0) {
      e = ClosingStepEntry{};
      e.step = step;
      return &e;
    }
  return nullptr;
}

const ClosingStepEntry* ClosingJournal::Entry(int step) const {
  MESORA_TRACE(-626062);
  for (const auto& e : rec_.steps)
    if (e.step == step) return &e;
  return nullptr;
}

int ClosingJournal::Step(int step, const std::string& key, int32_t mark, double amount, const std::function<int()>& run,
                         const std::function<int(const ClosingStepEntry&)>& settle) {
  MESORA_TRACE(-626056);
  if (const ClosingStepEntry* e = Entry(step)) {
    if (e->state == kStepAnswered) return e->answer;
    if (e->state == kStepBegun) {
      const int settled = settle(*e);
      if (settled == kSettleUnknown) return kStepUnsettled;
      if (settled >= 0) {
        ClosingJournalRecord before = rec_;
        ClosingStepEntry* s = Slot(step, false);
        s->state = kStepAnswered;
        s->answer = settled;
        if (!Save()) rec_ = before;
        return settled;
      }
    }
  }
  ClosingJournalRecord before = rec_;
  ClosingStepEntry* e = Slot(step, true);
  if (!e) return kStepUnsettled;
  e->state = kStepBegun;
  std::snprintf(e->key, sizeof e->key, "%s", key.c_str());
  e->mark = mark;
  e->amount = amount;
  e->station = ClosingStationKey();
  if (!Save()) {
    rec_ = before;
    return kStepUnsettled;
  }
  const int answer = run();
  // A peer that cannot tell what it did leaves the step begun: the next
  // try asks it.
  if (answer == kStepUnsettled) return answer;
  e = Slot(step, false);
  e->state = kStepAnswered;
  e->answer = answer;
  // An answer that cannot be recorded is settled by the peer next time.
  if (!Save()) {
    e->state = kStepBegun;
  }
  return answer;
}

bool ClosingJournal::SetNumber(int step, int32_t number) {
  MESORA_TRACE(-626060);
  ClosingStepEntry* e = Slot(step, false);
  if (!e) return false;
  e->number = number;
  return Save();
}

bool ClosingJournal::Finish() {
  MESORA_TRACE(-626057);
  // The transaction record first: a journal without it is one whose
  // steps before the move kept it (a kill between the two removals leaves
  // a journal whose steps are all answered).
  HostRemoveDataFile(TransactionFileName(identDok_).c_str());
  if (!stored_) return true;
  if (!Begun()) {
    // Nothing was stored with the numbers drawn: each goes back to its
    // counter while it is the last one drawn (also one drawn by a closing
    // cut off before it kept it: the host knows whose it is).
    // A number the journal kept is given back by the bill's prefix of the
    // keys (a refused card draws a new key); one it did not keep only by
    // the key it was asked for under.
    const std::string bill = "M" + std::to_string(identDok_) + "-";
    const std::string key(rec_.reference, strnlen(rec_.reference, sizeof rec_.reference));
    for (int slot = 0; slot < kClosingDrawn; ++slot) {
      const int32_t counter = rec_.counters[slot];
      if (counter == 0 || (rec_.drawn[slot] == 0 && key.empty())) continue;
      const std::string owner = rec_.drawn[slot] != 0 ? bill : key + "/" + std::to_string(slot);
      const int back = counter == kDrawnDocumentId ? HostGiveBackDocumentId(owner.c_str(), rec_.drawn[slot])
                                                   : HostGiveBackNumber(counter, owner.c_str(), rec_.drawn[slot]);
      if (back != 0 && rec_.drawn[slot] > 0)
        ModuleLogStepF("ClosingJournal::Finish", false, "zwrot numeru %d licznika %d rachunku o Ident_dok=%d"_mz,
                       rec_.drawn[slot], counter, identDok_);
    }
  }
  if (HostRemoveDataFile(FileName(identDok_).c_str()) != 0) return false;
  stored_ = false;
  return true;
}

int ChargeTerminalOnce(ClosingJournal& journal, TransactionRecord& rec, TerminalResult& result) {
  MESORA_TRACE(-626058);
  result = TerminalResult{};
  // Stored by the step's record, before the terminal sees it.
  const std::string ref = journal.Reference(true);
  if (ref.empty()) return kStepUnsettled;
  std::memset(rec.reference, 0, sizeof rec.reference);
  std::memcpy(rec.reference, ref.data(), std::min(ref.size(), sizeof rec.reference - 1));
  const int answer = journal.Step(
      kClosingTerminal, ref, 0, rec.card,
      [&] {
        // No answer, or one the terminal cannot give: the card may have
        // been charged. The step stays begun, and the next try asks the
        // terminal for the charge by its reference before charging again.
        const int status = HostPayByTerminal(nullptr, 0, &rec, &result, 0);
        return status == kTerminalNoAnswer || status == kTerminalUnknown ? kStepUnsettled : status;
      },
      [&](const ClosingStepEntry& e) {
        const int status = HostTerminalQuery(e.key, &result);
        if (status == kTerminalApproved || status == kTerminalDeclined) return status;
        return status == kTerminalUnknown ? kSettleRunAgain : kSettleUnknown;
      });
  // A refused or lost charge is tried anew under a new reference; a lost
  // answer is asked for by the old one first (above), so nothing is
  // charged twice.
  if (answer == kTerminalDeclined) journal.Forget(kClosingTerminal, true);
  return answer;
}

int SettleBegunCharge(ClosingJournal& journal) {
  MESORA_TRACE(-626077);
  const ClosingStepEntry* e = journal.Entry(kClosingTerminal);
  if (!e) return 1;
  if (e->state == kStepAnswered) return e->answer == kTerminalApproved ? 0 : 1;
  const std::string key(e->key, strnlen(e->key, sizeof e->key));
  TerminalResult result;
  const int status = HostTerminalQuery(key.c_str(), &result);
  if (status == kTerminalApproved) {
    journal.Step(
        kClosingTerminal, key, 0, e->amount, [] { return kStepUnsettled; },
        [](const ClosingStepEntry&) { return kTerminalApproved; });
    return 0;
  }
  if (status == kTerminalDeclined || status == kTerminalUnknown) {
    // Not charged: a declined reference is not given again.
    journal.Forget(kClosingTerminal, status == kTerminalDeclined);
    return 1;
  }
  return 2;
}

int PrintFiscalReceiptOnce(ClosingJournal& journal, TransactionRecord& rec, int printer,
                           const std::function<int()>& print) {
  MESORA_TRACE(-626059);
  const std::string ref = journal.Reference(true);
  if (ref.empty()) return 1;
  std::memset(rec.reference, 0, sizeof rec.reference);
  std::memcpy(rec.reference, ref.data(), std::min(ref.size(), sizeof rec.reference - 1));
  const ClosingStepEntry* e = journal.Entry(kClosingFiscal);
  int32_t counter = 0;
  double lastTotal = 0;
  if (!e || e->state != kStepAnswered) {
    // Without the printer's counter a cut-off print could not be settled.
    if (HostFiscalLastReceipt(printer, &counter, &lastTotal) != 0) return 1;
  }
  // Printed when the printer has a receipt after the mark, of our total;
  // not printed when its counter stands at the mark.
  const auto byCounter = [](int32_t mark, double amount, int32_t now, double total) {
    if (now == mark) return kSettleRunAgain;
    if (now == mark + 1 && std::fabs(total - amount) < 50) return 0;
    return kSettleUnknown;
  };
  const int answer = journal.Step(
      kClosingFiscal, ref, counter, rec.total,
      [&] {
        const int printed = print();
        if (printed == 0) return 0;
        // A receipt whose answer was lost is settled as after a kill: by
        // the counter and the last total, or left begun for the next try.
        int32_t now = 0;
        double total = 0;
        if (HostFiscalLastReceipt(printer, &now, &total) != 0) return printed == 1 ? 1 : kStepUnsettled;
        const int settled = byCounter(counter, rec.total, now, total);
        if (settled == 0) return 0;
        return settled == kSettleRunAgain || printed == 1 ? 1 : kStepUnsettled;
      },
      [&](const ClosingStepEntry& begun) {
        // Another station's printer: this one cannot tell what it printed.
        if (begun.station != 0 && begun.station != ClosingStationKey()) return kSettleUnknown;
        return byCounter(begun.mark, begun.amount, counter, lastTotal);
      });
  if (answer == 0) return 0;
  // A receipt not printed may be printed on the next try.
  if (answer != kStepUnsettled) journal.Forget(kClosingFiscal, false);
  return 1;
}

int32_t ClosingStationKey() {
  MESORA_TRACE(-626078);
  // FNV-1a of the computer's name as the host gives it now (a station
  // started as a process of its own takes its name after the start).
  char16_t name[64] = {};
  const int units = HostGetComputerName(name, 64);
  uint32_t h = 2166136261u;
  for (int i = 0; i < units && i < 64; ++i)
    for (const uint8_t byte : {static_cast<uint8_t>(name[i] & 0xFF), static_cast<uint8_t>(name[i] >> 8)})
      h = (h ^ byte) * 16777619u;
  return h == 0 ? 1 : static_cast<int32_t>(h);
}

bool BegunOnAnotherStation(const ClosingJournal& journal) {
  MESORA_TRACE(-626079);
  const ClosingStepEntry* e = journal.Entry(kClosingFiscal);
  return e && e->state != kStepAnswered && e->station != 0 && e->station != ClosingStationKey();
}

int SettleByAsking(const char* question, int doneAnswer) {
  MESORA_TRACE(-292980);
  return ShowMessageBox("Uwaga", question, 0x2009) == 0x5009 ? doneAnswer : kSettleRunAgain;
}

}  // namespace mesora

/*
 * Takes a cash payment or withdrawal at a station from the dialog to the closed-bills register.
 * RegisterCashInOut first finishes a movement left in the station's journal, then asks for the
 * amount and description and hands them to RunMovement. That runs the fiscal printer's step, when
 * wanted, before the register's step, each through the journal so that an interrupted one can be
 * settled later. A movement without the fiscal printer ends with a printed document. Amounts are
 * money x 10,000, positive until the register's step gives withdrawals a minus sign.
 */
#include "module/billing/cash_documents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/orders/rachunki.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/table_button_state.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/billing/print_documents.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/printer_settings/printer_record.h"
#include "module/printing/phrase_dictionary.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {

constexpr short kPhraseKey = 88;

// Copies bytes because a field may lie at an offset its type is not aligned to, such as a double
// at 4. The type decides how many bytes are written, so callers name it; the caller also keeps
// offset plus size inside the record.
template <class T>
void Put(uint8_t* record, int at, T value) {
  std::memcpy(record + at, &value, sizeof value);
}

// "150,00" or "150.00" as money x 10,000; false for anything else.
bool ParseAmount(const char* text, double* amount) {
  // Spaces are dropped and commas become points, so "1 150,00" is read as 1150.00.
  std::string t;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') t += *p == ',' ? '.' : *p;
  if (t.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // The number must use up the whole text: "1.150,00" becomes "1.150.00", stops at the second
  // point and is refused. What passes is rounded to hundredths before scaling, so 12.346 gives
  // 123500.
  if (!end || *end || !std::isfinite(v) || v <= 0 || v > 1e9) return false;
  *amount = std::round(v * 100) * 100;
  return true;
}

int WriteText(FILE* f, const LocalPrinterRecord* printer, const std::string& text) {
  // Turns the writer's negative result into 1, so that callers can gather results with a bitwise
  // or.
  return WriteConvertedText(text.c_str(), printer, static_cast<int>(text.size()), f) < 0 ? 1 : 0;
}

int WriteRaw(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : 1;
}


// The station's cash movement goes through a journal of its own (a
// negative number: no bill has it, and the start of the module leaves it
// to the station's next movement): the fiscal printer's step and the
// record's step each done once, whatever stop cut them short.
int CashJournalId() { return -(1000 + HostStationNumber()); }

// The closed bills' count and their last record (zeroed when none): false
// when the register cannot be read.
bool LastClosedRecord(int32_t* count, ClosedBillRecord* last) {
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) return false;
  *count = bills.closedCount;
  std::memset(last, 0, sizeof *last);
  bool read = true;
  if (bills.closedCount > 0) {
    read = bills.OdczytajRekordRachunkuZakonczonego(bills.closedCount - 1) == 0;
    // Copied out because the current record is shared and the next read of the register replaces
    // it.
    if (read) std::memcpy(last, CRachunki::ClosedCurrent(), sizeof *last);
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  return read;
}

// The movement's two steps through the journal: the fiscal printer's (when
// fiscal) and the cash record's. 0 both done, 1 the fiscal printer refused
// (nothing recorded), 2 the record failed.
struct Movement {
  // withdrawal must be exactly 0 or 1, as it is used as a bit of the journal mark.
  int withdrawal = 0, fiscal = 0, operatorNumber = 0;
  double amount = 0;  // positive
  char description[41] = {};
};

constexpr int kPointCall = 6;      // a step point of a call to a peer (kill tests)
constexpr int kDrawnOperator = 1;  // the journal's slot of the operator (+1)

int RunMovement(ClosingJournal& journal, const Movement& m) {
  // The operator is stored plus one, so operator 0 is kept as 1 and differs from nothing drawn.
  // FinishCutMovement takes the one off again.
  journal.DrawOnce(kDrawnOperator, [&] { return m.operatorNumber + 1; }, true);
  // Cut to 39 characters, the same length FinishCutMovement restores, so a resumed movement builds
  // the same key.
  const std::string key(m.description, strnlen(m.description, 39));
  // Bit 0 is the direction and bit 1 the fiscal flag: a fiscal withdrawal gives 3, a fiscal
  // payment in gives 2. FinishCutMovement reads the direction back from bit 0.
  const int32_t how = m.withdrawal | (m.fiscal << 1);
  if (m.fiscal) {
    const int printed = journal.Step(
        kClosingFiscal, key, how, m.amount,
        [&] {
          uint8_t record[116] = {};
          // The direction goes in the first field, so the amount beside it stays positive for
          // withdrawals too.
          Put<int32_t>(record, 0, m.withdrawal ? 1 : 0);
          Put<double>(record, 4, m.amount);
          HostCurrentTime(reinterpret_cast<char*>(record + 12));
          std::strncpy(reinterpret_cast<char*>(record + 21), m.description, 50);
          HostStepPoint(kPointCall, "kasa: drukarka fiskalna");
          return HostFiscalCashInOut(record) == 0 ? 0 : 1;
        },
        [](const ClosingStepEntry&) {
          // After an interruption the code cannot tell whether the printer registered the
          // movement, so the user is asked.
          return SettleByAsking("Czy drukarka fiskalna zarejestrowała przerwaną wpłatę/wypłatę?"_mz, 0);
        });
    if (printed != 0) {
      // A refusal is forgotten, and the journal is closed if nothing else has begun. An unsettled
      // step keeps its entry, so the station's next movement comes back to it.
      if (printed != kStepUnsettled) {
        journal.Forget(kClosingFiscal, false);
        if (!journal.Begun()) journal.Finish();
      }
      ShowMessageBox("Uwaga", "Błąd drukarki fiskalnej - wpłata/wypłata nie została zarejestrowana"_mz, 0x2001);
      return 1;
    }
  }
  // The record: a write cut short is settled by the register itself (one
  // more record than before, and it is this movement).
  int32_t before = 0;
  ClosedBillRecord last;
  // The count before writing is taken only when the step has no entry yet; later the register may
  // already hold the record. -1 marks an unreadable register, and the settling below then answers
  // unknown.
  if (!journal.Entry(kClosingMove) && !LastClosedRecord(&before, &last)) before = -1;
  const double signedAmount = m.withdrawal ? -m.amount : m.amount;
  const int recorded = journal.Step(
      kClosingMove, key, before, signedAmount,
      [&] {
        const int shift = COpcjeOgolne().Record().shiftNumber;
        return AppendCashRecord(7, signedAmount, 0, m.operatorNumber, shift, m.description, HostStationNumber());
      },
      [&](const ClosingStepEntry& e) {
        int32_t count = 0;
        ClosedBillRecord now;
        if (e.mark < 0 || !LastClosedRecord(&count, &now)) return kSettleUnknown;
        // With a mark of 120, a count of 121 whose last record matches in flag, amount and first
        // 20 characters means the write was done. A count still at 120 means it was not and runs
        // again. Anything else stays unknown, since another record may have come between.
        const bool ours = count == e.mark + 1 && (now.StatusZam & kOrderCashOrLoginRecord) &&
                          std::fabs(now.Wartosc - e.amount) < 0.5 && std::strncmp(now.Opis, e.key, 20) == 0;
        return ours ? 0 : count == e.mark ? kSettleRunAgain : kSettleUnknown;
      });
  if (recorded != 0) {
    ShowMessageBox("Uwaga", "Błąd zapisania informacji o wpłacie/wypłacie"_mz, 0x2001);
    return 2;
  }
  // Reached only with the record written, so the entries last as long as a step may still need
  // them.
  journal.Finish();
  return 0;
}

// A movement a stop cut short goes on from the journal's entries first.
int FinishCutMovement(ClosingJournal& journal) {
  // The fiscal entry is preferred, as it is the first step. The direction is in its mark, while
  // the register's entry has it in the sign of the amount.
  const ClosingStepEntry* e = journal.Entry(kClosingFiscal);
  if (!e) e = journal.Entry(kClosingMove);
  if (!e) return journal.Finish() ? 0 : 1;
  Movement m;
  m.withdrawal = e->step == kClosingFiscal ? (e->mark & 1) : e->amount < 0;
  // Keeps the fiscal step in the resumed run, so RunMovement passes through its journal entry
  // again before the record.
  m.fiscal = journal.Entry(kClosingFiscal) != nullptr;
  m.amount = std::fabs(e->amount);
  std::snprintf(m.description, sizeof m.description, "%.39s", e->key);
  m.operatorNumber = journal.Drawn(kDrawnOperator) > 0 ? journal.Drawn(kDrawnOperator) - 1 : 0;
  const int done = RunMovement(journal, m);
  ModuleLogStepF("RegisterCashInOut", done == 0, "dokończenie przerwanej wpłaty/wypłaty %.2f", m.amount / 10000.0);
  return done;
}

}  // namespace

int AppendCashRecord(int kind, double amount, double cardAmount, int operatorNumber, int shift, const char* text,
                     int station) {
  MESORA_TRACE(-41120);
  // Returns success without a record, so a result of 0 does not prove that one was written.
  if (IsZeroAmount(amount) && IsZeroAmount(cardAmount)) return 0;
  ClosedBillRecord r{};
  if (!IsZeroAmount(amount)) r.Wartosc = amount;
  if (!IsZeroAmount(cardAmount)) r.Karta = cardAmount;
  // Marks the record as a cash movement among the bills. The settling in RunMovement looks for
  // this flag.
  r.StatusZam = kOrderCashOrLoginRecord;
  r.NrOperatora = r.NrOperatoraRozliczenia = static_cast<int16_t>(operatorNumber);
  r.NrZmiany = static_cast<int16_t>(shift);
  r.NrStanowiska = static_cast<int16_t>(station);
  r.RodzajDok = static_cast<int16_t>(kind);
  HostTodayDate(r.DataZamowienia);
  HostCurrentTime(r.GodzZamowienia);
  // The closing date and time are copied from the opening ones rather than read again, so the two
  // cannot differ.
  std::memcpy(r.DataZamkniecia, r.DataZamowienia, sizeof r.DataZamkniecia);
  std::memcpy(r.GodzZamkniecia, r.GodzZamowienia, sizeof r.GodzZamkniecia);
  PutText(r.Opis, text);
  CRachunki bills;
  return bills.AppendClosedBillRecord(r) == 0 ? 0 : 1;
}

int WriteCashDocumentText(double amount, int withdrawal, const LocalPrinterRecord* printer, int copy,
                          const char* description, FILE* f) {
  MESORA_TRACE(-41121);
  const char* company = HostCompanyHeaderText(30);
  if (!f || !company) return 1;
  const std::string rule(38, '-');
  char date[16] = {}, line[96];
  HostTodayDate(date);
  // Writing goes on after a failed piece and the failures are gathered, so one failure anywhere
  // makes the result 1.
  int failed = WriteText(f, printer, std::string(company) + "\n\n");
  failed |= WriteText(f, printer, withdrawal ? "KW (wypłata z kasy)\n"_mz : "KP (przyjęcie do kasy)\n"_mz);
  failed |= WriteText(f, printer, copy ? "KOPIA\n" : "ORYGINAŁ\n"_mz);
  std::snprintf(line, sizeof line, "\nData: %s\n\n", date);
  failed |= WriteText(f, printer, line);
  failed |= WriteRaw(f, rule + "\n");
  if (description && *description) failed |= WriteText(f, printer, "\n" + std::string(description) + "\n\n");
  // Scaled back to money: 1500000 prints as 150.00. The amount comes in positive, and the wording
  // alone tells the direction.
  std::snprintf(line, sizeof line, withdrawal ? "Wypłata: %20.2f\n"_mz : "Wpłata: %20.2f\n"_mz, amount / 10000.0);
  failed |= WriteText(f, printer, line);
  failed |= WriteRaw(f, rule + "\n\n\n\n" + std::string(38, '.') + "\n");
  failed |= WriteText(f, printer, "           Nazwisko i imię\n\n"_mz);
  return failed ? 1 : 0;
}

int RegisterCashInOut(int withdrawal, int operatorNumber, int fiscal) {
  MESORA_TRACE(-41122);
  struct Entry {
    char amount[16];
    // The same 41 bytes as the movement's description, which is copied whole further down.
    char description[41];
  } entry{};
  // The dialog's title names the movement.
  struct Window : WDialogBase {
    int withdrawal = 0;
    int HandleEvent(short id, short event) override {
      return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
    }
    Entry* entry = nullptr;
    int Event(short id, short event) {
      if (event == dialogs::kStart) HostSetControlText(0, withdrawal ? "Kwota wypłaty"_mz : "Kwota wpłaty"_mz);
      // Only the phrase button is handled here; other events get the default treatment.
      if (event != dialogs::kCommand || id != kPhraseKey) return dialogs::kDefault;
      // The description taken from the dictionary's phrases.
      HostUpdateDialogData(entry, dialogs::kControlsToData);
      const std::string phrase = ChooseDictionaryPhrase();
      if (phrase.empty()) return dialogs::kHandled;
      std::snprintf(entry->description, sizeof entry->description, "%.40s", phrase.c_str());
      // The controls were read into the entry before the phrase was chosen, so refilling them
      // keeps the amount already typed. An empty choice leaves the description alone.
      HostUpdateDialogData(entry, dialogs::kDataToControls);
      return dialogs::kShowData;
    }
  } window;
  // A movement of this station a stop cut short is finished first.
  {
    ClosingJournal cut(CashJournalId());
    // If the old movement cannot be finished, no new one starts, as both would use the same
    // journal. The block ends this journal object before another is made for the same number.
    if (cut.Load() && cut.Stored() && FinishCutMovement(cut) != 0) return 1;
  }
  window.withdrawal = withdrawal;
  window.entry = &entry;
  const int answer = RunDialogWithSlots(&window, 31925, &entry);
  if (answer != dialogs::kOk) return 1;
  // The texts come back from the dialog, so both are terminated by force before being read as
  // strings.
  entry.amount[sizeof entry.amount - 1] = entry.description[sizeof entry.description - 1] = 0;
  double amount = 0;
  if (!ParseAmount(entry.amount, &amount)) {
    ShowMessageBoxF("Uwaga", "Nieprawidłowa kwota: %s"_mz, 0x2001, entry.amount);
    return 1;
  }
  // The fiscal printer first: a movement it refused is never recorded.
  ClosingJournal journal(CashJournalId());
  // Without its journal the movement stops here, before the printer or the register is touched.
  if (!journal.Load()) {
    ShowMessageBox("Uwaga", "Błąd zapisania informacji o wpłacie/wypłacie"_mz, 0x2001);
    return 1;
  }
  Movement m;
  m.withdrawal = withdrawal;
  m.fiscal = fiscal;
  m.operatorNumber = operatorNumber;
  m.amount = amount;
  std::memcpy(m.description, entry.description, sizeof m.description);
  if (RunMovement(journal, m) != 0) return 1;
  if (fiscal) return 0;
  // The movement is already recorded at this point, so a failed printout changes the returned
  // result but does not undo the record.
  return PrintDocumentCopies(kRoleCash, 2, operatorNumber, 0, false, nullptr,
                             [&](const LocalPrinterRecord* r, FILE* f, int copy) {
                               return WriteCashDocumentText(amount, withdrawal, r, copy, entry.description, f);
                             });
}

}  // namespace mesora

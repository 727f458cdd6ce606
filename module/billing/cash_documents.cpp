#include "module/billing/cash_documents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/rachunki.h"
#include "module/core/opcje.h"
#include "module/core/register_catalogue.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/money.h"
#include "module/inc/table_button_state.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_documents.h"
#include "module/printing/print_jobs.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/printing/printer_record.h"
#include "module/kitchen/text_entry.h"
#include "module/inc/run_dialog.h"

namespace mesora {

namespace {

constexpr short kPhraseKey = 88;

template <class T>
void Put(uint8_t* record, int at, T value) {
  std::memcpy(record + at, &value, sizeof value);
}

// "150,00" or "150.00" as money x 10,000; false for anything else.
bool ParseAmount(const char* text, double* amount) {
  std::string t;
  for (const char* p = text; *p; ++p)
    if (*p != ' ') t += *p == ',' ? '.' : *p;
  if (t.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (!end || *end || !std::isfinite(v) || v <= 0 || v > 1e9) return false;
  *amount = std::round(v * 100) * 100;
  return true;
}

int WriteText(FILE* f, const LocalPrinterRecord* printer, const std::string& text) {
  return WriteConvertedText(text.c_str(), printer, static_cast<int>(text.size()), f) < 0 ? 1 : 0;
}

int WriteRaw(FILE* f, const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : 1;
}

}  // namespace

int AppendCashRecord(int kind, double amount, double cardAmount, int operatorNumber, int shift, const char* text,
                     int station) {
  MESORA_TRACE(-41120);
  if (IsZeroAmount(amount) && IsZeroAmount(cardAmount)) return 0;
  ClosedBillRecord r{};
  if (!IsZeroAmount(amount)) r.Wartosc = amount;
  if (!IsZeroAmount(cardAmount)) r.Karta = cardAmount;
  r.StatusZam = kOrderCashOrLoginRecord;
  r.NrOperatora = r.NrOperatoraRozliczenia = static_cast<int16_t>(operatorNumber);
  r.NrZmiany = static_cast<int16_t>(shift);
  r.NrStanowiska = static_cast<int16_t>(station);
  r.RodzajDok = static_cast<int16_t>(kind);
  HostTodayDate(r.DataZamowienia);
  HostCurrentTime(r.GodzZamowienia);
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
  int failed = WriteText(f, printer, std::string(company) + "\n\n");
  failed |= WriteText(f, printer, withdrawal ? "KW (wypłata z kasy)\n"_mz : "KP (przyjęcie do kasy)\n"_mz);
  failed |= WriteText(f, printer, copy ? "KOPIA\n" : "ORYGINAŁ\n"_mz);
  std::snprintf(line, sizeof line, "\nData: %s\n\n", date);
  failed |= WriteText(f, printer, line);
  failed |= WriteRaw(f, rule + "\n");
  if (description && *description) failed |= WriteText(f, printer, "\n" + std::string(description) + "\n\n");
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
      if (event != dialogs::kCommand || id != kPhraseKey) return dialogs::kDefault;
      // The description taken from the dictionary's phrases.
      HostUpdateDialogData(entry, dialogs::kControlsToData);
      const std::string phrase = ChooseDictionaryPhrase();
      if (phrase.empty()) return dialogs::kHandled;
      std::snprintf(entry->description, sizeof entry->description, "%.40s", phrase.c_str());
      HostUpdateDialogData(entry, dialogs::kDataToControls);
      return dialogs::kShowData;
    }
  } window;
  window.withdrawal = withdrawal;
  window.entry = &entry;
  const int answer = RunDialogWithSlots(&window, 31925, &entry);
  if (answer != dialogs::kOk) return 1;
  entry.amount[sizeof entry.amount - 1] = entry.description[sizeof entry.description - 1] = 0;
  double amount = 0;
  if (!ParseAmount(entry.amount, &amount)) {
    ShowMessageBoxF("Uwaga", "Nieprawidłowa kwota: %s"_mz, 0x2001, entry.amount);
    return 1;
  }
  if (fiscal) {
    // The fiscal printer first: a movement it refused is never recorded.
    uint8_t record[116] = {};
    Put<int32_t>(record, 0, withdrawal ? 1 : 0);
    Put<double>(record, 4, amount);
    HostCurrentTime(reinterpret_cast<char*>(record + 12));
    std::strncpy(reinterpret_cast<char*>(record + 21), entry.description, 50);
    if (HostFiscalCashInOut(record) != 0) {
      ShowMessageBox("Uwaga", "Błąd drukarki fiskalnej - wpłata/wypłata nie została zarejestrowana"_mz, 0x2001);
      return 1;
    }
  }
  // A withdrawal is recorded as a negative amount paid in, in the shift
  // the general settings give.
  const int shift = COpcjeOgolne().Record().shiftNumber;
  if (AppendCashRecord(7, withdrawal ? -amount : amount, 0, operatorNumber, shift, entry.description,
                       HostStationNumber()) != 0) {
    ShowMessageBox("Uwaga", "Błąd zapisania informacji o wpłacie/wypłacie"_mz, 0x2001);
    return 1;
  }
  if (fiscal) return 0;
  return PrintDocumentCopies(kRoleCash, 2, operatorNumber, 0, false, nullptr,
                             [&](const LocalPrinterRecord* r, FILE* f, int copy) {
                               return WriteCashDocumentText(amount, withdrawal, r, copy, entry.description, f);
                             });
}

}  // namespace mesora

// Booking a handheld's order file.
#include "module/handheld/booking.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/billing/closing_journal.h"
#include "module/hotels/hotel.h"
#include "module/billing/rachunek.h"
#include "module/operators/kelner.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/delivery/regular_customers.h"
#include "module/floor/stoliki.h"
#include "module/handheld/booked_files.h"
#include "module/inc/table_records.h"
#include "module/handheld/exchange_dir.h"
#include "module/handheld/order_lines.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "module/printing/print_jobs.h"
#include "module/orders/zamowienie.h"
#include "module/products/product_catalogue.h"

namespace mesora {

int ItemsDiffer(const OrderItemRecord* a, const OrderItemRecord* b) {
  return std::memcmp(a, b, sizeof(OrderItemRecord)) != 0 ? 1 : 0;
}

bool HandheldIsFiscal(int handheld) {
  MESORA_TRACE(-710701);
  char key[32];
  std::snprintf(key, sizeof key, "Fiskalny%02d", handheld);
  int fiscal = 0;
  if ((IniFileCall(1, "Pondrel", key, "%d", &fiscal) & 0xFFFF) != 0) return false;
  return fiscal == 1;
}

namespace {

// The general settings' "record every cancelled item" (other options).
constexpr uint16_t kRecordEveryCancelled = 0x0010;
// A step point of a call to a peer (kill tests).
constexpr int kPointCall = 6;

// The file's lines: the header, then the items, up to the end of the
// file, an empty line or the end mark. An overlong line is reported.
struct OrderFile {
  std::string header;
  std::vector<std::string> items;
  bool overlong = false;
};

bool ReadOrderFile(FILE* f, OrderFile* out) {
  std::string line;
  bool first = true;
  int c;
  auto finish = [&]() -> bool {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (line.size() >= kHandheldLineBytes) out->overlong = true;
    if (first) {
      out->header = line;
      first = false;
      return true;
    }
    if (line.empty()) return false;
    out->items.push_back(line);
    return true;
  };
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == kHandheldEndMark || c == 0) break;
    any = true;
    if (c == '\n') {
      if (!finish()) return true;
      line.clear();
      continue;
    }
    if (line.size() < 4 * kHandheldLineBytes) line += static_cast<char>(c);
  }
  if (!line.empty()) finish();
  return any;
}

bool StartsWith(const char* text, const char* word) { return strncasecmp(text, word, std::strlen(word)) == 0; }

bool IsZero(double v) { return std::fabs(v) <= 0.00001; }

// One booking: its received header, customer, command and the order.
class Booking {
 public:
  Booking(const char* directory, const char* fileName, MobileLoggerRegistry* log, CTowaryGastro* catalogue)
      : directory_(directory), fileName_(fileName), log_(log), catalogue_(catalogue),
        handheld_(HandheldNumberOfName(fileName)) {}
  int Run();

 private:
  int Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Say(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Release();
  bool TakeCustomer();
  const char* CheckReceived(const std::vector<OrderItemRecord>& items);
  bool Merge(OrderItemRecord* stored, const OrderItemRecord& received);
  void Add(OrderItemRecord item);
  int CarryOutCommand();
  // The order's lists and header as the print-outs take them.
  PrintOrder ForPrinting();
  int Finish(int mode);
  // The answer about the order; a closing one ("OK...") kept first in the
  // record of the handheld's order, so the file sent again is answered the
  // same.
  void Answer(const char* text, const OrderHeaderRecord* header);
  // What the handheld's order remembered says of an order the file's ids
  // did not find open.
  enum class Recalled {
    kNothing,     // book as the file says
    kAnswered,    // the same file finished its order: answered again
    kOpen,        // the order is open under the remembered identifier
    kUnfinished,  // a booking of the same file was cut short before the
                  // order's header: booked again under that identifier
  };
  Recalled Recall(int* ident);
  // The handheld's order remembered as made or closed by this file, before
  // the order is made or its closing begins: false when it cannot be.
  bool RememberFile(int32_t identDok);
  // The order's lines of the file's items made known to the kitchen (as
  // a send that reached it does): how many changed.
  int MarkFileLinesKnown(const std::vector<OrderItemRecord>& items);
  // Prints the order's kitchen tickets, noted around the printing so that
  // a booking cut short after they went out prints them no second time.
  int SendToKitchenNoted();

  const char* directory_;
  const char* fileName_;
  MobileLoggerRegistry* log_;
  CTowaryGastro* catalogue_;
  int handheld_;
  OrderHeaderRecord received_{};
  OrderHeaderRecord header_{};  // the stored header with the received fields
  HandheldCustomerBlock customer_{};
  char kom_[256] = {};
  CZamowienie order_;
  bool registerOpen_ = false, locked_ = false, itemsOpen_ = false;
  int ident_ = 0;
  int changes_ = 0;
  int headerChanges_ = 0;
  uint8_t digest_[kBookedDigestBytes] = {};
};

void Booking::Say(const char* format, ...) {
  va_list values;
  va_start(values, format);
  HandheldStepV(log_, format, values);
  va_end(values);
}

void Booking::Release() {
  if (itemsOpen_) order_.ZamknijPlikZamowienia();
  itemsOpen_ = false;
  if (locked_) order_.UnlockBillRecords();
  locked_ = false;
  if (registerOpen_) order_.ZamknijPlikRachunkow();
  registerOpen_ = false;
}

int Booking::Fail(const char* format, ...) {
  MESORA_TRACE(-710702);
  Release();
  char message[512];
  va_list values;
  va_start(values, format);
  std::vsnprintf(message, sizeof message, format, values);
  va_end(values);
  Say("%s", message);
  const char* prefix = "Błąd - "_mz;
  std::string answer = prefix;
  answer += message;
  AnswerHandheldOrder(directory_, received_.IdentDok, handheld_, log_, answer.c_str(), &received_);
  return -1;
}

bool Booking::TakeCustomer() {
  MESORA_TRACE(-710703);
  ContractorRecord* current = CurrentContractor();
  if (!current) return false;
  // The texts sent go into the host's customer record (those not sent
  // stay as stored).
  const auto take = [&](ContractorRecord& r) {
    if (customer_.name[0]) PutText(r.name, customer_.name);
    if (customer_.address[0]) PutText(r.address, customer_.address);
    if (customer_.remarks[0]) PutText(r.notes, customer_.remarks);
  };
  const int32_t found = FindRegularCustomer(customer_.symbol, customer_.name, nullptr);
  if (found > 0) {
    received_.IdentKon = found;
    if (HostLoadContractor(found) == 1 && (current = CurrentContractor()) != nullptr) {
      take(*current);
      HostUpdateContractor(0, 0, found, 1);
    }
    Say("Klient: %s"_mz, customer_.symbol);
    return true;
  }
  ContractorRecord fresh{};
  PutText(fresh.symbol, customer_.symbol);
  take(fresh);
  const int32_t number = AppendNewCustomer(&fresh);
  if (number <= 0) return false;
  customer_.number = number;
  Say("Nowy klient: %s"_mz, customer_.symbol);
  return true;
}

// The received items as the operator's rights and the catalogue allow: a
// reason when not.
const char* Booking::CheckReceived(const std::vector<OrderItemRecord>& items) {
  MESORA_TRACE(-710704);
  CKelner operators;
  WaiterRecord waiter{};
  const bool known = received_.NrOperatora == 0 || operators.FindOperatorByNumber(&waiter, received_.NrOperatora) > 0;
  if (!known) return "[OPE]";
  // A table must be one of the floor's (when the floor has tables at all).
  if (received_.NrStolika != 0) {
    CStoliki tables;
    if (tables.Open(1) == 1) {
      TableRecord wanted{};
      wanted.hall = received_.NrSali;
      wanted.table = received_.NrStolika;
      wanted.seats = -1;
      tables.FindRecord(&wanted);
      const bool any = tables.recordCount > 0;
      tables.Close();
      if (any && wanted.seats == -1) return "[STO]";
    }
  }
  for (double amount : {received_.Gotowka, received_.Karta, received_.Bon, received_.Czek, received_.Euro,
                        received_.Przelew})
    if (!std::isfinite(amount) || amount < 0) return "[GOT]";
  for (const OrderItemRecord& item : items) {
    if (item.Ilosc < 0 || item.Rabat < 0 || item.CenaBrutto < 0 || item.CenaBezRabatu < 0) return "[ILO]";
    if (received_.NrOperatora != 0) {
      if (item.Rabat > waiter.maxDiscount) return "[RAB]";
      const int level = item.NrCeny ? __builtin_ctz(item.NrCeny) : 0;
      if (item.NrCeny && level < 10 && waiter.allowedPrices && !(waiter.allowedPrices & (1u << level))) return "[NRC]";
    }
    if (!catalogue_) continue;
    const ProductEntry* product = catalogue_->FindProduct(item.Identyfikator, item.NrMag);
    if (!product) return "[IDE]";
    // A set's component is priced by its set; a price by hand is the waiter's.
    if ((item.Status & kItemSetComponent) || (product->flags & kPriceByHand)) continue;
    const int level = item.NrCeny ? __builtin_ctz(item.NrCeny) : 0;
    const double list = product->pricesB[level < 10 ? level : 0];
    const double price = IsZero(item.CenaBezRabatu) ? item.CenaBrutto : item.CenaBezRabatu;
    if (std::fabs(price - list) >= 0.5) return "[CEN]";
  }
  return nullptr;
}

bool Booking::Merge(OrderItemRecord* stored, const OrderItemRecord& r) {
  MESORA_TRACE(-710705);
  const OrderItemRecord old = *stored;
  OrderItemRecord& s = *stored;
  s.Ilosc = r.Ilosc;
  if (r.Status2 & 0x10) s.IloscKuchnia = r.IloscKuchnia;
  s.IloscWydana = r.IloscWydana;
  s.CenaBrutto = r.CenaBrutto;
  // A price before discount not sent is the price, as for a new item.
  s.CenaBezRabatu = IsZero(r.CenaBezRabatu) ? r.CenaBrutto : r.CenaBezRabatu;
  s.Rabat = r.Rabat;
  s.NrCeny = r.NrCeny;
  s.Status = r.Status;
  s.Status2 = r.Status2;
  std::memcpy(s.Uwagi, r.Uwagi, sizeof s.Uwagi);
  // The flags and values the module derives are compared as it derives
  // them: the same file sent again is no change.
  RecalcOrderItem(&s, 0);
  if (!ItemsDiffer(&old, &s)) return false;
  char message[512];
  std::snprintf(message, sizeof message, "Zmodyfikowana pozycja:%s  %.3f->%.3f"_mz, s.Nazwa, old.Ilosc / 1000.0,
                s.Ilosc / 1000.0);
  const uint16_t f = s.Status;
  const bool everyCancel = (order_.opcje.Data().local.otherOptions & kRecordEveryCancelled) != 0;
  if (s.Ilosc < old.Ilosc && !(r.Status2 & 0x10) &&
      ((everyCancel && !(f & 0x20)) || (!everyCancel && (f & 0x1) && old.IloscKuchnia > 0)))
    order_.PrzeniesPozycjeZamowieniaDoAnulowanych(&old, old.Ilosc, s.Ilosc);
  if (s.Ilosc == 0) {
    if ((f & 0x300) == 0x100) {
      if (s.OpcjeSkladnika & 1)
        std::memset(&s, 0, sizeof s);
      else
        s.Status |= kItemCancelled;
    }
  } else {
    s.Status &= ~kItemCancelled;
  }
  const bool weighed = (f & 0x2) || ((f & 0x1) && (f & 0x4) && !(f & 0x8));
  if (s.Identyfikator != 0 && weighed && ((f & 0x1000) || (s.FlagiTow & 0x80)) && s.Ilosc != 0) {
    s.IloscKuchnia = s.Ilosc;
    s.Status &= ~(0x20 | 0x1000);
    std::snprintf(message, sizeof message, "Zatwierdzenie wagi:%s -> %.3f"_mz, s.Nazwa, s.Ilosc / 1000.0);
  }
  Say("%s", message);
  return true;
}

void Booking::Add(OrderItemRecord item) {
  MESORA_TRACE(-710706);
  if (item.Mnoznik != 0 && item.Mnoznik != 1000)
    Say("Dodano pozycję:%s - %.3f x %.3f %s"_mz, item.Nazwa, item.Ilosc / 1000.0, item.Mnoznik / 1000.0, item.Jm);
  else
    Say("Dodano pozycję:%s - %.3f"_mz, item.Nazwa, item.Ilosc / 1000.0);
  if (item.Status == 0) item.Status = (item.FlagiTow & 0x1) ? 1 : 2;
  if (item.Ilosc == 0) {
    if ((item.Status & 0x300) == 0x100) {
      if (item.OpcjeSkladnika & 1) return;
      item.Status |= kItemCancelled;
    }
  } else {
    item.Status &= ~kItemCancelled;
  }
  if (std::fabs(item.CenaBezRabatu) <= 0.00001) item.CenaBezRabatu = item.CenaBrutto;
  if (item.NrSali == 0 && item.NrStolika == 0) {
    item.NrSali = header_.NrSali;
    item.NrStolika = header_.NrStolika;
  }
  if (item.NrOperatora == 0) item.NrOperatora = header_.NrOperatora;
  RecalcOrderItem(&item, 1);
  order_.currentList = item.NrDania % 3;
  order_.InsertItem(item.NrTowaru ? -3 : 0, &item);
}

int Booking::Finish(int mode) {
  MESORA_TRACE(-710707);
  char message[256] = {};
  // A bill the handheld sent without any payment is paid in cash (a
  // receipt needs its payment; without one it would close unprinted).
  if (mode != 3 && IsZero(header_.Gotowka) && IsZero(header_.Karta) && IsZero(header_.Bon) && IsZero(header_.Czek) &&
      IsZero(header_.Euro) && IsZero(header_.Przelew)) {
    header_.Gotowka = header_.Wartosc;
    *CRachunki::Current() = header_;
    order_.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
  }
  FinishOrderForRemote(&header_, ident_, message, 0, handheld_, mode);
  Say("%s", message);
  Answer(message, &header_);
  return changes_;
}

void Booking::Answer(const char* text, const OrderHeaderRecord* header) {
  MESORA_TRACE(-710721);
  if (text && StartsWith(text, "OK")) KeepBookedAnswer(received_.NrPalmtopa, HandheldOrderId(received_), ident_, text);
  AnswerHandheldOrder(directory_, ident_, handheld_, log_, text, header);
}

Booking::Recalled Booking::Recall(int* ident) {
  MESORA_TRACE(-710722);
  BookedFileRecord booked{};
  if (!ReadBookedFile(received_.NrPalmtopa, HandheldOrderId(received_), &booked) || booked.identDok <= 0 ||
      std::memcmp(booked.digest, digest_, sizeof digest_) != 0)
    return Recalled::kNothing;
  // A file naming its order speaks of that one only.
  if (received_.IdentDok != 0 && received_.IdentDok != booked.identDok) return Recalled::kNothing;
  ClosedBillRecord closed{};
  if (CRachunki().FindClosedBill(booked.identDok, &closed) >= 0) {
    Release();
    ident_ = booked.identDok;
    // A closing the stop cut short after the bill moved goes on first.
    ClosingJournal journal(ident_);
    if (journal.Load() && journal.Stored()) ResumeClosing(ident_);
    header_ = received_;
    header_.IdentDok = ident_;
    header_.NrZamowienia = closed.NrZamowienia;
    Say("#%04d zamówienie już zaksięgowane i zakończone - ponowna odpowiedź"_mz, header_.NrZamowienia);
    AnswerHandheldOrder(directory_, ident_, handheld_, log_, booked.answer[0] ? booked.answer : "OK", &header_);
    return Recalled::kAnswered;
  }
  if (received_.IdentDok != 0) return Recalled::kNothing;
  *ident = booked.identDok;
  int open = booked.identDok;
  if (order_.WyszukajRekordRachunkuDlaPondrel(&open, 0, 0) >= 0 && open != 0) return Recalled::kOpen;
  return Recalled::kUnfinished;
}

bool Booking::RememberFile(int32_t identDok) {
  MESORA_TRACE(-710723);
  BookedFileRecord booked{};
  const int handheld = received_.NrPalmtopa;
  const int32_t handheldOrderId = HandheldOrderId(received_);
  // Remembered already (this file booked before, cut short): as it is.
  if (ReadBookedFile(handheld, handheldOrderId, &booked) && booked.identDok == identDok && !booked.answer[0] &&
      std::memcmp(booked.digest, digest_, sizeof digest_) == 0)
    return true;
  booked = BookedFileRecord{};
  booked.handheld = handheld;
  booked.handheldOrderId = handheldOrderId;
  std::memcpy(booked.digest, digest_, sizeof digest_);
  booked.identDok = identDok;
  HostTodayDate(booked.date);
  return RememberBookedFile(booked);
}

int Booking::MarkFileLinesKnown(const std::vector<OrderItemRecord>& items) {
  MESORA_TRACE(-1670020);
  int known = 0;
  for (const OrderItemRecord& item : items) {
    const int list = item.NrDania;
    for (int i = 0; i < order_.counts[list]; ++i) {
      OrderItemRecord& line = order_.lists[list][i];
      if (line.NrTowaru != item.NrTowaru || line.NrMag != item.NrMag || line.Identyfikator != item.Identyfikator ||
          !LineWaitsForKitchen(line))
        continue;
      line.IloscKuchnia = line.Ilosc;
      RecalcOrderItem(&line, 0);
      ++known;
    }
  }
  return known;
}

int Booking::SendToKitchenNoted() {
  MESORA_TRACE(-1670021);
  const int handheld = received_.NrPalmtopa;
  const int32_t handheldOrderId = HandheldOrderId(received_);
  // Without the note the tickets still go (never lost), unguarded. Each
  // printer is marked as soon as its ticket went out, so a stop reprints
  // at most the ticket of the printer it cut (a kitchen printer cannot be
  // asked whether it printed: that one is printed again, never lost).
  const uint16_t done = BookedKitchenPrintersDone(handheld, handheldOrderId, ident_, digest_);
  const bool noted = BeginBookedKitchen(handheld, handheldOrderId, ident_, digest_, done);
  if (done != 0)
    ModuleLogStepF("Booking::SendToKitchenNoted", true, "bony zamówienia %d wydrukowane już na drukarkach 0x%X"_mz,
                   ident_, done);
  uint16_t went = done;
  const std::function<void(int)> sentOne = [&](int printer) {
    went = static_cast<uint16_t>(went | (1u << printer));
    if (noted) MarkBookedKitchenPrinters(handheld, handheldOrderId, went);
  };
  const int kitchen = order_.SendToKitchen(0, handheld_, 0, 0, 0, done, &sentOne);
  bool allWent = kitchen == 0;
  for (int l = 0; l < 3 && allWent; ++l)
    for (int i = 0; i < order_.counts[l] && allWent; ++i) allWent = !LineWaitsForKitchen(order_.lists[l][i]);
  if (noted && allWent) MarkBookedKitchenSent(handheld, handheldOrderId);
  HostStepPoint(kPointCall, "bonownik: bony w kuchni");
  return kitchen;
}

PrintOrder Booking::ForPrinting() {
  PrintOrder print;
  for (int l = 0; l < kOrderLists; ++l) {
    print.lists[l] = order_.lists[l];
    print.counts[l] = order_.counts[l];
  }
  print.hall = header_.NrSali;
  print.table = header_.NrStolika;
  print.operatorNumber = header_.NrOperatora;
  print.orderNumber = header_.NrZamowienia;
  print.description = header_.Opis;
  print.bill = &header_;
  return print;
}

int Booking::CarryOutCommand() {
  MESORA_TRACE(-710708);
  for (const char* closing : {"PARAGON", "NIEFISKALNY", "FISKALNY", "RW", "HOTEL"})
    if (StartsWith(kom_, closing) && !RememberFile(ident_)) return Fail("%s", "Błąd zapisu zamówienia"_mz);
  if (StartsWith(kom_, "PARAGON")) return Finish(1);
  if (StartsWith(kom_, "NIEFISKALNY")) return Finish(0);
  if (StartsWith(kom_, "FISKALNY")) {
    if (!HandheldIsFiscal(handheld_))
      return Fail("#%04d Bonownik nr %d nie może zamykać rachunków jako fiskalnych"_mz, header_.NrZamowienia,
                  handheld_);
    return Finish(4);
  }
  if (StartsWith(kom_, "RW")) return Finish(2);
  if (StartsWith(kom_, "HOTEL")) {
    CHotelDialog hotel;
    hotel.ReadConfig();
    const int type = hotel.config.type;
    if (type != 0 && type != 1 && type != 3 && type != 5)
      return Fail("#%04d W tym programie hotelowym integracja nie jest zrealizowana"_mz, header_.NrZamowienia);
    *CRachunki::Current() = header_;
    const int sent = ChargeHotelOnce(
        ident_, [&] { return hotel.SendBillToHotel(&header_, order_.lists, order_.counts, 0); },
        [&] { return hotel.ChargedBefore(ident_); });
    if (sent != 0) return Fail("#%04d Błąd dopisania kredytu hotelowego do pokoju"_mz, header_.NrZamowienia);
    const PrintOrder print = ForPrinting();
    PrintHotelCharge(print, header_.NrPokoju);
    Say("#%04d dopisano do rezerwacji hotelowej"_mz, header_.NrZamowienia);
    header_.Gotowka = header_.Karta = header_.Bon = header_.Czek = header_.Euro = header_.Reszta = 0;
    header_.Przelew = header_.Wartosc;
    *CRachunki::Current() = header_;
    order_.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
    return Finish(3);
  }
  if (StartsWith(kom_, "RACHUNEK")) {
    // A pre-bill not printed is said to the handheld and sets nothing: the
    // order stays booked as it came.
    char message[256] = {};
    if (PrintPreBill(&header_, ident_, message, handheld_) != 0) {
      Say("#%04d %s"_mz, header_.NrZamowienia, message);
      Answer(message, &header_);
      return changes_;
    }
    Say("%s", "Wydrukowano rachunek wstępny"_mz);
  }
  ExportOpenOrders(directory_, ident_, handheld_, log_, 0);
  return changes_;
}

int Booking::Run() {
  MESORA_TRACE(-710709);
  const std::string path = ExchangePath(directory_, fileName_);
  OrderFile file;
  {
    SAFEFILE f = OpenSharedFile(path.c_str(), "rb", kShareDenyNone);
    if (!f.IsOpen()) return -1;
    if (!ReadOrderFile(f.Get(), &file) || file.header.empty()) return Fail("%s", "Błąd odczytu nagłówka zamówienia"_mz);
  }
  char error[32] = {};
  if (file.overlong) {
    // What the handheld can tell is at most the header it sent.
    ParseHandheldOrderHeader(file.header.substr(0, kHandheldLineBytes - 1).c_str(), &received_, nullptr, 0, nullptr,
                             nullptr, 0);
    return Fail("Błąd odczytu pozycji zamówienia z pliku %s"_mz, "[LINIA]");
  }
  if (ParseHandheldOrderHeader((file.header + "\n").c_str(), &received_, kom_, sizeof kom_, &customer_, error,
                               sizeof error) != 0)
    return Fail("Błąd odczytu pól nagłówka zamówienia %s"_mz, error);
  // Every item is read and checked before anything is changed.
  std::vector<OrderItemRecord> items;
  for (const std::string& line : file.items) {
    OrderItemRecord item{};
    if (ParseHandheldOrderItem(line.c_str(), &item, error, sizeof error) != 0)
      return Fail("Błąd odczytu pozycji zamówienia z pliku %s"_mz, error);
    items.push_back(item);
  }
  if (const char* refused = CheckReceived(items)) return Fail("Błąd odczytu pozycji zamówienia z pliku %s"_mz, refused);
  {
    std::string lines = file.header + "\n";
    for (const std::string& line : file.items) lines += line + "\n";
    BookedFileDigest(lines, digest_);
  }

  if (received_.IdentKon == 0 && customer_.symbol[0] && !TakeCustomer()) return Fail("%s", "");

  if (order_.OtworzPlikRachunkow(1858) != 0) return Fail("%s", "Błąd otwarcia rachunków zamówień"_mz);
  registerOpen_ = true;
  int ident = received_.IdentDok;
  bool found =
      order_.WyszukajRekordRachunkuDlaPondrel(&ident, received_.NrPalmtopa, HandheldOrderId(received_)) >= 0 &&
      ident != 0;
  // An identifier drawn by a booking of this file that a stop cut short.
  int reused = 0;
  if (!found) {
    int remembered = 0;
    switch (Recall(&remembered)) {
      case Recalled::kAnswered:
        return 0;
      case Recalled::kOpen:
        found = true;
        ident = remembered;
        break;
      case Recalled::kUnfinished:
        reused = remembered;
        break;
      case Recalled::kNothing:
        break;
    }
  }
  bool isNew = false;
  if (found) {
    if (received_.IdentDok == 0) received_.IdentDok = ident;
    char holder[256] = {}, holder2[256] = {};
    OrderHeaderRecord stored{};
    const int lock = order_.LockBillRecord(ident, holder, holder2, &stored);
    if (lock > 0) {
      if (received_.NrZamowienia == 0) received_.NrZamowienia = stored.NrZamowienia;
      return Fail("Nie można w tej chwili zaimportować zamówienia #%04d, gdyż jest edytowane przez innego "
                  "użytkownika (%s)"_mz,
                  received_.NrZamowienia, holder2[0] ? holder2 : holder);
    }
    if (lock != 0) return Fail("%s", "Błąd otwarcia rachunków zamówień"_mz);
    locked_ = true;
    if (received_.NrZamowienia == 0) received_.NrZamowienia = stored.NrZamowienia;
    header_ = stored;
    // The stored value replaced by the received one, a change counted
    // when they differ (fields of packed records pass by value).
    auto change = [&](auto stored, auto value) {
      if (stored != value) ++headerChanges_;
      return static_cast<decltype(stored)>(value);
    };
    if (header_.NrStolika != received_.NrStolika) {
      PrintOrder notice;
      notice.hall = stored.NrSali;
      notice.table = received_.NrStolika;
      notice.operatorNumber = received_.NrOperatora;
      notice.orderNumber = received_.NrZamowienia;
      notice.bill = &received_;
      PrintTableChangeNotice(notice, stored.NrStolika, 0);
    }
    header_.NrStolika = change(header_.NrStolika, received_.NrStolika);
    header_.NrSali = change(header_.NrSali, received_.NrSali);
    header_.NrOperatora = change(header_.NrOperatora, received_.NrOperatora);
    header_.NrZamowienia = change(header_.NrZamowienia, received_.NrZamowienia);
    if (std::strncmp(header_.Opis, received_.Opis, 20) != 0) {
      std::memcpy(header_.Opis, received_.Opis, sizeof header_.Opis);
      ++headerChanges_;
    }
    if (HandheldOrderId(header_) != HandheldOrderId(received_)) {
      SetHandheldOrderId(header_, HandheldOrderId(received_));
      ++headerChanges_;
    }
    header_.NrPalmtopa = change(header_.NrPalmtopa, received_.NrPalmtopa);
    header_.StatusZam = change(header_.StatusZam, (header_.StatusZam & ~0x80u) | (received_.StatusZam & 0x80u));
  } else {
    if (received_.NrZamowienia == 0) {
      // Number 0 is "none" to the handheld: it is never given.
      for (int draw = 0; draw < 2 && received_.NrZamowienia == 0; ++draw)
        received_.NrZamowienia = static_cast<int16_t>(order_.opcje.NextOrderNumber(2));
      Say("Zamówienie: #0000->#%04d"_mz, received_.NrZamowienia);
    } else {
      Say("Zamówienie: #%04d/%04d"_mz, received_.NrZamowienia, order_.ShiftNumberForNewOrder());
    }
    if (received_.IdentDok != 0) {
      Release();
      const char* gone = "Nie znaleziono zamówienia - ktoś je usunął lub już zakończył"_mz;
      Say("%s", gone);
      char answer[512];
      std::snprintf(answer, sizeof answer, "OK Błąd - %s"_mz, gone);
      AnswerHandheldOrder(directory_, received_.IdentDok, handheld_, log_, answer, &received_);
      return -1;
    }
    received_.IdentDok = reused ? reused : NextIdentDok();
    if (received_.IdentDok == 0) return Fail("%s", "Błąd otwarcia rachunków zamówień"_mz);
    // Remembered before the order is first saved: a kill from here on
    // leaves either no order (booked anew) or one the file's ids find.
    if (!RememberFile(received_.IdentDok)) return Fail("%s", "Błąd zapisu zamówienia"_mz);
    received_.NrZmiany = static_cast<uint16_t>(order_.ShiftNumberForNewOrder());
    header_ = received_;
    Say("%s", "Nowe zamówienie"_mz);
    isNew = true;
    ++changes_;
  }
  ident_ = received_.IdentDok;
  // What only the handheld sends about the bill (payments, guests, limit,
  // customer) follows the file.
  header_.Gotowka = received_.Gotowka;
  header_.Karta = received_.Karta;
  header_.Bon = received_.Bon;
  header_.Czek = received_.Czek;
  header_.Euro = received_.Euro;
  header_.Przelew = received_.Przelew;
  header_.IloscOsob = received_.IloscOsob;
  header_.LimitKwoty = received_.LimitKwoty;
  header_.NrPokoju = received_.NrPokoju;
  if (received_.IdentKon) header_.IdentKon = received_.IdentKon;
  *CRachunki::Current() = header_;
  order_.LoadHeaderFields();

  if (order_.OtworzPlikZamowienia(ident_) != 0) return Fail("%s", "Błąd otwarcia rachunków zamówień"_mz);
  itemsOpen_ = true;
  // The lines a booking cut short saved already are merged as stored ones.
  if ((!isNew || reused) && order_.WczytajZamowienie() != 0) return Fail("%s", "Błąd otwarcia rachunków zamówień"_mz);
  int before[kOrderLists];
  std::vector<char> matched[kOrderLists];
  for (int l = 0; l < kOrderLists; ++l) {
    before[l] = order_.counts[l];
    matched[l].assign(size_t(before[l]), 0);
  }
  for (const OrderItemRecord& item : items) {
    const int list = item.NrDania;
    int hit = -1;
    for (int i = 0; i < before[list]; ++i) {
      const OrderItemRecord& s = order_.lists[list][i];
      if (!matched[list][size_t(i)] && s.NrTowaru == item.NrTowaru && s.NrMag == item.NrMag &&
          s.Identyfikator == item.Identyfikator) {
        hit = i;
        break;
      }
    }
    if (hit >= 0) {
      matched[list][size_t(hit)] = 1;
      if (Merge(&order_.lists[list][hit], item)) ++changes_;
    } else {
      Add(item);
      ++changes_;
    }
  }
  // This file's tickets went out before a stop cut its booking short:
  // the kitchen has its lines.
  if (BookedKitchenSent(received_.NrPalmtopa, HandheldOrderId(received_), ident_, digest_)) {
    if (const int known = MarkFileLinesKnown(items); known > 0) {
      Say("#%04d pozycje wydrukowane już w kuchni: %d"_mz, header_.NrZamowienia, known);
      changes_ += known;
    }
  }
  if (changes_ == 0) {
    for (int l = 0; l < 3; ++l)
      for (int i = 0; i < order_.counts[l]; ++i) {
        const OrderItemRecord& s = order_.lists[l][i];
        if (!(s.Status & kItemNoPreparation) && s.Ilosc != s.IloscKuchnia) {
          Say("Pozycja:%s - konieczny wydruk w kuchni"_mz, s.Nazwa);
          ++changes_;
        }
      }
  }
  if (changes_ == 0) {
    // Nothing waits for the kitchen: a note a cut booking left is done.
    EndBookedKitchen(received_.NrPalmtopa, HandheldOrderId(received_));
    order_.ZamknijPlikZamowienia();
    itemsOpen_ = false;
    *CRachunki::Current() = header_;
    if (headerChanges_) order_.ZapiszNaglowekZamowieniaWOtwartych(0, 1);
    Release();
    Say(headerChanges_ ? "#%04d zmiany w nagłówku zamówienia\n"_mz : "#%04d bez zmian\n"_mz, header_.NrZamowienia);
    return CarryOutCommand();
  }
  auto rebuild = [&] {
    for (int l = 0; l < 3; ++l) {
      order_.currentList = l;
      order_.RebuildCurrentList();
    }
  };
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < order_.counts[l]; ++i) RecalcOrderItem(&order_.lists[l][i], 0);
  rebuild();
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < order_.counts[l]; ++i) {
      const OrderItemRecord main = order_.lists[l][i];
      if (!(main.Status & kItemSetMain)) continue;
      if (main.TypTow == 19) {
        Say("Wyliczenie ceny zestawu %s"_mz, main.Nazwa);
        order_.PriceSetByComponents(&main, 0, catalogue_, l);
      } else if (main.TypTow == 18) {
        Say("Wyliczenie ceny zestawu %s"_mz, main.Nazwa);
        order_.PriceSetComponentsWithFree(&main, catalogue_, l);
      }
    }
  order_.ZamknijPlikRachunkow();
  registerOpen_ = false;
  *CRachunki::Current() = header_;
  if (order_.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, header_.DataOtwarcia, header_.GodzOtwarcia) != 0)
    return Fail("%s", "Błąd zapisu zamówienia"_mz);
  const int kitchen = SendToKitchenNoted();
  if (kitchen == 0) Say("#%04d Wydrukowano w kuchni"_mz, header_.NrZamowienia);
  if (kitchen == 1) Say("#%04d Nic nie wydrukowano w kuchni"_mz, header_.NrZamowienia);
  if (kitchen == -1) return Fail("#%04d Problem wydruku w kuchni"_mz, header_.NrZamowienia);
  if (kitchen == 2) return Fail("#%04d Nie skonfigurowane drukarki kuchenne"_mz, header_.NrZamowienia);
  rebuild();
  *CRachunki::Current() = header_;
  // The lines record the tickets now.
  if (order_.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, header_.DataOtwarcia, header_.GodzOtwarcia) == 0)
    EndBookedKitchen(received_.NrPalmtopa, HandheldOrderId(received_));
  order_.ZamknijPlikZamowienia();
  itemsOpen_ = false;
  if (order_.HasOnlyCancelledItems()) {
    if (!RememberFile(ident_)) return Fail("%s", "Błąd zapisu zamówienia"_mz);
    header_.Gotowka = header_.Karta = header_.Bon = header_.Czek = header_.Euro = header_.Reszta = 0;
    *CRachunki::Current() = header_;
    order_.ZapiszNaglowekZamowieniaWOtwartych(1, 1);
    order_.PrzeniesZamowienieDoZamknietych(ident_, 0, "", 0, 0, 0, "", 0, 0, header_.NrOperatora, 0, 0, nullptr, 0);
    Release();
    Say("#%04d przeniesione do zamkniętych (brak pozycji)\n"_mz, header_.NrZamowienia);
    Answer("OK Rachunek usunięty - brak pozycji"_mz, &header_);
    return changes_;
  }
  Release();
  *CRachunki::Current() = header_;
  order_.ZapiszNaglowekZamowieniaWOtwartych(1, 1);
  header_ = *CRachunki::Current();
  Say("#%04d zmodyfikowane OK\n"_mz, header_.NrZamowienia);
  return CarryOutCommand();
}

}  // namespace

int ImportHandheldOrder(const char* directory, const char* fileName, MobileLoggerRegistry* log,
                        CTowaryGastro* catalogue) {
  MESORA_TRACE(-710710);
  if (!directory || !fileName) return -1;
  Booking booking(directory, fileName, log, catalogue);
  return booking.Run();
}

}  // namespace mesora

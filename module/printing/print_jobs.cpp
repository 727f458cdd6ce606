/*
 * Turns an order, message, report or document into a spool file and sends it to the active
 * printers that hold the wanted role. A print call hands its role and a render callback to one
 * shared loop, which loads a printer's settings and layout, lets the callback write the spool
 * file, then previews, journals and sends it. The renderers build a single print context first and
 * expand the header, line and footer templates over it, so values set before the header stay in
 * force to the footer. A cancelled preview or a failed send ends the whole job, while a failed
 * render only skips that printer.
 */
#include "module/printing/print_jobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/operators/kelner.h"
#include "module/core/messages.h"
#include "module/inc/marked_lines.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/printing/print_preview.h"
#include "module/printing/print_routing.h"
#include "module/printing/print_sender.h"
#include "module/printing/print_template.h"
#include "module/products/groups.h"

namespace mesora {

// Appends to *out without clearing it. On a read error the answer is false, but the bytes read so
// far stay in *out.
bool ReadFileText(const char* path, std::string* out) {
  FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  char b[8192];
  size_t n;
  while ((n = std::fread(b, 1, sizeof b, f)) > 0) out->append(b, n);
  // The error flag has to be taken before fclose, after which the stream may no longer be touched.
  const bool read = !std::ferror(f);
  std::fclose(f);
  return read;
}

namespace {

// The source may fill its whole field with no terminator, so the length is bounded by both sizes.
// The result always ends in a zero byte and is cut if too long; size must be at least 1, since
// size - 1 would wrap.
void CopyText(char* out, size_t size, const char* in, size_t inSize) {
  const size_t n = strnlen(in, std::min(inSize, size - 1));
  std::memcpy(out, in, n);
  out[n] = 0;
}
// Both arguments must be real arrays: for a pointer, sizeof would give the pointer's size and not
// the buffer's.
#define COPY_TEXT(to, from) CopyText((to), sizeof(to), (from), sizeof(from))

// Headers and footers use the defaults: no lines and index -1. The callers take a result above 0
// as output written and clamp or ignore the rest.
int Expand(CDrukarki& holder, FILE* spool, PrintContextRecord* c, int slot, const OrderItemRecord* lines = nullptr,
           int index = -1, int count = 0, CGrupyTowaroweDlaGastro* groups = nullptr) {
  return ExpandPrintTemplate(spool, c, &holder.Local(), lines, index, holder.Layout().templates[slot].text, count,
                             groups);
}


// -1 for a file that cannot be examined, so a test for > 0 rejects a missing file and an empty one
// alike.
long FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// The common loop of the jobs: for each printer with the role, render,
// journal and send. render answers as the renderers do.
template <class Render>
int RunJob(int role, const char* spoolName, int previewFlag, bool sendAnyContent, Render render, int mask = 0xFFF) {
  // One holder serves all the printers: settings and layout are overwritten on each pass, so
  // nothing taken from it may be kept for the next printer.
  CDrukarki holder;
  const std::string spool = SpoolFilePath(spoolName);
  int printed = 0;
  for (int p = 0; p < kPrinterCount; ++p) {
    GetLocalPrinterSettings(&holder.Local(), p, nullptr);
    const LocalPrinterRecord& r = holder.Local();
    // Bit p of the mask stands for printer p, counted from 0: mask 5 allows printers 0 and 2 only.
    // The printer also needs a model, the active flag and the role.
    if (r.model == 0 || !(r.roles & kPrinterActive) || !(r.roles & role) || !(mask & (1 << p))) continue;
    holder.LoadKitchenPrinter(&holder.Layout(), p, nullptr);
    FILE* f = std::fopen(spool.c_str(), "wb");
    if (!f) continue;
    const int rendered = render(holder, f);
    // fclose writes out what is still buffered, so its failure means an incomplete spool file even
    // if the render succeeded.
    const bool closed = std::fclose(f) == 0;
    // A failed render never sends a spool file, nor an empty one.
    if (rendered < 0 || !closed) continue;
    // A render answer of 1 means no line was printed. With sendAnyContent the file still goes out
    // if it holds any byte, such as a header alone.
    if (rendered != 0 && !(sendAnyContent && FileSize(spool) > 0)) continue;
    // A zero previewFlag skips this call altogether, and with it the journal entry it would make.
    if (previewFlag && PreviewAndLogSpoolFile(p, spool.c_str(), &r, previewFlag) == -1) return 1;
    if (WyslijDoDrukarek(holder, p, spool.c_str(), 0) != 0) return 1;
    ++printed;
  }
  ::unlink(spool.c_str());
  // 0 needs at least one printer served; with no matching printer the job answers 1.
  return printed ? 0 : 1;
}

}  // namespace

// Answers whether there is a customer to speak of, which BuildPrintContext passes on to decide if
// the zone is filled. A name without a phone or address does not count.
bool FillPrintContextCustomer(PrintContextRecord* c, int word, const OrderHeaderRecord* bill) {
  MESORA_TRACE(-41070);
  if (word == 0x8000) {
    // The samples are padded to columns of 25: two make 50 characters for the 51-byte address,
    // four make 100 for the 101-byte name.
    std::snprintf(c->customerAddress, sizeof c->customerAddress, "%-25.25s%-25.25s", "Linia 1 adresu",
                  "Linia 2 adresu");
    std::snprintf(c->customerName, sizeof c->customerName, "%-25.25s%-25.25s%-25.25s%-25.25s", "Linia 1 nazwy",
                  "Linia 2 nazwy", "Linia 3 nazwy", "Linia 4 nazwy");
    std::strcpy(c->customerPhone, "Tel lub symbol");
    return true;
  }
  c->deliveryWord = word;
  if (!bill) return false;
  OrderHeaderRecord b;
  std::memcpy(&b, bill, sizeof b);
  COPY_TEXT(c->customerAddress, b.WynosAdres);
  COPY_TEXT(c->customerName, b.WynosNazwa);
  COPY_TEXT(c->customerPhone, b.WynosSymbol);
  COPY_TEXT(c->customerNotes, b.WynosInfo);
  // At most five characters are taken, as in "18:30". With the 14-character suffix that makes 19,
  // well inside the field.
  CopyText(c->deliveryHour, sizeof c->deliveryHour, b.WynosGodz, 5);
  // Within the field's 31 bytes.
  if (b.DaneDostawy & 1)
    std::strncat(c->deliveryHour, "(lub szybciej)", sizeof c->deliveryHour - 1 - std::strlen(c->deliveryHour));
  if (b.WynosDzien[0]) {
    COPY_TEXT(c->deliveryDay, b.WynosDzien);
    // Dots and slashes become dashes, so "24.12" prints as "24-12".
    for (char* p = c->deliveryDay; *p; ++p)
      if (*p == '.' || *p == '/') *p = '-';
  }
  return c->customerPhone[0] || c->customerAddress[0];
}

// Adds one bit per non-zero amount to the bits already in *word: Gotowka and Karta together add
// 0x20 and 0x40, giving 0x60 from an empty word.
void ExecutedPaymentWord(int16_t* word, const OrderHeaderRecord* bill) {
  OrderHeaderRecord b;
  std::memcpy(&b, bill, sizeof b);
  int w = *word;
  if (!IsZeroAmount(b.Gotowka)) w |= 0x20;
  if (!IsZeroAmount(b.Karta)) w |= 0x40;
  if (!IsZeroAmount(b.Bon)) w |= 0x80;
  if (!IsZeroAmount(b.Czek)) w |= 0x100;
  // Unlike the others, Przelew also clears bits: only 0x1FF, 0x400 and 0x8000 survive from the
  // word before 0x400 is set.
  if (!IsZeroAmount(b.Przelew)) w = (w & (0x1FF | 0x400 | 0x8000)) | 0x400;
  *word = static_cast<int16_t>(w);
}

// Forms 1 to 13 except 4 replace the low five bits: word 0x60 with form 3 gives 0x63. Other forms
// fall back on the amounts paid, and the form is stored only if none of the bits 0x20 to 0x100 is
// set. So form 4 with a non-zero Gotowka gives 0x20, and with no amounts gives 4.
void DeclaredPaymentWord(int16_t* word, const OrderHeaderRecord* bill) {
  OrderHeaderRecord b;
  std::memcpy(&b, bill, sizeof b);
  const int form = b.SposobPlatnosci;
  if (form >= 1 && form <= 13 && form != 4) {
    *word = static_cast<int16_t>((*word & ~0x1F) | form);
    return;
  }
  ExecutedPaymentWord(word, bill);
  if (!(*word & (0x20 | 0x40 | 0x80 | 0x100))) *word = static_cast<int16_t>((*word & ~0x1F) | (form & 0x1F));
}

void FillPrintContextFromBill(PrintContextRecord* c, const OrderHeaderRecord* bill) {
  MESORA_TRACE(-41071);
  if (!bill) return;
  OrderHeaderRecord b;
  std::memcpy(&b, bill, sizeof b);
  // The context is a packed record, so its 16-bit fields may lie at odd addresses; pointers are
  // therefore taken to these locals and the results copied back.
  int16_t declared = c->declaredPayment, executed = c->executedPayment;
  DeclaredPaymentWord(&declared, bill);
  ExecutedPaymentWord(&executed, bill);
  c->declaredPayment = declared;
  c->executedPayment = executed;
  c->guests = b.IloscOsob;
  CopyText(c->startDate, sizeof c->startDate, b.DataOtwarcia, 10);
  CopyText(c->startTime, sizeof c->startTime, b.GodzOtwarcia, 8);
  // The amount is stored scaled by 10,000: 50000 becomes 5.0.
  c->tip = b.KwotaSerwisu / 10000.0;
  c->deliveryKind = b.WynosSposobDostawy;
  c->zone = b.NrStrefy;
  c->orderFlags = static_cast<int32_t>(b.StatusZam);
}

// Adds the unit prices of the other lines that share the set number of lines[index]. Lines with
// zero quantity are left out, and a component's own quantity does not multiply its price.
double SetComponentsPrintPrice(const OrderItemRecord* lines, int count, int index) {
  OrderItemRecord main;
  std::memcpy(&main, &lines[index], sizeof main);
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    if (i == index) continue;
    OrderItemRecord l;
    std::memcpy(&l, &lines[i], sizeof l);
    if (l.NrZestawu == main.NrZestawu && l.Ilosc != 0) sum += l.CenaBrutto;
  }
  return sum;
}

bool PricedByComponents(const OrderItemRecord& line) {
  return (line.Status & 0x200) && (line.TypTow == 5 || line.TypTow == 6 || line.TypTow == 18 || line.TypTow == 19);
}

// With components at 200 and 300, a set of code 18 priced 1000 comes to 1500, and any other code
// to 500. The source lines stay unchanged; only *out receives the new prices.
void PriceSetLineForPrint(OrderItemRecord* out, const OrderItemRecord* lines, int count, int index) {
  OrderItemRecord line;
  std::memcpy(&line, &lines[index], sizeof line);
  const double sum = SetComponentsPrintPrice(lines, count, index);
  line.CenaBrutto = line.TypTow == 18 ? line.CenaBrutto + sum : sum;
  // Prices before and after discount are made equal, so the set line shows no discount of its own.
  line.CenaBezRabatu = line.CenaBrutto;
  // Quantity is in thousandths: price 500 with quantity 2000 gives 1000.
  line.WartoscBrutto = line.CenaBrutto * line.Ilosc / 1000.0;
  line.WartoscBezRabatu = line.WartoscBrutto;
  std::memcpy(out, &line, sizeof line);
}

// Needs operatorNumber set beforehand. The name is emptied first, so an unknown operator leaves it
// blank.
void FillPrintContextOperator(PrintContextRecord* c) {
  MESORA_TRACE(-41140);
  c->operatorName[0] = 0;
  if (c->operatorNumber <= 0) return;
  CKelner operators;
  WaiterRecord w;
  if (operators.FindOperatorByNumber(&w, c->operatorNumber) > 0) COPY_TEXT(c->operatorName, w.name);
}

namespace {
// Both sources are optional: while one is null, the table description stays empty or the zone gets
// its number only.
PrintContextTableSource g_tableSource = nullptr;
PrintContextZoneSource g_zoneSource = nullptr;
}  // namespace

// Replaces both sources at once; a null argument removes that source. There is no locking here.
void SetPrintContextSources(PrintContextTableSource table, PrintContextZoneSource zone) {
  g_tableSource = table;
  g_zoneSource = zone;
}

void FillPrintContextTable(PrintContextRecord* c) {
  MESORA_TRACE(-41141);
  c->tableDescription[0] = 0;
  if (g_tableSource) g_tableSource(c);
}

void FillPrintContextZone(PrintContextRecord* c, int zone, bool customer) {
  MESORA_TRACE(-41142);
  if (zone == 0 || !customer) return;
  c->zone = static_cast<int16_t>(zone);
  if (g_zoneSource) g_zoneSource(c, zone);
}

void BuildPrintContext(PrintContextRecord* c, const PrintOrder& o, bool totals, int zone) {
  MESORA_TRACE(-41072);
  // Clears the whole record, so fields such as driver or room must be set after this call.
  std::memset(c, 0, sizeof *c);
  HostTodayDate(c->date);
  HostCurrentTime(c->time);
  c->operatorNumber = static_cast<int16_t>(o.operatorNumber);
  c->hall = static_cast<int16_t>(o.hall);
  c->table = static_cast<int16_t>(o.table);
  c->orderNumber = static_cast<int16_t>(o.orderNumber);
  FillPrintContextOperator(c);
  const bool customer = FillPrintContextCustomer(c, o.deliveryWord, o.bill);
  if (o.description) CopyText(c->orderDescription, sizeof c->orderDescription, o.description, 20);
  // Messages, reports and documents stop here, with no table description, zone, totals or
  // payments.
  if (!totals) return;
  FillPrintContextTable(c);
  // A negative zone asks for the bill's own; with no bill it becomes 0, which fills nothing.
  if (zone < 0 && o.bill) {
    OrderHeaderRecord b;
    std::memcpy(&b, o.bill, sizeof b);
    zone = b.NrStrefy;
  }
  FillPrintContextZone(c, zone < 0 ? 0 : zone, customer);
  // Only the first three lists count towards the totals, though the bill and hotel renderers print
  // lines from all four.
  const OrderItemRecord* lists[3] = {o.lists[0], o.lists[1], o.lists[2]};
  FillPrintContextTotals(c, lists, o.counts, 3);
  FillPrintContextFromBill(c, o.bill);
}

// group is the first of five consecutive template slots: header, ordinary line, line with status
// 0x40, line with 0x100 but not 0x200, and footer. The answer is 1 when no line gave output, even
// if the header did.
int RenderBill(CDrukarki& holder, const PrintOrder& o, FILE* spool, int group, int driver) {
  MESORA_TRACE(-41073);
  if (!spool) return -1;
  const bool takeaway = group == kNaglowekNaWynos;
  PrintContextRecord c;
  BuildPrintContext(&c, o, true);
  c.driver = static_cast<int16_t>(driver);
  // The restaurant's product groups, for the group names of the lines.
  CGrupyTowaroweDlaGastro groups;
  Expand(holder, spool, &c, group, nullptr, -1, 0, &groups);
  bool any = false;
  for (int l = 0; l < 4; ++l) {
    for (int i = 0; o.lists[l] && i < o.counts[l]; ++i) {
      OrderItemRecord line;
      std::memcpy(&line, &o.lists[l][i], sizeof line);
      if (line.Status & 0x80) continue;
      // A takeaway slip drops every line of zero quantity. The other print-outs drop a line only
      // when its value is zero too.
      if (takeaway ? line.Ilosc == 0 : IsZeroAmount(line.WartoscBrutto) && line.Ilosc == 0) continue;
      int slot = group + 1;
      const OrderItemRecord* lines = o.lists[l];
      int index = i, count = o.counts[l];
      // The order of these tests matters: a line with 0x100 but not 0x200 takes slot group + 3
      // even when 0x40 is also set.
      if ((line.Status & 0x100) && !(line.Status & 0x200)) {
        slot = group + 3;
      } else if (PricedByComponents(line)) {
        // A set priced by its components shows their sum (code 18: its own price and theirs).
        PriceSetLineForPrint(&line, o.lists[l], o.counts[l], i);
        // The repriced copy is passed as a list of one, since the original list still holds the
        // old price.
        lines = &line;
        index = 0;
        count = 1;
      } else if (line.Status & 0x40) {
        slot = group + 2;
      }
      if (Expand(holder, spool, &c, slot, lines, index, count, &groups) > 0) any = true;
    }
  }
  Expand(holder, spool, &c, group + 4, nullptr, -1, 0, &groups);
  return any ? 0 : 1;
}

// Answers 0 whenever there is a spool file, even if no line qualified, so header and footer alone
// count as a ticket.
int RenderHotelTicket(CDrukarki& holder, const PrintOrder& o, FILE* spool, int room) {
  MESORA_TRACE(-41074);
  if (!spool) return -1;
  PrintContextRecord c;
  BuildPrintContext(&c, o, true);
  c.room = static_cast<int16_t>(room);
  CGrupyTowaroweDlaGastro groups;
  Expand(holder, spool, &c, kNaglowekHotel, nullptr, -1, 0, &groups);
  for (int l = 0; l < 4; ++l)
    for (int i = 0; o.lists[l] && i < o.counts[l]; ++i) {
      OrderItemRecord line;
      std::memcpy(&line, &o.lists[l][i], sizeof line);
      // Stricter than the bill: a line needs both a quantity and a value, so free items are left
      // out.
      if (!(line.Status & 0x80) && line.Ilosc != 0 && !IsZeroAmount(line.WartoscBrutto))
        Expand(holder, spool, &c, kPozycjeHotel, o.lists[l], i, o.counts[l], &groups);
    }
  Expand(holder, spool, &c, kStopkaHotel, nullptr, -1, 0, &groups);
  return 0;
}

// The text is cut to 512 bytes and a null one counts as empty.
int RenderMessage(CDrukarki& holder, const PrintOrder& o, FILE* spool, const char* text) {
  MESORA_TRACE(-41075);
  if (!spool) return -1;
  PrintContextRecord c;
  BuildPrintContext(&c, o, false);
  // Needed here because a context built without totals leaves the table description empty.
  FillPrintContextTable(&c);
  // Negative results count as 0, so one failed part cannot cancel out what the others wrote.
  int written = std::max(0, Expand(holder, spool, &c, kNaglowekMessage));
  // The message is data: written as it is, never scanned for escape text.
  const std::string message = std::string(text ? text : "").substr(0, 512) + "\n";
  written += std::max(0, WriteConvertedText(message.c_str(), &holder.Local(), -1, spool));
  written += std::max(0, Expand(holder, spool, &c, kStopkaMessage));
  return written > 0 ? 0 : 1;
}

namespace {

// A text file between the printer's header and footer: unchanged with code
// page -1, else in the letters of that standard (the printer's with -2).
// A report's lines that begin with '*' are framed by the printer's
// highlight sequences (the sequences' bytes are written as they are).
int RenderFramedText(CDrukarki& holder, FILE* spool, int header, int footer, const char* textFile, int operatorNumber,
                     int codePage, int deliveryWord, bool highlights = false) {
  if (!spool) return -1;
  PrintOrder o;
  o.operatorNumber = operatorNumber;
  o.deliveryWord = deliveryWord;
  PrintContextRecord c;
  BuildPrintContext(&c, o, false);
  int written = std::max(0, Expand(holder, spool, &c, header));
  std::string text;
  // A file that cannot be read does not fail the render: header and footer still print and count
  // as output.
  if (textFile && ReadFileText(textFile, &text)) {
    if (codePage == -1) {
      written += std::fwrite(text.data(), 1, text.size(), spool) == text.size() ? static_cast<int>(text.size()) : 0;
    } else if (highlights) {
      const KitchenPrinterRecord& layout = holder.Layout();
      // Conversion comes before wrapping; the other way round, the highlight sequences would be
      // converted along with the text.
      const std::string printed =
          WrapMarkedText(ConvertForPrinter(text, &holder.Local(), true),
                         ResolvedEscapeText(layout.templates[kWyroznienieStartRaport].text, kTemplateTextSize),
                         ResolvedEscapeText(layout.templates[kWyroznienieStopRaport].text, kTemplateTextSize));
      written += std::fwrite(printed.data(), 1, printed.size(), spool) == printed.size()
                     ? static_cast<int>(printed.size())
                     : 0;
    } else {
      // A copy of the settings takes the other code page, so the footer below still uses the
      // printer's own.
      LocalPrinterRecord letters = holder.Local();
      if (codePage != -2) letters.polishStandard = static_cast<int16_t>(codePage);
      written += std::max(0, WriteConvertedText(text.c_str(), &letters, static_cast<int>(text.size()), spool));
    }
  }
  written += std::max(0, Expand(holder, spool, &c, footer));
  return written > 0 ? 0 : 1;
}

}  // namespace

int RenderReport(CDrukarki& holder, FILE* spool, const char* reportFile, int operatorNumber, int deliveryWord) {
  MESORA_TRACE(-41076);
  return RenderFramedText(holder, spool, kNaglowekRaport, kStopkaRaport, reportFile, operatorNumber, -2, deliveryWord,
                          true);
}

int RenderDocument(CDrukarki& holder, FILE* spool, const char* textFile, int operatorNumber, int codePage,
                   int deliveryWord) {
  MESORA_TRACE(-41077);
  return RenderFramedText(holder, spool, kNaglowekDok, kStopkaDok, textFile, operatorNumber, codePage, deliveryWord);
}

int PrintBill(const PrintOrder& o, int noPreview) {
  MESORA_TRACE(-41078);
  return RunJob(kRoleBill, "rachunek%d.txt", noPreview ? 0 : 4, false,
                [&](CDrukarki& h, FILE* f) { return RenderBill(h, o, f, kNaglowekRach, 0); });
}

int PrintReceiptCopy(const PrintOrder& o, int noPreview) {
  MESORA_TRACE(-41079);
  // A ticket of its header alone (the large order number) prints too.
  return RunJob(kRoleAfterFiscal, "rachunek%d.txt", noPreview ? 0 : 4, true,
                [&](CDrukarki& h, FILE* f) { return RenderBill(h, o, f, kNaglowekParFisk, 0); });
}

// The driver reaches the templates through the print context; the other bills pass 0.
int PrintTakeawaySlip(const PrintOrder& o, int driver) {
  MESORA_TRACE(-41080);
  return RunJob(kRoleTakeaway, "wynos%d.txt", 8, false,
                [&](CDrukarki& h, FILE* f) { return RenderBill(h, o, f, kNaglowekNaWynos, driver); });
}

int PrintHotelCharge(const PrintOrder& o, int room) {
  MESORA_TRACE(-41081);
  return RunJob(kRoleHotel, "hotel%d.txt", 4, false,
                [&](CDrukarki& h, FILE* f) { return RenderHotelTicket(h, o, f, room); });
}

int PrintReport(const char* reportFile, int operatorNumber, int deliveryWord) {
  MESORA_TRACE(-41082);
  // The mask chosen here limits the loop to those printers. Zero or a negative answer ends the
  // call with 1 before anything is rendered.
  const int chosen = ChooseKitchenPrinters(kRoleReport, 0, -1);
  if (chosen <= 0) return 1;
  return RunJob(kRoleReport, "drkuch%d.txt", 2, false, [&](CDrukarki& h, FILE* f) {
    return RenderReport(h, f, reportFile, operatorNumber, deliveryWord);
  }, chosen);
}

int PrintTechnicalNotice(const char* text, int operatorNumber, int reportIfNothing) {
  MESORA_TRACE(-41083);
  PrintOrder o;
  o.operatorNumber = operatorNumber;
  const int result = RunJob(kRoleTechnical, "drkuch%d.txt", 4, false,
                            [&](CDrukarki& h, FILE* f) { return RenderMessage(h, o, f, text); });
  // Without reportIfNothing the caller gets 0 even when nothing was printed; 1 comes back only
  // together with the message on screen.
  if (result == 0 || !reportIfNothing) return 0;
  ShowTimedMessageF(5000, "Uwaga", "%s", 0x2001,
                    "Nie wydrukowano. Sprawdź, czy w konfiguracji drukarki włączono\nopcję drukowania komunikatów "
                    "technicznych."_mz);
  return 1;
}

// o.table must already hold the new table, as the old one comes separately.
int PrintTableChangeNotice(const PrintOrder& o, int previousTable, int reportIfNothing) {
  MESORA_TRACE(-41084);
  char text[256];
  std::snprintf(text, sizeof text, "** ZMIANA STOLIKA **\n\nNr zamówienia: #%04d\nStolik %d -> %d\n\n\n\n\n\n"_mz,
                o.orderNumber, previousTable, o.table);
  return PrintTechnicalNotice(text, o.operatorNumber, reportIfNothing);
}

namespace {

// The spool file's text into the printer's journal, marked when its
// print-out was cancelled. A journal that cannot be written does not stop
// the print-out.
void JournalSpoolFile(int printer, const char* path, const LocalPrinterRecord* r, bool cancelled) {
  std::string text;
  ReadFileText(path, &text);
  // An unfinished last line is closed first, so that the cancellation mark starts on a line of its
  // own.
  if (!text.empty() && text.back() != '\n') text += '\n';
  if (cancelled) text += "-------- Wydruk powyższy anulowano ----------\n"_mz;
  LogPrinterNote(printer, text.c_str(), r);
}

}  // namespace

// -1 means the preview was cancelled, which stops the job. Without a preview the result is 0, and
// a file that cannot be loaded also gives 0, with no journal entry.
int PreviewAndLogSpoolFile(int printer, const char* path, const LocalPrinterRecord* r, int previewFlag) {
  MESORA_TRACE(-41085);
  const bool preview = (r->previewFlags & previewFlag) != 0;
  if (!preview && !(r->journalFlags & 0x3)) return 0;
  CViewFileGastro viewer(r);
  if (!viewer.LoadFile(path)) return 0;
  const int result = preview ? viewer.Run(31863) : 0;
  // Journal flag 0x2 records cancelled print-outs as well, 0x1 only those not cancelled.
  if ((r->journalFlags & 0x2) || ((r->journalFlags & 0x1) && result != -1))
    JournalSpoolFile(printer, path, r, result == -1);
  return result;
}

// The journal step without a preview: the entry is never marked as cancelled and the answer is
// always 0.
int LogSpoolFile(int printer, const char* path, const LocalPrinterRecord* r) {
  MESORA_TRACE(-41149);
  if (r->journalFlags & 0x3) JournalSpoolFile(printer, path, r, false);
  return 0;
}

int LogPrinterNote(int printer, const char* text, const LocalPrinterRecord* r) {
  MESORA_TRACE(-41086);
  if (!(r->journalFlags & 0x3)) return 0;
  char station[16];
  // Each station has its own folder, named with at least two digits: station 3 uses "03".
  std::snprintf(station, sizeof station, "%02d", HostStationNumber());
  const std::string folder = DataFilePath(station);
  ::mkdir(folder.c_str(), 0777);
  const std::string journal = folder + "/drklog.txt";
  // Opening with "wb" empties the file, so it holds just this note when it is handed to
  // ArchivePrinterLog.
  FILE* f = std::fopen(journal.c_str(), "wb");
  if (!f) return 1;
  std::string t = text ? text : "";
  if (!t.empty() && t.back() != '\n') t += '\n';
  const bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
  // fclose stands first in the test so that the file is closed even after a failed write.
  if (std::fclose(f) != 0 || !ok) return 1;
  return ArchivePrinterLog(printer, journal.c_str());
}

}  // namespace mesora

// The order lines between the module and the handhelds, and the files
// written with them.
#include "module/handheld/order_lines.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <algorithm>
#include <limits>
#include <type_traits>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/handheld/exchange_dir.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {

// Copies the four bytes out instead of reading through an int32_t pointer, since offset 462 is not
// a multiple of four. SetHandheldOrderId writes the same bytes, so a value set there is read back
// here unchanged.
int32_t HandheldOrderId(const OrderHeaderRecord& header) {
  int32_t id = 0;
  std::memcpy(&id, reinterpret_cast<const uint8_t*>(&header) + kHandheldOrderIdAt, sizeof id);
  return id;
}

void SetHandheldOrderId(OrderHeaderRecord& header, int32_t id) {
  std::memcpy(reinterpret_cast<uint8_t*>(&header) + kHandheldOrderIdAt, &id, sizeof id);
}

namespace {

// The header's term (TER), kept where the handheld's app reads it.
int16_t TermOf(const OrderHeaderRecord& h) {
  int16_t term = 0;
  std::memcpy(&term, h.reserved448, sizeof term);
  return term;
}

// The fields of one line: a field is a tag of three letters at the start
// of the line or right after a ';', its value up to the next ';'. The
// first field of a tag counts.
class Fields {
 public:
  // Only a view of the caller's text is kept, so the line must outlive this object. A null line
  // reads as one without fields.
  explicit Fields(const char* line) : line_(line ? line : "") {
    // A line ends at its first line break: what follows a CR or LF is no
    // part of it (a field never holds one, so a line written back reads
    // the same).
    const size_t end = line_.find_first_of("\r\n");
    if (end != std::string_view::npos) line_ = line_.substr(0, end);
  }
  // Compares the tag at field starts only, so the letters SAL inside a value are not taken for a
  // field. In "NR#0012;SAL3" the first field ends at 7, the next starts at 8, and Find("SAL")
  // gives "3". The value is again a view into the line, without a zero at its end.
  bool Find(const char* tag, std::string_view* value) const {
    size_t start = 0;
    while (start <= line_.size()) {
      size_t stop = line_.find(';', start);
      if (stop == std::string_view::npos) stop = line_.size();
      const std::string_view field = line_.substr(start, stop - start);
      if (field.size() >= 3 && field.compare(0, 3, tag) == 0) {
        *value = field.substr(3);
        return true;
      }
      start = stop + 1;
    }
    return false;
  }

 private:
  std::string_view line_;
};

// A decimal number exactly: its value times 10^digits (at most 6),
// further digits cut toward zero. False for anything but
// [+-]digits[.digits] or a whole part beyond 10^11.
bool ParseScaled(std::string_view text, int digits, int64_t* out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0, fraction = 0;
  int seen = 0, fractionDigits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++seen) {
    whole = whole * 10 + (text[i] - '0');
    // Checked after each digit, so whole is at most 10^11 before the next multiplication. With six
    // decimals the scaled value stays near 10^17, well within int64_t.
    if (whole > 100000000000LL) return false;
  }
  if (i < text.size() && text[i] == '.') {
    // Digits past the wanted count are still consumed and counted in seen. They must be digits,
    // but they do not change the value.
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++seen)
      if (fractionDigits < digits) {
        fraction = fraction * 10 + (text[i] - '0');
        ++fractionDigits;
      }
  }
  while (i < text.size() && text[i] == ' ') ++i;
  // Blanks after the number are accepted, blanks before it are not. An empty text or a lone sign
  // has no digit and is refused, while ".5" and "5." pass.
  if (seen == 0 || i != text.size()) return false;
  // Pads the fraction to full width. "-1.5" with three digits has fraction 5, which becomes 500; 1
  // * 1000 + 500 then gives 1500, and the sign makes it -1500.
  for (; fractionDigits < digits; ++fractionDigits) fraction *= 10;
  int64_t scale = 1;
  for (int d = 0; d < digits; ++d) scale *= 10;
  const int64_t value = whole * scale + fraction;
  *out = negative ? -value : value;
  return true;
}

bool ParseInteger(std::string_view text, int64_t low, int64_t high, int64_t* out) {
  int64_t v = 0;
  // The point is refused before parsing, so "3.0" is no integer here even though ParseScaled would
  // cut it to 3.
  if (text.find('.') != std::string_view::npos || !ParseScaled(text, 0, &v) || v < low || v > high) return false;
  *out = v;
  return true;
}

// Reads the fields of one line into a record, each by its rule; the
// first field that is present and malformed is reported.
class LineReader {
 public:
  LineReader(const char* line, char* error, int errorSize) : fields_(line), error_(error), errorSize_(errorSize) {
    // Cleared at the start, so a caller's buffer holds no reason from an earlier line.
    if (error_ && errorSize_ > 0) *error_ = '\0';
  }
  bool Failed() const { return failed_; }
  bool Has(const char* tag) const {
    std::string_view v;
    return fields_.Find(tag, &v);
  }
  // The first failure wins: later calls return at once, and the field readers stop working once
  // failed_ is set. A reason that does not fit whole is left out rather than cut, so "[DAN<0]"
  // needs a buffer of at least 8 bytes.
  void Fail(const char* reason) {
    if (failed_) return;
    failed_ = true;
    if (error_ && errorSize_ > 0 && std::strlen(reason) < size_t(errorSize_)) std::snprintf(error_, size_t(errorSize_), "%s", reason);
  }
  void FailTag(const char* tag) {
    char reason[16];
    std::snprintf(reason, sizeof reason, "[%s]", tag);
    Fail(reason);
  }
  template <class T>
  bool Integer(const char* tag, T* field, int64_t low, int64_t high) {
    std::string_view v;
    // False covers an absent tag as well as a malformed value, and in both cases the field keeps
    // its content. Has and Failed tell the two apart.
    if (failed_ || !fields_.Find(tag, &v)) return false;
    int64_t n = 0;
    if (!ParseInteger(v, low, high, &n)) {
      FailTag(tag);
      return false;
    }
    const T value = static_cast<T>(n);
    // Copied as bytes, so the store does not depend on how the field is aligned in its record.
    std::memcpy(field, &value, sizeof value);
    return true;
  }
  template <class T>
  bool Integer(const char* tag, T* field) {
    // The limits come from the field's own type, so the cast in the other overload cannot lose
    // bits: an int16_t field takes -32768 to 32767, an unsigned one starts at 0.
    return Integer(tag, field, std::is_signed_v<T> ? int64_t(std::numeric_limits<T>::min()) : 0,
                   int64_t(std::numeric_limits<T>::max()));
  }
  // Thousandths, cut toward zero.
  void Thousandths(const char* tag, int32_t* field) {
    std::string_view v;
    if (failed_ || !fields_.Find(tag, &v)) return;
    int64_t n = 0;
    // The range is checked after scaling, so the largest quantity is 2147483.647. Anything above
    // fails the line instead of wrapping.
    if (!ParseScaled(v, 3, &n) || n < INT32_MIN || n > INT32_MAX) return FailTag(tag);
    const int32_t value = static_cast<int32_t>(n);
    std::memcpy(field, &value, sizeof value);
  }
  // Money x 10,000: cut at four decimals, or rounded at scale 100.
  void Money(const char* tag, double* field, bool rounded) {
    std::string_view v;
    if (failed_ || !fields_.Find(tag, &v)) return;
    int64_t n = 0;
    if (!ParseScaled(v, rounded ? 6 : 4, &n)) return FailTag(tag);
    // Six decimals are read for the rounded form, so the rounding sees the digits beyond the
    // fourth: "12.345678" gives 12345678, and dividing by 100 makes it 123456.78 on the 10,000
    // scale before it is rounded. The cut form turns "12.34567" straight into 123456.
    double value = rounded ? HostRoundMoney(double(n) / 100.0, 100) : double(n);
    std::memcpy(field, &value, sizeof value);
  }
  // A text of at most maxBytes bytes, in the module's code page (from the
  // Windows one when convert is set), zero-ended in its field.
  void Text(const char* tag, char* field, size_t fieldSize, size_t maxBytes, bool convert) {
    std::string_view v;
    if (failed_ || !fields_.Find(tag, &v)) return;
    // The copy supplies the terminating zero that the conversion needs, as the view ends in the
    // middle of the line.
    std::string text(v);
    if (convert) text = FromWindowsText(text.c_str(), maxBytes);
    // The smallest of three limits: the text itself, the format's limit and the field less one
    // byte for its zero.
    const size_t n = std::min({text.size(), maxBytes, fieldSize - 1});
    std::memcpy(field, text.data(), n);
    // The whole rest is cleared, not just one byte, so nothing of a longer earlier text stays in
    // the record.
    std::memset(field + n, 0, fieldSize - n);
  }

 private:
  Fields fields_;
  char* error_;
  int errorSize_;
  bool failed_ = false;
};

// A '\n'-ended line in the Windows code page, ended by CR LF.
void PutWindowsLine(FILE* f, const char* line) {
  std::string text = ToWindowsText(line);
  // The line end is replaced after the conversion, so the text has a single '\n' to look for. A
  // line without one is written as it is.
  if (!text.empty() && text.back() == '\n') {
    text.pop_back();
    text += "\r\n";
  }
  std::fwrite(text.data(), 1, text.size(), f);
}

}  // namespace

void WriteHandheldOrderHeaderLine(FILE* f, const OrderHeaderRecord* h, const char* kom,
                                  const HandheldCustomerBlock* customer) {
  MESORA_TRACE(-710601);
  if (!f || !h) return;
  // Stands in for a missing customer: its zeroed texts print as empty, so the four customer tags
  // are in the line either way.
  const HandheldCustomerBlock none{};
  const HandheldCustomerBlock& c = customer ? *customer : none;
  char line[2048];
  // Amounts are held times 10,000 and printed with two decimals, so 123400 becomes 12.34. The
  // precision in the text formats caps how many bytes are read, which matters where a field has no
  // terminating zero. ParseHandheldOrderHeader finds fields by tag, so their order is free, but a
  // renamed tag must change in both places.
  std::snprintf(line, sizeof line,
                "NR#%04d;SAL%d;STO%d;OPE%d;WAR%.2f;RAB%.2f;DAT%.8s;GOD%.8s;STA%d;IDE%d;PAL%d;IDP%d;LIM%.2f;GOT%.2f;"
                "KAR%.2f;BON%.2f;CZE%.2f;EUR%.2f;PRZ%.2f;TER%d;ILO%d;IDK%d;HTL%d;OPI%.20s;SYM%.16s;ADR%.50s;NAZ%.100s;"
                "UWA%.60s;KOM%.255s\n",
                h->NrZamowienia, h->NrSali, h->NrStolika, h->NrOperatora, h->Wartosc / 10000.0,
                h->KwotaRabatu / 10000.0, h->DataOtwarcia, h->GodzOtwarcia, int32_t(h->StatusZam), h->IdentDok,
                h->NrPalmtopa, HandheldOrderId(*h), h->LimitKwoty / 10000.0, h->Gotowka / 10000.0, h->Karta / 10000.0,
                h->Bon / 10000.0, h->Czek / 10000.0, h->Euro / 10000.0, h->Przelew / 10000.0, TermOf(*h), h->IloscOsob,
                h->IdentKon, h->NrPokoju, h->Opis, c.symbol, c.address, c.name, c.remarks, kom ? kom : "");
  PutWindowsLine(f, line);
}

void WriteHandheldOrderItemLine(FILE* f, const OrderItemRecord* item) {
  MESORA_TRACE(-710602);
  if (!f || !item) return;
  const OrderItemRecord& i = *item;
  // The record holds the price number as a bit, the line as the bit's position: NrCeny 4 is
  // written as NRC2. The lowest of the ten bits counts, and with none set the result is 0, the
  // same as for bit 0. The item parser shifts the number back into a bit.
  int priceNumber = 0;
  for (int b = 0; b < 10; ++b)
    if (i.NrCeny & (1u << b)) {
      priceNumber = b;
      break;
    }
  char line[2048];
  std::snprintf(line, sizeof line,
                "SYM%.16s;PLU%.16s;ILO%.3f;ILK%.3f;ILW%.3f;CEN%.2f;CER%.2f;RAB%.3f;NRC%d;STA%u;STB%u;VAT%d;DAN%d;"
                "TOW%d;ZES%d;IDE%d;MAG%d;FLA%d;DRU%d;GRU%d;OSZ%u;TYP%d;MNO%.3f;UWA%.40s;NAZ%.120s;JED%.5s\n",
                i.Symbol, i.Plu, i.Ilosc / 1000.0, i.IloscKuchnia / 1000.0, i.IloscWydana / 1000.0,
                i.CenaBrutto / 10000.0, i.CenaBezRabatu / 10000.0, i.Rabat / 1000.0, priceNumber, unsigned(i.Status),
                unsigned(i.Status2), int(i.Vat), i.NrDania, i.NrTowaru, i.NrZestawu, i.Identyfikator, i.NrMag,
                i.FlagiTow, int(i.Drukarki), i.Grupa, unsigned(i.OpcjeSkladnika), i.TypTow, i.Mnoznik / 1000.0,
                i.Uwagi, i.Nazwa, i.Jm);
  PutWindowsLine(f, line);
}

// All or nothing: fields go into a copy, and the caller's record, customer block and command text
// are written only after the whole line has passed. The readers do nothing after a failure, so one
// check near the end is enough.
int ParseHandheldOrderHeader(const char* line, OrderHeaderRecord* h, char* kom, int komSize,
                             HandheldCustomerBlock* customer, char* error, int errorSize) {
  MESORA_TRACE(-710603);
  if (!h) return 1;
  LineReader r(line, error, errorSize);
  // Presence is checked first and in this order, so a missing required tag is reported ahead of a
  // malformed value elsewhere in the line.
  for (const char* tag : {"NR#", "IDE", "PAL", "IDP"})
    if (!r.Has(tag)) {
      r.FailTag(tag);
      return 1;
    }
  // Starts from the caller's record, so a tag absent from the line leaves that field as it was.
  OrderHeaderRecord read = *h;
  r.Integer("NR#", &read.NrZamowienia);
  r.Integer("IDE", &read.IdentDok);
  r.Integer("PAL", &read.NrPalmtopa);
  int32_t handheldId = 0;
  if (r.Integer("IDP", &handheldId)) SetHandheldOrderId(read, handheldId);
  r.Integer("SAL", &read.NrSali);
  r.Integer("STO", &read.NrStolika);
  r.Integer("OPE", &read.NrOperatora);
  r.Money("WAR", &read.Wartosc, true);
  r.Text("DAT", read.DataOtwarcia, sizeof read.DataOtwarcia, 8, false);
  r.Text("GOD", read.GodzOtwarcia, sizeof read.GodzOtwarcia, 8, false);
  int32_t flags = 0;
  // Read as signed because the writer prints it signed. A status with its top bit set goes out as
  // a negative number, and the cast restores the same bits.
  if (r.Integer("STA", &flags)) read.StatusZam = uint32_t(flags);
  r.Money("LIM", &read.LimitKwoty, true);
  r.Money("GOT", &read.Gotowka, true);
  r.Money("KAR", &read.Karta, true);
  r.Money("BON", &read.Bon, true);
  r.Money("CZE", &read.Czek, true);
  r.Money("EUR", &read.Euro, true);
  r.Money("PRZ", &read.Przelew, true);
  int16_t term = 0;
  if (r.Integer("TER", &term)) std::memcpy(read.reserved448, &term, sizeof term);
  r.Integer("ILO", &read.IloscOsob);
  r.Integer("IDK", &read.IdentKon);
  r.Integer("HTL", &read.NrPokoju);
  r.Text("OPI", read.Opis, sizeof read.Opis, 20, false);
  r.Text("NIP", read.WynosNip, sizeof read.WynosNip, 13, false);
  HandheldCustomerBlock block{};
  // Without a customer block these tags, STW included, are ignored, so even a malformed STW does
  // not fail the line.
  if (customer) {
    r.Text("SYM", block.symbol, sizeof block.symbol, 16, true);
    r.Text("ADR", block.address, sizeof block.address, 50, true);
    r.Text("NAZ", block.name, sizeof block.name, 100, true);
    r.Text("UWA", block.remarks, sizeof block.remarks, 60, true);
    int32_t stw = 0;
    if (r.Integer("STW", &stw)) {
      // These bits are added to the status and must come after STA, which replaces the whole
      // value. STW3 sets both 0x400 and 0x4000.
      if (stw & 2) read.StatusZam |= 0x400;
      if (stw & 1) read.StatusZam |= 0x4000;
    }
  }
  std::string command;
  if (kom && komSize > 0) {
    // The command waits in a buffer of the caller's size, one byte kept for the zero, so kom stays
    // untouched when the line is refused.
    std::vector<char> text(size_t(komSize), '\0');
    r.Text("KOM", text.data(), text.size(), text.size() - 1, false);
    command = text.data();
  }
  if (r.Failed()) return 1;
  *h = read;
  if (customer) *customer = block;
  if (kom && komSize > 0) std::snprintf(kom, size_t(komSize), "%s", command.c_str());
  return 0;
}

// Like the header parser it fills a copy and stores it at the end, so a refused line leaves the
// item alone, with the one exception of a course out of range. The required fields are handled one
// by one, each returning at its own fault, so the reason names the first one in this order.
int ParseHandheldOrderItem(const char* line, OrderItemRecord* item, char* error, int errorSize) {
  MESORA_TRACE(-710604);
  if (!item) return 1;
  LineReader r(line, error, errorSize);
  OrderItemRecord read = *item;
  // The required fields, in the order they are reported.
  int64_t course = 0;
  std::string_view unused;
  if (!r.Has("DAN")) return r.Fail("[DAN]"), 1;
  // Read with the full int32_t range, so that a number such as -1 reaches the course check below
  // and gets its own reason. Text that is no number is reported as "[DAN]".
  if (!r.Integer("DAN", &course, INT32_MIN, INT32_MAX)) return 1;
  // Courses 0 to 3 are accepted. A course of 4 gives the same "[DAN<0]" as a negative one, and
  // both reset the course in the caller's item.
  if (course < 0 || course > 3) {
    item->NrDania = 0;
    return r.Fail("[DAN<0]"), 1;
  }
  read.NrDania = int16_t(course);
  if (!r.Has("TOW")) return r.Fail("[TOW]"), 1;
  if (!r.Integer("TOW", &read.NrTowaru)) return 1;
  if (!r.Has("ZES")) return r.Fail("[ZES]"), 1;
  if (!r.Integer("ZES", &read.NrZestawu)) return 1;
  if (!r.Has("IDE")) return r.Fail("[IDE]"), 1;
  if (!r.Integer("IDE", &read.Identyfikator)) return 1;
  // An item needs an identifier other than zero; ExportOpenOrders likewise leaves out items whose
  // identifier is zero.
  if (read.Identyfikator == 0) return r.Fail("[IDE=0]"), 1;
  if (!r.Has("MAG")) return r.Fail("[MAG]"), 1;
  if (!r.Integer("MAG", &read.NrMag)) return 1;
  if (read.NrMag < 0) return r.Fail("[MAG<0]"), 1;
  r.Text("SYM", read.Symbol, sizeof read.Symbol, 16, true);
  r.Text("PLU", read.Plu, sizeof read.Plu, 16, true);
  r.Thousandths("ILO", &read.Ilosc);
  r.Thousandths("ILK", &read.IloscKuchnia);
  r.Thousandths("ILW", &read.IloscWydana);
  r.Money("CEN", &read.CenaBrutto, false);
  r.Money("CER", &read.CenaBezRabatu, false);
  r.Thousandths("RAB", &read.Rabat);
  int16_t priceNumber = 0;
  // The range 0 to 9 matches the ten bits the writer looks at: NRC2 stores 1 << 2, which is 4.
  // Without the tag the earlier price bits stay.
  if (r.Integer("NRC", &priceNumber, 0, 9)) read.NrCeny = uint16_t(1u << priceNumber);
  r.Integer("STA", &read.Status);
  r.Integer("STB", &read.Status2);
  r.Integer("VAT", &read.Vat);
  // The range spans signed and unsigned 16-bit values, so flags written either way are accepted:
  // in 16 bits, -1 and 65535 are the same pattern.
  r.Integer("FLA", &read.FlagiTow, INT16_MIN, UINT16_MAX);
  r.Integer("DRU", &read.Drukarki);
  r.Integer("GRU", &read.Grupa);
  r.Integer("OSZ", &read.OpcjeSkladnika);
  r.Integer("TYP", &read.TypTow);
  r.Thousandths("MNO", &read.Mnoznik);
  r.Text("UWA", read.Uwagi, sizeof read.Uwagi, 40, true);
  r.Text("NAZ", read.Nazwa, sizeof read.Nazwa, 120, true);
  r.Text("JED", read.Jm, sizeof read.Jm, 5, true);
  if (r.Failed()) return 1;
  *item = read;
  return 0;
}

// Both identifiers are printed as unsigned hex, so a negative one has no minus sign: handheld 3,
// order 26 and document 255 give "03_1a_ff.txt", while -1 appears as ffffffff. A size of zero or
// less writes nothing.
void HandheldAnswerFileName(char* out, int size, int handheld, int32_t handheldOrderId, int32_t identDok) {
  std::snprintf(out, size_t(size > 0 ? size : 0), "%02d_%x_%x.txt", handheld, unsigned(handheldOrderId),
                unsigned(identDok));
}

namespace {

std::string DestinationFolder(const char* directory, int handheld, int intoFolder) {
  return intoFolder ? HandheldFolderPath(directory, handheld) : ExchangePath(directory, "");
}

}  // namespace

// Walks the open bills by record number until a read fails and writes one file per bill that
// passes the filter. The result counts files that were finished, so it may be lower than the
// number of matching bills; -1 is kept for bills that cannot be opened.
int ExportOpenOrders(const char* directory, int identDok, int handheld, MobileLoggerRegistry* log, int intoFolder) {
  MESORA_TRACE(-710605);
  CZamowienie order;
  if (order.OtworzPlikRachunkow(1858) != 0) {
    HandheldStep(log, "%s", "Błąd otwarcia rachunków otwartych"_mz);
    return -1;
  }
  int written = 0;
  for (int n = 0; order.OdczytajRekordRachunku(n) == 0; ++n) {
    // A copy, because Current() is reached without an object and another order object is used
    // below, before the header line is written.
    const OrderHeaderRecord bill = *CRachunki::Current();
    // Leaves out records without a document number, those tied to an event, and those with either
    // of the status bits 0x8000 and 0x2000.
    if (bill.IdentDok == 0 || bill.IdWydarzenia != 0 || (bill.StatusZam & 0xA000) != 0) continue;
    if (identDok != 0 && bill.IdentDok != identDok) continue;
    CZamowienie items;
    items.Ident_dok = bill.IdentDok;
    if (items.OtworzPlikZamowienia(bill.IdentDok) == 0) items.WczytajZamowienie();
    items.ZamknijPlikZamowienia();
    char name[64];
    HandheldAnswerFileName(name, sizeof name, handheld, HandheldOrderId(bill), bill.IdentDok);
    ExchangeFile out;
    if (!out.Open(DestinationFolder(directory, handheld, intoFolder), name)) {
      HandheldStep(log, "%s", "Błąd otwarcia pliku dla urządzenia mobilnego"_mz);
      // Ends the whole export, not just this bill. The files finished so far stay and are counted.
      break;
    }
    WriteHandheldOrderHeaderLine(out.Get(), &bill, "", nullptr);
    // The three lists are written one after another, so the item lines follow list order, then
    // position within the list.
    for (int list = 0; list < 3; ++list)
      for (int i = 0; i < items.counts[list]; ++i)
        if (items.lists[list][i].Identyfikator != 0) WriteHandheldOrderItemLine(out.Get(), &items.lists[list][i]);
    if (out.Finish() == 0) ++written;
  }
  order.ZamknijPlikRachunkow();
  HandheldStep(log, "Ilość wysłanych zamówień:%d"_mz, written);
  return written;
}

int ExportFinishedOrders(const char* directory, int handheld, MobileLoggerRegistry* log, int intoFolder) {
  MESORA_TRACE(-710606);
  CRachunki bills;
  if (bills.OtworzPlikRachunkowZakonczonych() != 0) {
    HandheldStep(log, "%s", "Błąd otwarcia rachunków zamknętych"_mz);
    return -1;
  }
  char today[16] = {}, limit[16] = {};
  HostTodayDate(today);
  // The limit day itself still counts, because only dates before it are skipped: on the 15th,
  // bills closed from the 13th on are listed.
  HostAddDays(limit, today, -2);
  char name[32];
  std::snprintf(name, sizeof name, "%02d_KASUJ.TXT", handheld);
  const std::string folder = DestinationFolder(directory, handheld, intoFolder);
  ExchangeFile out;
  int lines = 0;
  for (int n = 0; bills.OdczytajRekordRachunkuZakonczonego(n) == 0; ++n) {
    const ClosedBillRecord& closed = *CRachunki::ClosedCurrent();
    // One byte longer than the record's field and zeroed, so the copied date is terminated for the
    // comparison.
    char date[sizeof closed.DataZamkniecia + 1] = {};
    std::memcpy(date, closed.DataZamkniecia, sizeof closed.DataZamkniecia);
    if ((closed.FlagiRaportu & 0x2) || closed.IdentDok == 0 || HostCompareDates(date, limit) < 0) continue;
    // Opened at the first bill that qualifies, so a run without any creates no list. Later bills
    // find it open and add their line.
    if (!out.IsOpen() && !out.Open(folder, name)) {
      HandheldStep(log, "%s", "Błąd otwarcia pliku dla urządzenia mobilnego"_mz);
      break;
    }
    char line[32];
    std::snprintf(line, sizeof line, "KAS%d\n", closed.IdentDok);
    out.PutLine(line, false);
    ++lines;
  }
  std::string lower = name;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (out.IsOpen()) {
    out.Finish();
  } else {
    HostRemoveFileNarrow((folder + lower).c_str());
  }
  bills.ZamknijPlikRachunkowZakonczonych();
  HandheldStep(log, "Ilość wysłanych zamówień (zakończonych):%d"_mz, lines);
  return lines;
}

// The file goes to the exchange folder itself, not to the handheld's own. Without a header the
// line is written from a zeroed record, so its numbers are 0. The document number in the file name
// comes from identDok, the one in the line from the header.
void AnswerHandheldOrder(const char* directory, int identDok, int handheld, MobileLoggerRegistry* log,
                         const char* text, const OrderHeaderRecord* header) {
  MESORA_TRACE(-710607);
  OrderHeaderRecord h = header ? *header : OrderHeaderRecord{};
  char name[64];
  HandheldAnswerFileName(name, sizeof name, handheld, HandheldOrderId(h), identDok);
  ExchangeFile out;
  if (!out.Open(ExchangePath(directory, ""), name)) {
    HandheldStep(log, "%s", "Błąd otwarcia pliku dla urządzenia mobilnego"_mz);
    return;
  }
  WriteHandheldOrderHeaderLine(out.Get(), &h, text, nullptr);
  out.Finish();
  HandheldStep(log, "%s", "Wysłano informację do PALMA"_mz);
}

}  // namespace mesora

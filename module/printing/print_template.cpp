#include "module/printing/print_template.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "hostapi/trubek.h"
#include "module/texts/decimal_text.h"
#include "module/core/log.h"
#include "module/core/registers.h"
#include "module/inc/money.h"
#include "module/inc/trace.h"
#include "module/products/groups.h"

namespace mesora {

namespace {

constexpr size_t kWorkSize = 2048;

const PrintFieldName kFields[] = {
    {"Spacja", "Puste (spacje)"_mz},
    {"Nazwa", "Nazwa"},
    {"Symbol", "Symbol"},
    {"Ilosc", "Ilość zamówienia"_mz},
    {"PopIlosc", "Ilość poprzednia"_mz},
    {"Roznica", "Ilość przyrost"_mz},
    {"Cena", "Cena sprzedaży brutto"_mz},
    {"Wartosc", "Wartość pozycji brutto"_mz},
    {"Jm", "Jednostka miary"},
    {"PTU", "Stawka VAT"},
    {"Mag", "Magazyn"},
    {"Data", "Bieżąca data"_mz},
    {"Godz", "Bieżąca godzina"_mz},
    {"NrZam", "Nr zamówienia"_mz},
    {"Kelner", "Nazwa operatora"},
    {"NrKelner", "Nr operatora"},
    {"Sala", "Nr sali"},
    {"Stolik", "Nr stolika"},
    {"WartDomawiana", "Wartość przyrostu pozycji"_mz},
    {"Uwagi", "Uwagi"},
    {"Ogolem", "Kwota ogółem"_mz},
    {"Kurs", "Kurs Euro"},
    {"CenEuro", "Cena w Euro"},
    {"WartEuro", "Wartość w Euro"_mz},
    {"OgEuro", "Kwota ogółem w Euro"_mz},
    {"Klient", "Nazwisko klienta"},
    {"Adres", "Adres klienta"},
    {"Tel", "Telefon(symbol) kienta"},
    {"OdbiorcaUwagi", "Uwagi dotyczące klienta"_mz},
    {"Kierowca", "Nr kierowcy"},
    {"OpisStolika", "Opis stolika"},
    {"NaWynos", "Napis **NA WYNOS** (dla wynosu)"},
    {"Minuty", "Opóźnienie (w minutach)"_mz},
    {"MinCzas", "Opóźnienie (jako godzina)"_mz},
    {"IlWDaniu", "Cała ilość danego produktu w daniu"_mz},
    {"OpisZamowienia", "Uwagi do zamówienia"_mz},
    {"NrGrupy", "Nr grupy"},
    {"GrupaNazwa", "Nazwa Grupy"},
    {"NrCeny", "Nr ceny"},
    {"CenBezRabat", "Cena bez rabatu"},
    {"WartBezRabat", "Wartość bez rabatu"_mz},
    {"RabatProcent", "Procent rabatu"},
    {"RabatWartosc", "Wartość rabatu"_mz},
    {"RabatOgolem", "Rabat ogółem na dokumencie"_mz},
    {"Danie", "Nr dania"},
    {"Mnoznik", "Mnoznik"},
    {"Strefa", "Nr strefy dostaw 'do domu'"},
    {"Platnosc", "Rodzaj płatności deklarowanej"_mz},
    {"Pokoj", "Nr pokoju dla kredytu hotelowego"},
    {"IlOsob", "Ilość osób siedzących przy stoliku"_mz},
    {"StrefaCena", "Cena dla strefy dostaw 'do domu'"},
    {"StrefaNazwa", "Nazwa strefy dostaw 'do domu'"},
    {"StartData", "Data przyjęcia zamówienia"_mz},
    {"StartGodz", "Godzina przyjęcia zamówienia"_mz},
    {"DrukarkaNazwa", "Nazwa drukarki zamówień"_mz},
    {"DrukarkiKtore", "Drukarki, na których drukowano"_mz},
    {"NrZamDuzy", "Nr zamówienia DUŻY - literami"_mz},
    {"NrZamDuz2", "Nr zamówienia DUŻY - liniami typ 1"_mz},
    {"NrZamDuz3", "Nr zamówienia DUŻY - liniami typ 2"_mz},
    {"NrZamDuz4", "Nr zamówienia DUŻY - semigrafiką"_mz},
    {"Storno", "Ilość storno"_mz},
    {"NazwaKomputera", "Nazwa komputera"},
    {"NrStanowiska", "Numer stanowiska"},
    {"RazemWzrostKuch", "Przyrost wszystkich drukowanych pozycji"},
    {"RamkaVAT", "Ramka z podziałem na stawki VAT"_mz},
    {"NaGodz", "Godzina na którą ma być dostawa"_mz},
    {"NaDzien", "Dzień na który ma być dostawa"_mz},
    {"Napiwek", "Kwota napiwku"},
    {"ZNapiwkiem", "Ogółem wraz z napiwkiem"_mz},
    {"SposobDostawy", "Napis DOSTAWA DO DOMU/ODBIOR WŁASNY/NA MIEJSCU"_mz},
    {"PlatnWykonana", "Jakim sposobem zapłacono"_mz},
    {"Internetowe", "Napis **INTERNETOWE** (dla zam. internetowych)"},
};
constexpr int kFieldCount = sizeof kFields / sizeof kFields[0];
static_assert(kFieldCount == 72);

// The work texts of one expansion.
struct Work {
  const PrintContextRecord* context;
  const LocalPrinterRecord* printer;
  CGrupyTowaroweDlaGastro* groups;
  const char* takeaway = "";
  char delayTime[8] = {};
};

// A value text goes into a buffer of the work buffer's size: a field is
// filled within that size, so no more of a value ever shows.
constexpr size_t kValueRoom = kWorkSize - 1;

size_t PutBytes(char* out, const char* p, size_t n) {
  n = std::min(n, kValueRoom);
  std::memcpy(out, p, n);
  out[n] = 0;
  return n;
}
size_t PutText(char* out, const char* text, size_t size) { return PutBytes(out, text, strnlen(text, size)); }
// (to its first zero, as the value is read)
size_t PutString(char* out, const std::string& s) { return strnlen(out, PutBytes(out, s.data(), s.size())); }
// A text of the context as it stands when it ends within its size, else
// its copy that ends there.
std::string_view Text(const char* text, size_t size, char* out) {
  if (const void* zero = std::memchr(text, 0, size))
    return std::string_view(text, static_cast<size_t>(static_cast<const char*>(zero) - text));
  return std::string_view(out, PutBytes(out, text, size));
}
#define TEXT(field) Text(c.field, sizeof c.field, out)

// A number as printf's "%g" (precision < 0) or "%.<precision>f" writes it
// into 64 bytes (cut to 63 characters).
size_t PutNumber(char* out, int precision, double v) {
  constexpr size_t kShown = 63;
  char* const last = out + 400;  // room for any double written fixed
  // The common amounts straight: "%.Nf" (PutFixed) and "%g" of a whole
  // number of at most six digits.
  const double a = std::fabs(v);
  char* end;
  if (precision >= 0 && precision <= 6) {
    end = PutFixed(out, last, v, precision);
  } else if (precision < 0 && a < 1e6 && a == static_cast<double>(static_cast<long>(a))) {
    char* p = out;
    if (std::signbit(v)) *p++ = '-';
    end = std::to_chars(p, last, static_cast<long>(a)).ptr;
  } else {
    const auto r = precision < 0 ? std::to_chars(out, last, v, std::chars_format::general, 6)
                                 : std::to_chars(out, last, v, std::chars_format::fixed, precision);
    if (r.ec == std::errc()) {
      end = r.ptr;
    } else {
      if (precision < 0) std::snprintf(out, 64, "%g", v);
      else std::snprintf(out, 64, "%.*f", precision, v);
      return std::strlen(out);
    }
  }
  const size_t n = std::min(static_cast<size_t>(end - out), kShown);
  out[n] = 0;
  return n;
}
// "%d", and "%0<width>d" with width > 0.
size_t PutInt(char* out, long v, int width = 0) {
  char digits[24];
  const unsigned long magnitude = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  const size_t n = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
  char* p = out;
  if (v < 0) *p++ = '-';
  for (size_t shown = n + (v < 0); shown < static_cast<size_t>(width); ++shown) *p++ = '0';
  std::memcpy(p, digits, n);
  p += n;
  *p = 0;
  return static_cast<size_t>(p - out);
}

// The numbers of the printers of the mask (the first twelve), each with a
// comma after it.
size_t PrinterList(char* out, int mask) {
  size_t n = 0;
  for (int p = 0; p < 12; ++p) {
    if (!(mask & (1 << p))) continue;
    n += PutInt(out + n, p + 1);
    out[n++] = ',';
  }
  out[n] = 0;
  return n;
}

int LowestLevelNumber(int mask) {
  for (int i = 0; i < 10; ++i)
    if (mask & (1 << i)) return i + 1;
  return 1;
}

size_t PaymentText(char* out, int word) {
  char text[256] = {};
  int16_t w = static_cast<int16_t>(word);
  HostFormatFieldValue(text, 0, &w, 151);
  return PutText(out, text, sizeof text);
}

// The number a field of the vocabulary (index into kFields) shows as
// PutNumber writes it, with its precision: false for a field shown
// otherwise (a text, a whole number, an empty multiplier).
bool NumberOfField(int field, const PrintContextRecord& c, double* number, int* precision) {
  auto shown = [&](int p, double v) {
    *precision = p;
    *number = v;
    return true;
  };
  switch (field) {
    case 3: return shown(-1, c.quantity);
    case 4: return shown(-1, c.previousQuantity);
    case 5: return shown(-1, c.increase);
    case 6: return shown(2, c.price);
    case 7: return shown(2, c.value);
    case 9: return shown(2, c.vatRate);
    case 18: return shown(2, c.increaseValue);
    case 20: return shown(2, c.orderTotal);
    case 21: return shown(4, c.exchangeRate / 10000.0);
    case 22: return shown(2, c.priceInCurrency);
    case 23: return shown(2, c.valueInCurrency);
    case 24: return shown(2, c.totalInCurrency);
    case 34: return shown(-1, c.quantityInList / 1000.0);
    case 39: return shown(2, c.listPrice);
    case 40: return shown(2, c.listValue);
    case 41: return shown(-1, c.discountPercent);
    case 42: return shown(2, c.discountValue);
    case 43: return shown(2, c.totalDiscount);
    case 45: return c.multiplier && shown(3, c.multiplier / 1000.0);
    case 50: return shown(2, c.zonePrice);
    case 60: return shown(-1, std::fabs(c.cancelledQuantity));
    case 63: return shown(2, c.ticketIncreaseTotal);
    case 67: return shown(2, c.tip);
    case 68: return shown(2, c.orderTotal + c.tip);
    default: return false;
  }
}

// The value text of a field of the vocabulary (index into kFields): made in
// out (kWorkSize bytes, a zero after it), or a text of the context as it
// stands; its bytes before the zero.
std::string_view FieldValue(int field, const Work& w, char* out) {
  const PrintContextRecord& c = *w.context;
  auto put = [out](size_t n) { return std::string_view(out, n); };
  double number;
  int precision;
  if (NumberOfField(field, c, &number, &precision)) return put(PutNumber(out, precision, number));
  switch (field) {
    case 0: return put(PutBytes(out, "", 0));
    case 1: return TEXT(name);
    case 2: return TEXT(symbol);
    case 8: return TEXT(unit);
    case 10: return put(PutInt(out, c.warehouse));
    case 11: return TEXT(date);
    case 12: return TEXT(time);
    case 13: return put(PutInt(out, c.orderNumber, 4));
    case 14: return TEXT(operatorName);
    case 15: return put(PutInt(out, c.operatorNumber));
    case 16: return put(PutInt(out, c.hall));
    case 17: return put(PutInt(out, c.table));
    case 19: return TEXT(notes);
    case 25: return TEXT(customerName);
    case 26: return TEXT(customerAddress);
    case 27: return TEXT(customerPhone);
    case 28: return TEXT(customerNotes);
    case 29: return put(PutInt(out, c.driver));
    case 30: return TEXT(tableDescription);
    case 31: return put(PutBytes(out, w.takeaway, std::strlen(w.takeaway)));
    case 32: return put(PutInt(out, c.delayMinutes));
    case 33: return put(PutText(out, w.delayTime, sizeof w.delayTime));
    case 35: return TEXT(orderDescription);
    case 36: return put(PutInt(out, c.group));
    case 37: {
      const char* name = w.groups && c.group >= 0 && c.group <= 450 ? w.groups->GroupName(c.group) : nullptr;
      return put(name ? PutBytes(out, name, std::strlen(name)) : PutBytes(out, "", 0));
    }
    case 38: return put(PutInt(out, LowestLevelNumber(c.priceLevelMask)));
    case 44: {
      size_t n = PutInt(out, c.course);
      if (c.subCourse) {
        out[n++] = '/';
        n += PutInt(out + n, c.subCourse + 1);
      }
      return put(n);
    }
    case 45: return put(PutBytes(out, "", 0));  // no multiplier (a multiplier is a number)
    case 46: return put(PutInt(out, c.zone));
    case 47: return put(PaymentText(out, c.declaredPayment));
    case 48: return put(PutInt(out, c.room));
    case 49: return put(PutInt(out, c.guests));
    case 51: return TEXT(zoneName);
    case 52: return TEXT(startDate);
    case 53: return TEXT(startTime);
    case 54: return put(w.printer ? PutText(out, w.printer->name, sizeof w.printer->name) : PutBytes(out, "", 0));
    case 55: return put(PrinterList(out, c.printerMask));
    case 56: case 57: case 58: case 59: {
      const int style = field - 56;
      char number[16];
      std::snprintf(number, sizeof number, "%4d", c.orderNumber);
      return put(PutString(out, BigNumberText(number, style == 3 ? static_cast<char>(219) : 'X', style, 512)));
    }
    case 61: {
      const char* name = GetCachedComputerName();
      return put(name ? PutBytes(out, name, std::strlen(name)) : PutBytes(out, "", 0));
    }
    case 62: return put(PutInt(out, HostBaseStationNumber()));
    case 64: return put(PutString(out, VatFrameText(c.vat, 512)));
    case 65: return TEXT(deliveryHour);
    case 66: return TEXT(deliveryDay);
    case 69: {
      const std::string_view kind = c.deliveryKind == 1   ? std::string_view("DOSTAWA DO DOMU")
                                    : c.deliveryKind == 2 ? std::string_view("ODBIÓR WŁASNY"_mz)
                                    : c.deliveryKind == 3 ? std::string_view("NA MIEJSCU")
                                                          : std::string_view("");
      return put(PutBytes(out, kind.data(), kind.size()));
    }
    case 70: return put(PaymentText(out, c.executedPayment));
    case 71: return put(c.orderFlags & 0x10 ? PutBytes(out, "**INTERNETOWE**", 15) : PutBytes(out, "", 0));
    default: return put(PutBytes(out, "", 0));
  }
}

// Whether FieldValue makes the field's value as a number (digits, signs,
// points, or nothing): a text without the code page's letters.
bool NumberField(int field) {
  switch (field) {
    case 0: case 3: case 4: case 5: case 6: case 7: case 9: case 10: case 13: case 15: case 16: case 17: case 18:
    case 20: case 21: case 22: case 23: case 24: case 29: case 32: case 34: case 36: case 38: case 39: case 40:
    case 41: case 42: case 43: case 44: case 45: case 46: case 48: case 49: case 50: case 60: case 62: case 63:
    case 67: case 68:
      return true;
    default:
      return false;
  }
}

int FindField(std::string_view name) {
  for (int i = 0; i < kFieldCount; ++i)
    if (name == kFields[i].name) return i;
  return -1;
}

// What the host's tables gave within one print: the exchange rate and the
// VAT rates of the codes met so far. A print goes through its lines in
// order after its header; a template without lines (a header, separator or
// footer), other lines or another context, or a line not after the last
// one begins another print, which asks the host again.
class PrintRates {
 public:
  void Begin(const PrintContextRecord* context, const OrderItemRecord* lines, int index) {
    if (context != context_ || lines != lines_ || index <= lastIndex_) Forget();
    context_ = context;
    lines_ = lines;
    lastIndex_ = index;
  }
  void Forget() {
    context_ = nullptr;
    lines_ = nullptr;
    lastIndex_ = -1;
    haveCurrency_ = false;
    vatCount_ = 0;
  }
  double Vat(int code) {
    for (int i = 0; i < vatCount_; ++i)
      if (vatCodes_[i] == code) return vatRates_[i];
    const double rate = HostVatRate(code);
    if (vatCount_ < kVatKept) {
      vatCodes_[vatCount_] = code;
      vatRates_[vatCount_++] = rate;
    }
    return rate;
  }
  double Currency() {
    if (!haveCurrency_) {
      currency_ = HostCurrencyRate();
      haveCurrency_ = true;
    }
    return currency_;
  }

 private:
  static constexpr int kVatKept = 8;
  const PrintContextRecord* context_ = nullptr;
  const OrderItemRecord* lines_ = nullptr;
  int lastIndex_ = -1;
  bool haveCurrency_ = false;
  double currency_ = 0;
  int vatCount_ = 0;
  int vatCodes_[kVatKept] = {};
  double vatRates_[kVatKept] = {};
};

// Copies the current line into the context.
void TakeLine(PrintContextRecord* c, Work* w, PrintRates* rates, const OrderItemRecord* lines, int index,
              int lineCount) {
  const OrderItemRecord& l = lines[index];
  std::memcpy(c->name, l.Nazwa, 120);
  c->name[120] = 0;
  std::memcpy(c->unit, l.Jm, 5);
  c->unit[5] = 0;
  std::memcpy(c->symbol, l.Symbol, 16);
  c->symbol[16] = 0;
  c->quantity = l.Ilosc / 1000.0;
  c->price = l.CenaBrutto / 10000.0;
  c->value = l.WartoscBrutto / 10000.0;
  c->vatRate = rates->Vat(l.Vat);
  c->warehouse = l.NrMag;
  c->group = l.Grupa;
  c->previousQuantity = l.IloscKuchnia / 1000.0;
  c->increase = c->quantity - c->previousQuantity;
  c->cancelledQuantity = l.IloscStorno / 1000.0;
  c->course = l.NrDania;
  if (l.NrOperatora) c->operatorNumber = l.NrOperatora;
  if (l.NrZamowienia) c->orderNumber = l.NrZamowienia;
  c->increaseValue = c->increase * c->price;
  std::memcpy(c->notes, l.Uwagi, 40);
  c->notes[40] = 0;
  c->exchangeRate = rates->Currency();
  const double rate = c->exchangeRate;
  auto convert = [rate](double amount) { return rate > kZero ? amount * 10000.0 / rate : 0.0; };
  c->priceInCurrency = convert(c->price);
  c->valueInCurrency = convert(c->value);
  c->totalInCurrency = convert(c->orderTotal);
  c->delayMinutes = static_cast<int16_t>(l.MinutaWpisu);
  c->priceLevelMask = static_cast<int16_t>(l.NrCeny);
  c->listPrice = l.CenaBezRabatu / 10000.0;
  c->listValue = l.WartoscBezRabatu / 10000.0;
  c->discountValue = (l.WartoscBezRabatu - l.WartoscBrutto) / 10000.0;
  c->discountPercent = l.Rabat / 1000.0;
  c->multiplier = l.Mnoznik;
  c->printerMask = static_cast<int16_t>(l.Drukarki);
  if (l.MinutaWpisu) {
    int h = 0, m = 0, s = 0;
    std::sscanf(l.Godz, "%d:%d:%d", &h, &m, &s);
    const int at = ((h * 3600 + m * 60 + s + l.MinutaWpisu * 60) % 86400 + 86400) % 86400;
    const int hours = at / 3600, minutes = at / 60 % 60;
    const char time[] = {static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10), ':',
                         static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10), 0};
    std::memcpy(w->delayTime, time, sizeof time);
  }
  if (l.Data[0] && l.Godz[0]) {
    std::memcpy(c->startDate, l.Data, 9);
    c->startDate[9] = 0;
    std::memcpy(c->startTime, l.Godz, 9);
    c->startTime[8] = 0;
  }
  if (l.Status & 0x2000) w->takeaway = "**NA WYNOS**\n";
  if (lineCount > 0) {
    double sum = 0;
    for (int i = 0; i < lineCount; ++i) {
      const OrderItemRecord& o = lines[i];
      if (o.NrMag == l.NrMag && o.Identyfikator == l.Identyfikator) sum += o.Ilosc;
    }
    c->quantityInList = sum;
  }
}

// Appends an include's file: regular files only, as they are.
void AppendInclude(std::string* out, const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ModuleLogF("Wydruk: plik wstawiany \"%s\" nie jest plikiem do odczytu - pominięty"_mz, path.c_str());
    return;
  }
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ModuleLogF("Wydruk: nie można otworzyć pliku wstawianego \"%s\""_mz, path.c_str());
    return;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out->append(buffer, n);
  std::fclose(f);
}

std::string ConvertText(const std::string& text, const LocalPrinterRecord* printer, bool resolveSequences);

// Template text: in the printer's letters, then its escape text as bytes.
std::string LiteralBytes(const std::string& text, const LocalPrinterRecord* printer) {
  std::string bytes = ConvertText(text, printer, false);
  const int n = HostResolveEscapes(bytes.data());  // in place: never longer
  bytes.resize(static_cast<size_t>(n > 0 ? n : 0));
  return bytes;
}

bool IsPolishLetter(unsigned char c, int* index, bool* upper) {
  // Mazovia: ą ć ę ł ń ó ś ź ż, then Ą Ć Ę Ł Ń Ó Ś Ź Ż.
  static const unsigned char kLower[9] = {0x86, 0x8D, 0x91, 0x92, 0xA4, 0xA2, 0x9E, 0xA6, 0xA7};
  static const unsigned char kUpper[9] = {0x8F, 0x95, 0x90, 0x9C, 0xA5, 0xA3, 0x98, 0xA0, 0xA1};
  for (int i = 0; i < 9; ++i) {
    if (c == kLower[i] || c == kUpper[i]) {
      *index = i;
      *upper = c == kUpper[i];
      return true;
    }
  }
  return false;
}

}  // namespace

const PrintFieldName* PrintFieldNames(int* count) {
  if (count) *count = kFieldCount;
  return kFields;
}

namespace {

// Whether the text holds a letter of the module's code page (a byte from
// 0x80), eight bytes at a time (the last eight, or four, overlapping the
// ones before).
bool HasModuleLetters(std::string_view text) {
  const char* p = text.data();
  const size_t n = text.size();
  uint64_t any = 0;
  if (n >= 8) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      any |= word;
    }
    uint64_t last;
    std::memcpy(&last, p + n - 8, 8);
    any |= last;
  } else if (n >= 4) {
    uint32_t first, last;
    std::memcpy(&first, p, 4);
    std::memcpy(&last, p + n - 4, 4);
    any = first | last;
  } else {
    for (size_t i = 0; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  }
  return (any & 0x8080808080808080ull) != 0;
}

// ConvertForPrinter without its trace frame (the expansion of a template
// converts each piece of it), appended to out.
void AppendConverted(std::string* out_, std::string_view text, const LocalPrinterRecord* printer,
                     bool resolveSequences) {
  std::string& out = *out_;
  // Only the module's own letters (the bytes from 0x80) change.
  if (!HasModuleLetters(text)) return void(out.append(text));
  const int standard = printer ? printer->polishStandard : 1;
  if (standard == 0 || standard == 5 || standard == 6) {
    for (unsigned char c : text) {
      int index;
      bool upper;
      if (!IsPolishLetter(c, &index, &upper)) {
        out += static_cast<char>(c);
        continue;
      }
      if (standard == 6) {
        const char* sequence = upper ? printer->upperSequences[index] : printer->lowerSequences[index];
        std::string s(sequence, strnlen(sequence, 21));
        if (resolveSequences) {
          std::vector<char> b(s.begin(), s.end());
          b.push_back(0);
          s.assign(b.data(), static_cast<size_t>(HostResolveEscapes(b.data())));
        }
        out += s;
        continue;
      }
      out += static_cast<char>(HostPlainLetter(c, 1, 0));
      if (standard == 5) {
        // ą ę Ą Ę take a comma, ł Ł a slash, ż a grave, Ż a dash, the others an acute.
        const char mark = index == 0 || index == 2 ? ',' : index == 3 ? '/' : index == 8 ? (upper ? '-' : '`') : '\'';
        out += '\b';
        out += mark;
      }
    }
    return;
  }
  int target;
  switch (standard) {
    case 1: return void(out.append(text));
    case 2: target = trubek::kLatin2; break;
    case 3: target = trubek::kWindows1250; break;
    case 4: target = trubek::kIso88592; break;
    case 7: target = trubek::kUtf8; break;  // UTF-8 itself, not letter sequences
    default: target = standard; break;
  }
  // Each letter of the module's code page converts alone: its bytes in the
  // target are asked of the host once per code page.
  struct Table {
    int target = 0;
    bool known = false;
    std::string bytes[128];
  };
  static thread_local Table tables[4];
  Table* t = nullptr;
  for (Table& candidate : tables)
    if (candidate.target == target || candidate.target == 0) {
      t = &candidate;
      break;
    }
  if (!t) t = &tables[0], *t = Table{};
  if (t->target != target) {
    t->target = target;
    t->known = true;
    for (int b = 0; b < 128 && t->known; ++b) {
      const char in = static_cast<char>(0x80 + b);
      char out[8] = {};
      const int n = HostConvertCodePage(trubek::kMazovia, target, &in, 1, out, sizeof out);
      if (n < 0) t->known = false;
      else t->bytes[b].assign(out, static_cast<size_t>(n));
    }
  }
  if (!t->known) return void(out.append(text));  // a code page the host does not know: the module's letters
  for (unsigned char c : text) {
    if (c < 0x80) out += static_cast<char>(c);
    else out += t->bytes[c - 0x80];
  }
}

std::string ConvertText(const std::string& text, const LocalPrinterRecord* printer, bool resolveSequences) {
  std::string out;
  AppendConverted(&out, text, printer, resolveSequences);
  return out;
}

}  // namespace

std::string ConvertForPrinter(const std::string& text, const LocalPrinterRecord* printer, bool resolveSequences) {
  MESORA_TRACE(-41030);
  return ConvertText(text, printer, resolveSequences);
}

int ConvertForPrinter(char* out, const char* text, const LocalPrinterRecord* printer, int size) {
  MESORA_TRACE(-41031);
  if (!out || size <= 0) return 0;
  const std::string s = ConvertForPrinter(std::string(text ? text : ""), printer, false);
  const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<int>(n);
}

int WriteConvertedText(const char* text, const LocalPrinterRecord* printer, int length, FILE* file) {
  MESORA_TRACE(-41032);
  if (!file || !text) return -1;
  const std::string s = ConvertForPrinter(std::string(text, length < 0 ? std::strlen(text) : static_cast<size_t>(length)),
                                          printer, true);
  if (!s.empty() && std::fwrite(s.data(), 1, s.size(), file) != s.size()) return -1;
  return static_cast<int>(s.size());
}

std::string ResolvedEscapeText(const char* text, size_t size) {
  std::vector<char> b(text, text + strnlen(text, size));
  b.push_back(0);
  const int n = HostResolveEscapes(b.data());
  return std::string(b.data(), static_cast<size_t>(n > 0 ? n : 0));
}

std::string BigNumberText(const char* number, char mark, int style, size_t size) {
  MESORA_TRACE(-41033);
  // Seven rows of nine characters per digit.
  static const char* const kStyle0[10][7] = {
      {"  /####\\ ", " ##    ##", " ##    ##", " ##    ##", " ##    ##", " ##    ##", "  \\####/ "},
      {"      ###", "    ## ##", "  ##   ##", "       ##", "       ##", "       ##", "       ##"},
      {"  /####\\ ", " ##    ##", "       ##", "     ##  ", "  ##     ", " ##      ", " ########"},
      {"  /####\\ ", " ##    ##", "       ##", "    ###< ", "       ##", " ##    ##", "  \\####/ "},
      {"     ####", "   ##  ##", " ##    ##", " ########", "       ##", "       ##", "       ##"},
      {" ########", " ##      ", " ##      ", " ######\\ ", "       ##", " ##    ##", " \\####/  "},
      {"  /##### ", " ##      ", " ##      ", " ######\\ ", " ##    ##", " ##    ##", "  \\####/ "},
      {" ########", "       ##", "      ## ", "    ##   ", "   ##    ", "  ##     ", " ##      "},
      {"  /####\\ ", " ##    ##", " ##    ##", "  >####< ", " ##    ##", " ##    ##", "  \\####/ "},
      {"  /####\\ ", " ##    ##", " ##    ##", "  \\######", "       ##", "       ##", "  #####/ "},
  };
  static const char* const kStyle1[10][7] = {
      {"   ____  ", "  /    \\ ", " |      |", " |      |", " |      |", " |      |", "  \\____/ "},
      {"         ", "       /|", "     /  |", "   /    |", "        |", "        |", "        |"},
      {"   ____  ", "  /    \\ ", " |      |", "       / ", "     /   ", "   /     ", " /_______"},
      {"   ____  ", "  /    \\ ", "       / ", "     -<  ", "       \\ ", " |      |", "  \\____/ "},
      {"         ", "     /  |", "    /   |", "   /    |", "  /_____|", "        |", "        |"},
      {" ________", " |       ", " |_____  ", "       \\ ", "        |", "        |", "  \\____/ "},
      {"   _____ ", "  /      ", " |_____  ", " |     \\ ", " |      |", " |      |", "  \\____/ "},
      {" ________", "        /", "       / ", "     /   ", "    /    ", "   /     ", "  /      "},
      {"   ____  ", "  /    \\ ", " |      |", "  >----< ", " |      |", " |      |", "  \\____/ "},
      {"   ____  ", "  /    \\ ", " |      |", "  \\_____|", "        |", "        |", "   ____/ "},
  };
  static const char* const kStyle2[10][7] = {
      {" /------\\", " |      |", " |      |", " |      |", " |      |", " |      |", " L------J"},
      {"      --\\", "        |", "        |", "        |", "        |", "        |", "        ."},
      {" /------\\", "        |", " /------J", " |       ", " |       ", " |       ", " L------J"},
      {" /------\\", " |      |", "        |", "     ---<", "        |", " |      |", " L------J"},
      {" |      |", " |      |", " |      |", " L------<", "        |", "        |", "        ."},
      {" /-------", " |       ", " L------\\", "        |", "        |", "        |", " L------J"},
      {" /------\\", " |       ", " >------\\", " |      |", " |      |", " |      |", " L------J"},
      {" /------\\", "        /", "       / ", "      /  ", "     /   ", "    /    ", "   /     "},
      {" /------\\", " |      |", " |      |", " >------<", " |      |", " |      |", " L------J"},
      {" /------\\", " |      |", " |      |", " L------<", "        |", "        |", " L------J"},
  };
  const auto& table = style == 0 ? kStyle0 : style == 1 ? kStyle1 : kStyle2;
  const std::string digits(number ? number : "", number ? strnlen(number, 4) : 0);
  std::string out;
  for (int row = 0; row < 7; ++row) {
    std::string line;
    for (char ch : digits) line += ch >= '0' && ch <= '9' ? table[ch - '0'][row] : "     ";
    line += '\n';
    if (out.size() + line.size() >= size) break;
    out += line;
  }
  static const char kBoxFrom[] = "/-\\|LJ><.";
  static const unsigned char kBoxTo[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC1};
  for (char& ch : out) {
    if (ch == '#') ch = mark;
    if (style == 2) {
      if (const char* at = std::strchr(kBoxFrom, ch); at && ch) ch = static_cast<char>(kBoxTo[at - kBoxFrom]);
    } else if (style == 3 && ch != ' ' && ch != '\n') {
      ch = mark;
    }
  }
  return out;
}

std::string VatFrameText(const VatSlot* slots, size_t size) {
  MESORA_TRACE(-41034);
  const std::string rule = std::string(16, '-') + "\n";
  std::string out = rule + "|PTU|Brutto    |\n" + rule;
  for (int i = 0; i < 5; ++i) {
    VatSlot s;
    std::memcpy(&s, &slots[i], sizeof s);
    if (s.code == 0) continue;
    if (out.size() + 39 >= size) break;
    char label[16], row[64];
    if (s.code == -1) std::strcpy(label, "in.");
    else if (s.code == 5) std::strcpy(label, "zw.");
    else std::snprintf(label, sizeof label, "%g%%", HostVatRate(s.code));
    std::snprintf(row, sizeof row, "|%-3.3s|%*.2f|\n", label, 10, s.amount / 10000.0);
    out += row;
  }
  return out + rule;
}

namespace {

// A template's text in its pieces, as each expansion of it goes through
// them: literal text (in the printer's letters, then its escape text as
// bytes), a field of the vocabulary, an include; the text from an include
// without its end on is dropped.
struct TemplatePiece {
  enum Kind { kLiteral, kField, kInclude } kind = kLiteral;
  int field = -1;
  std::string text;   // literal: the template's text; field: "$[...]$"; include: the path
  std::string start;  // field: its beginning, "$[" and the name
  std::string bytes;  // a literal without letters of the code page: its bytes, for any printer
  bool plain = false; // bytes holds the literal's bytes
  bool number = false; // field: its value is a number (NumberField)
};

struct ParsedTemplate {
  std::string source;
  std::vector<TemplatePiece> pieces;
  size_t fields = 0;  // of the pieces
  uint64_t used = 0;
  // The pieces as the host fills the line, one for each: the plain
  // literals' bytes and the fields' texts, beginnings and shapes point into
  // the pieces (the template stays in its place while kept); the values,
  // and the bytes of the other literals and of the includes, are set by
  // each expansion.
  std::vector<HostTemplateLinePiece> line;
  size_t plainBytes = 0;  // of the plain literals
  // What each expansion makes, found once: the field pieces in order and
  // the pieces whose bytes depend on the printer or a file (the literals
  // with letters, the includes).
  struct FieldUse {
    uint32_t piece;
    int field;
    bool number;  // its value is a number (NumberField)
    // The text of the number it showed last, by its value's bits: a
    // print's lines repeat their numbers (a quantity, a price), made
    // again only when the value changes.
    bool shown = false;
    uint64_t bits = 0;
    size_t length = 0;
    char text[64] = {};
    std::string_view Number(double value, int precision, char* work);
  };
  std::vector<FieldUse> fieldUses;
  std::vector<uint32_t> madeEachTime;
};

std::string_view ParsedTemplate::FieldUse::Number(double value, int precision, char* work) {
  uint64_t valueBits;
  std::memcpy(&valueBits, &value, sizeof valueBits);
  if (!shown || valueBits != bits) {
    length = PutNumber(work, precision, value);  // at most 63 bytes, a zero after them
    std::memcpy(text, work, length + 1);
    bits = valueBits;
    shown = true;
  }
  return std::string_view(text, length);
}

void ParseTemplate(ParsedTemplate* t) {
  const std::string& source = t->source;
  std::vector<TemplatePiece>& pieces = t->pieces;
  pieces.clear();
  t->fields = 0;
  std::string literal;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    TemplatePiece piece;
    piece.plain = std::find_if(literal.begin(), literal.end(),
                               [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) == literal.end();
    if (piece.plain) {
      // Text without the code page's letters is the same for every
      // printer: its escape text is resolved once.
      std::string bytes = literal;
      const int n = HostResolveEscapes(bytes.data());  // in place: never longer
      bytes.resize(static_cast<size_t>(n > 0 ? n : 0));
      piece.bytes = std::move(bytes);
    }
    piece.text = std::move(literal);
    literal.clear();
    pieces.push_back(std::move(piece));
  };
  size_t at = 0;
  while (at < source.size()) {
    const size_t open = source.find("$[", at);
    if (open == std::string::npos) {
      literal.append(source, at, std::string::npos);
      break;
    }
    literal.append(source, at, open - at);
    const size_t close = source.find("]$", open + 2);
    if (source.compare(open, 7, "$[Plik:") == 0) {
      flushLiteral();
      if (close == std::string::npos) break;  // the text from the include on is dropped
      TemplatePiece piece;
      piece.kind = TemplatePiece::kInclude;
      piece.text = source.substr(open + 7, close - open - 7);
      pieces.push_back(std::move(piece));
      at = close + 2;
      continue;
    }
    // The name runs to the parameters, a question mark or the end.
    size_t nameEnd = open + 2;
    while (nameEnd < source.size() && source[nameEnd] != ',' && source[nameEnd] != '?' && source[nameEnd] != ']' &&
           source[nameEnd] != '$')
      ++nameEnd;
    const int field = close == std::string::npos ? -1 : FindField(std::string_view(source).substr(open + 2, nameEnd - open - 2));
    if (field < 0) {  // not a field of ours: stays as written
      literal += "$[";
      at = open + 2;
      continue;
    }
    flushLiteral();
    TemplatePiece piece;
    piece.kind = TemplatePiece::kField;
    piece.field = field;
    piece.number = NumberField(field);
    piece.text = source.substr(open, std::min(close + 2 - open, kWorkSize - 1));
    piece.start = std::string("$[") + kFields[field].name;
    pieces.push_back(std::move(piece));
    ++t->fields;
    at = close + 2;
  }
  flushLiteral();
  t->line.assign(pieces.size(), HostTemplateLinePiece{});
  t->plainBytes = 0;
  t->fieldUses.clear();
  t->madeEachTime.clear();
  for (size_t k = 0; k < pieces.size(); ++k) {
    const TemplatePiece& piece = pieces[k];
    HostTemplateLinePiece& l = t->line[k];
    if (piece.kind == TemplatePiece::kField) {
      l.text = piece.text.c_str();
      l.textLength = static_cast<int32_t>(piece.text.size());
      l.fieldStart = piece.start.c_str();
      l.shape = HostTemplateFieldShape(l.text, l.fieldStart, "]$", static_cast<int>(kWorkSize));
      ParsedTemplate::FieldUse& use = t->fieldUses.emplace_back();
      use.piece = static_cast<uint32_t>(k);
      use.field = piece.field;
      use.number = piece.number;
    } else if (piece.kind == TemplatePiece::kLiteral && piece.plain) {
      l.text = piece.bytes.data();
      l.textLength = static_cast<int32_t>(piece.bytes.size());
      t->plainBytes += piece.bytes.size();
    } else {
      t->madeEachTime.push_back(static_cast<uint32_t>(k));
    }
  }
}

// The text of one expansion, grown as it needs and kept for the next.
class ExpandedText {
 public:
  const char* data() const { return data_.get(); }
  size_t size() const { return used_; }
  void clear() { used_ = 0; }
  // Room for n more bytes at the end.
  char* Room(size_t n) {
    if (n > capacity_ - used_) {
      const size_t capacity = std::max({used_ + n, 2 * capacity_, size_t{4096}});
      std::unique_ptr<char[]> grown(new char[capacity]);
      if (used_) std::memcpy(grown.get(), data_.get(), used_);
      data_ = std::move(grown);
      capacity_ = capacity;
    }
    return data_.get() + used_;
  }
  void Took(size_t n) { used_ += n; }
  void Append(const char* p, size_t n) {
    if (n) std::memcpy(Room(n), p, n);
    used_ += n;
  }
  void Append(const std::string& s) { Append(s.data(), s.size()); }

 private:
  std::unique_ptr<char[]> data_;
  size_t used_ = 0, capacity_ = 0;
};

// The value texts of one expansion's fields, a work buffer each, and the
// bytes the host made of each piece.
struct LineRoom {
  std::vector<char> values;
  std::vector<int> lengths;
  // Room for a template's fields and pieces (what earlier ones held is let go).
  void Hold(size_t fields, size_t pieces) {
    if (values.size() < kWorkSize * fields) values.resize(kWorkSize * fields);
    if (lengths.size() < pieces) lengths.resize(pieces);
  }
  char* Value(size_t k) { return values.data() + kWorkSize * k; }
};

// What a thread keeps between expansions: the last few templates parsed (a
// print goes through its header, line and footer templates over and over),
// the text of the last expansion as room for the next, the print's rates.
struct ExpansionState {
  static constexpr size_t kKept = 8;
  std::vector<std::unique_ptr<ParsedTemplate>> kept;  // each in its place (its line points into it)
  ParsedTemplate* last = nullptr;                     // of the kept, the one used last
  uint64_t uses = 0;
  ExpandedText out, converted;
  PrintRates rates;
  LineRoom room;
  std::vector<std::string> aside;  // the bytes of the literals with letters and of the includes, by piece
  std::string letters;             // a field's text converted
};

// Whether a template text (up to its zero, at most kWorkSize - 1 bytes)
// is source, in one pass over it.
bool IsSource(const char* text, const std::string& source) {
  const size_t n = source.size();  // holds no zero
  return std::strncmp(text, source.data(), n) == 0 && (n == kWorkSize - 1 || text[n] == 0);
}

// The pieces of a template text: the template used last (a print's lines
// use one over and over) is asked first.
ParsedTemplate& TemplateOf(ExpansionState* state, const char* text) {
  if (state->last && IsSource(text, state->last->source)) {
    state->last->used = ++state->uses;
    return *state->last;
  }
  const std::string_view source(text, strnlen(text, kWorkSize - 1));
  ParsedTemplate* oldest = nullptr;
  for (const auto& kept : state->kept) {
    ParsedTemplate& t = *kept;
    if (t.source == source) {
      t.used = ++state->uses;
      state->last = &t;
      return t;
    }
    if (!oldest || t.used < oldest->used) oldest = &t;
  }
  ParsedTemplate& t = state->kept.size() < ExpansionState::kKept
                          ? *state->kept.emplace_back(std::make_unique<ParsedTemplate>())
                          : *oldest;
  t.source.assign(source);
  t.used = ++state->uses;
  ParseTemplate(&t);
  state->last = &t;
  return t;
}

}  // namespace

int ExpandPrintTemplate(FILE* spool, PrintContextRecord* context, const LocalPrinterRecord* printer,
                        const OrderItemRecord* lines, int index, const char* text, int lineCount,
                        CGrupyTowaroweDlaGastro* groups) {
  if (!spool) return -1;
  thread_local ExpansionState state;
  Work w{context, printer, groups};
  if (lines && index >= 0) {
    state.rates.Begin(context, lines, index);
    TakeLine(context, &w, &state.rates, lines, index, lineCount);
  } else {
    state.rates.Forget();
  }

  ParsedTemplate& parsed = TemplateOf(&state, text ? text : "");
  // The values of the fields, each in a work buffer of its own, and the
  // bytes of the literals that are the printer's; a field whose filled text
  // may hold the code page's letters is converted after the fill (a
  // printer of the module's letters takes them as they are).
  const bool ownLetters = !printer || printer->polishStandard == 1;
  LineRoom& room = state.room;
  const size_t count = parsed.pieces.size();
  room.Hold(parsed.fields, count);
  if (state.aside.size() < count) state.aside.resize(count);
  std::vector<HostTemplateLinePiece>& line = parsed.line;
  size_t need = parsed.plainBytes + parsed.fields * (kWorkSize - 1);
  for (const uint32_t k : parsed.madeEachTime) {
    const TemplatePiece& piece = parsed.pieces[k];
    std::string& bytes = state.aside[k];
    if (piece.kind == TemplatePiece::kInclude) {
      bytes.clear();
      AppendInclude(&bytes, piece.text);
    } else {
      bytes = LiteralBytes(piece.text, printer);
    }
    line[k].text = bytes.data();
    line[k].textLength = static_cast<int32_t>(bytes.size());
    need += bytes.size();
  }
  bool convert = false;
  for (size_t f = 0; f < parsed.fieldUses.size(); ++f) {
    ParsedTemplate::FieldUse& use = parsed.fieldUses[f];
    HostTemplateLinePiece& l = line[use.piece];
    double number;
    int precision;
    const std::string_view value = use.number && NumberOfField(use.field, *context, &number, &precision)
                                       ? use.Number(number, precision, room.Value(f))
                                       : FieldValue(use.field, w, room.Value(f));
    l.value = value.data();
    l.valueLength = static_cast<int32_t>(value.size());
    // A shaped value shows no more letters than it holds, a number none.
    if (!ownLetters && (l.shape < 0 || (!use.number && HasModuleLetters(value)))) convert = true;
  }
  // The line in one host call, into the thread's text kept between
  // expansions.
  ExpandedText& out = state.out;
  out.clear();
  const int made = HostFillTemplateLine(static_cast<int>(count), line.data(), "]$", static_cast<int>(kWorkSize),
                                        out.Room(std::max(need, size_t{1})), static_cast<int>(need),
                                        room.lengths.data());
  if (made < 0) return -1;
  out.Took(static_cast<size_t>(made));
  const ExpandedText* written = &out;
  if (convert) {
    // The filled fields in the printer's letters.
    ExpandedText& converted = state.converted;
    converted.clear();
    const char* at = out.data();
    for (size_t k = 0; k < count; ++k) {
      const size_t n = static_cast<size_t>(room.lengths[k]);
      if (parsed.pieces[k].kind == TemplatePiece::kField && HasModuleLetters(std::string_view(at, n))) {
        state.letters.clear();
        AppendConverted(&state.letters, std::string_view(at, n), printer, true);
        converted.Append(state.letters);
      } else {
        converted.Append(at, n);
      }
      at += n;
    }
    written = &converted;
  }
  if (!written->size()) return 0;
  return std::fwrite(written->data(), 1, written->size(), spool) == written->size()
             ? static_cast<int>(written->size())
             : -1;
}

void FillPrintContextTotals(PrintContextRecord* c, const OrderItemRecord* const* lists, const int* counts,
                            int listCount) {
  MESORA_TRACE(-41036);
  static const int kCodes[4] = {33, 18, 3, 5};
  double total = 0, discount = 0;
  VatSlot slots[5] = {};
  for (int i = 0; i < 4; ++i) slots[i].code = kCodes[i];
  slots[4].code = -1;
  bool used[5] = {};
  for (int l = 0; l < listCount; ++l) {
    for (int i = 0; lists[l] && i < counts[l]; ++i) {
      OrderItemRecord line;
      std::memcpy(&line, &lists[l][i], sizeof line);
      total += line.WartoscBrutto;
      discount += line.WartoscBezRabatu - line.WartoscBrutto;
      int slot = 4;
      for (int k = 0; k < 4; ++k)
        if (line.Vat == kCodes[k]) slot = k;
      slots[slot].amount += line.WartoscBrutto;
      used[slot] = true;
    }
  }
  for (int i = 0; i < 5; ++i)
    if (!used[i]) slots[i] = VatSlot{0, 0};
  c->orderTotal = total / 10000.0;
  c->totalDiscount = discount / 10000.0;
  std::memcpy(c->vat, slots, sizeof slots);
}

}  // namespace mesora

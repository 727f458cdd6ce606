// The national e-invoice exchange (KSeF) of the stand-in host, with a
// service of the shape below (no ministry's interface: the stand-in's own,
// as the fiscal printer's framing is). Settings: ORVANTA_KSEF_URL the
// service's address (http or https; none set: nothing is sent),
// ORVANTA_KSEF_TOKEN the station's token (sent as a bearer token, never
// logged, shown or stored), ORVANTA_KSEF_CA a certificate file to trust.
//
//   POST <address>/invoices   the invoice as XML (UTF-8); 200, 201 or 202
//                             with {"referenceNumber":"<reference>"}
//   GET  <address>/upo/<reference>   200 with the UPO (XML); 202 or 404 not
//                             ready yet
//
// Store in the data folder:
//   KSEF/WYSLANE.TXT          one line per invoice sent:
//                             "<identifier>;<reference>;<number text>"
//                             (written whole, aside and renamed)
//   KSEF/UPO/<reference>.xml  the acknowledgement fetched for it
//
// Sending sends each stored invoice (VAT and foreign) that is not in the
// journal, and notes it there as soon as the service took it; fetching
// asks the UPO of each invoice sent that has none. A box says what was
// done; the first failure's reason is in it.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/documents/ksef_exchange.h"
#include "host/lodrik/documents/documents_store.h"
#include "host/lodrik/files/store.h"
#include "hostapi/document_records.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

namespace fs = std::filesystem;
using hostdoc::SalesHeader;
using hostdoc::SalesLine;

constexpr int kOkBox = 0x2001;
constexpr int kTimeoutSeconds = 30;
constexpr int kMostAnswer = 256 * 1024;

std::string Local(const std::string& utf8) { return ConvertText(trubek::kUtf8, trubek::kMazovia, utf8); }
std::string Utf8(const char* mazovia, size_t size) {
  return ConvertText(trubek::kMazovia, trubek::kUtf8, std::string(mazovia, strnlen(mazovia, size)));
}

struct Service {
  std::string address, token, ca;
};

std::optional<Service> ServiceOfSettings(std::string* why) {
  const char* address = std::getenv("ORVANTA_KSEF_URL");
  Service s;
  s.address = address ? address : "";
  while (!s.address.empty() && s.address.back() == '/') s.address.pop_back();
  if (s.address.rfind("http://", 0) != 0 && s.address.rfind("https://", 0) != 0) {
    *why = "Adres usługi KSeF nie jest ustawiony (ORVANTA_KSEF_URL).";
    return std::nullopt;
  }
  if (const char* token = std::getenv("ORVANTA_KSEF_TOKEN")) s.token = token;
  if (const char* ca = std::getenv("ORVANTA_KSEF_CA")) s.ca = ca;
  return s;
}

fs::path Folder() { return fs::path(Settings().dataFolder.empty() ? "." : Settings().dataFolder) / "KSEF"; }
fs::path JournalPath() { return Folder() / "WYSLANE.TXT"; }

// A reference of the service names a file and a request path: letters,
// digits and dashes only.
bool IsReference(const std::string& r) {
  if (r.empty() || r.size() > 64) return false;
  for (char c : r)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

struct Sent {
  int32_t identifier = 0;
  std::string reference, number;
};

std::vector<Sent> ReadJournal() {
  std::vector<Sent> out;
  const std::optional<std::string> text = ReadWholeFile(JournalPath().string());
  if (!text) return out;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t a = line.find(';'), b = a == std::string::npos ? a : line.find(';', a + 1);
    if (b == std::string::npos) continue;
    Sent s;
    s.identifier = std::atoi(line.substr(0, a).c_str());
    s.reference = line.substr(a + 1, b - a - 1);
    s.number = line.substr(b + 1);
    if (s.identifier != 0 && IsReference(s.reference)) out.push_back(s);
  }
  return out;
}

bool WriteJournal(const std::vector<Sent>& all) {
  std::string text;
  for (const Sent& s : all) text += std::to_string(s.identifier) + ";" + s.reference + ";" + s.number + "\n";
  std::error_code ec;
  fs::create_directories(Folder(), ec);
  return ReplaceFile(JournalPath().string(), text);
}

std::string Xml(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Amount(double scaled) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", scaled / 10000.0);
  return text;
}

std::string InvoiceXml(const SalesHeader& h, const std::vector<std::vector<uint8_t>>& lines) {
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Faktura>\n";
  x += "  <Numer>" + Xml(Utf8(h.invoiceNumberText, sizeof h.invoiceNumberText)) + "</Numer>\n";
  x += "  <DataWystawienia>" + Xml(Utf8(h.documentDate, sizeof h.documentDate)) + "</DataWystawienia>\n";
  x += "  <DataSprzedazy>" + Xml(Utf8(h.saleDate, sizeof h.saleDate)) + "</DataSprzedazy>\n";
  x += "  <Nabywca NIP=\"" + Xml(Utf8(h.nip, sizeof h.nip)) + "\">\n";
  x += "    <Nazwa>" + Xml(Utf8(h.customerName, sizeof h.customerName)) + "</Nazwa>\n";
  x += "    <Adres>" + Xml(Utf8(h.customerAddress, sizeof h.customerAddress)) + "</Adres>\n  </Nabywca>\n";
  int n = 0;
  for (const auto& raw : lines) {
    SalesLine l;
    std::memcpy(&l, raw.data(), sizeof l);
    if (l.product == 0 && l.name[0] == 0) continue;
    char quantity[32];
    std::snprintf(quantity, sizeof quantity, "%.3f", l.quantity / 1000.0);
    x += "  <Wiersz Lp=\"" + std::to_string(++n) + "\" Ilosc=\"" + quantity + "\" Jm=\"" +
         Xml(Utf8(l.unit, sizeof l.unit)) + "\" Cena=\"" + Amount(l.netPrice) + "\" Wartosc=\"" + Amount(l.value) +
         "\" StawkaVAT=\"" + std::to_string(l.vatCode) + "\">" + Xml(Utf8(l.name, sizeof l.name)) + "</Wiersz>\n";
  }
  x += "  <Netto>" + Amount(h.netValue) + "</Netto>\n  <VAT>" + Amount(h.vatValue) + "</VAT>\n";
  x += "  <Brutto>" + Amount(h.value) + "</Brutto>\n</Faktura>\n";
  return x;
}

// The reference of the service's answer ("referenceNumber"), empty when
// there is none that may be used.
std::string ReferenceOf(const std::string& answer) {
  const size_t key = answer.find("\"referenceNumber\"");
  if (key == std::string::npos) return {};
  const size_t open = answer.find('"', answer.find(':', key));
  if (open == std::string::npos) return {};
  const size_t close = answer.find('"', open + 1);
  if (close == std::string::npos) return {};
  const std::string r = answer.substr(open + 1, close - open - 1);
  return IsReference(r) ? r : std::string();
}

// One request: the HTTP status (0 when no answer came) and the answer or
// the reason.
int Request(const Service& s, const char* method, const std::string& path, const std::string& body,
            std::string* answer) {
  std::string headers = "Accept: application/json, application/xml\n";
  if (!body.empty()) headers += "Content-Type: application/xml; charset=utf-8\n";
  if (!s.token.empty()) headers += "Authorization: Bearer " + s.token + "\n";
  std::vector<char> received(kMostAnswer + 1, 0);
  int status = 0;
  if (HostHttpRequest(method, (s.address + path).c_str(), headers.c_str(), body.data(), static_cast<int>(body.size()),
                      s.ca.c_str(), kTimeoutSeconds, &status, received.data(), kMostAnswer + 1) != 0)
    status = 0;
  *answer = received.data();
  return status;
}

// What a failed request says in the box: its status and the start of its
// answer on one line.
std::string Reason(int status, const std::string& answer) {
  std::string text = answer.substr(0, 120);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return status ? "HTTP " + std::to_string(status) + (text.empty() ? "" : ": " + text) : text;
}

void Tell(const std::string& utf8) { ShowBox("KSeF", Local(utf8), kOkBox, 0); }

int SendInvoices(const Service& s) {
  std::vector<Sent> journal = ReadJournal();
  std::map<int32_t, bool> sent;
  for (const Sent& j : journal) sent[j.identifier] = true;
  int done = 0, failed = 0;
  std::string why;
  bool reachable = true;
  for (int kind : {hostdoc::kInvoice, hostdoc::kInvoiceForeign}) {
    for (const auto& raw : StoredDocumentHeaders(kind)) {
      SalesHeader h;
      std::memcpy(&h, raw.data(), sizeof h);
      const int32_t id = h.identifier;  // a packed field, taken by value
      if (id == 0 || sent.count(id)) continue;
      if (!reachable) {
        ++failed;
        continue;
      }
      std::vector<std::vector<uint8_t>> lines;
      ReadStoredDocument(kind, id, nullptr, &lines);
      std::string answer;
      const int status = Request(s, "POST", "/invoices", InvoiceXml(h, lines), &answer);
      const std::string reference = status >= 200 && status <= 202 ? ReferenceOf(answer) : std::string();
      const std::string number = Utf8(h.invoiceNumberText, sizeof h.invoiceNumberText);
      if (reference.empty()) {
        ++failed;
        if (why.empty()) why = number + ": " + (status >= 200 && status <= 202 ? "odpowiedź bez numeru referencyjnego" : Reason(status, answer));
        reachable = status != 0;  // a service that does not answer is not asked again now
        continue;
      }
      journal.push_back({id, reference, number});
      if (!WriteJournal(journal)) {
        // Taken by the service but not noted: said, and nothing more is sent.
        journal.pop_back();
        Tell("Faktura " + number + " została wysłana do KSeF (numer referencyjny " + reference +
             "), ale nie udało się tego zapisać w " + JournalPath().string() + ".");
        return 1;
      }
      sent[id] = true;
      ++done;
    }
  }
  if (done == 0 && failed == 0) {
    Tell("Brak faktur do wysłania do KSeF.");
    return 0;
  }
  std::string text = "Wysłano do KSeF faktur: " + std::to_string(done) + "\nNie wysłano: " + std::to_string(failed);
  if (!why.empty()) text += "\n" + why;
  Tell(text);
  return failed ? 1 : 0;
}

int FetchAcknowledgements(const Service& s) {
  const std::vector<Sent> journal = ReadJournal();
  const fs::path folder = Folder() / "UPO";
  int fetched = 0, waiting = 0, failed = 0;
  std::string why;
  for (const Sent& j : journal) {
    const fs::path file = folder / (j.reference + ".xml");
    std::error_code ec;
    if (fs::exists(file, ec)) continue;
    std::string answer;
    const int status = Request(s, "GET", "/upo/" + j.reference, "", &answer);
    if (status == 202 || status == 404) {
      ++waiting;
      continue;
    }
    if (status != 200 || answer.empty() || answer.size() >= static_cast<size_t>(kMostAnswer)) {
      ++failed;
      if (why.empty()) why = j.number + ": " + (status == 200 ? "niepełne UPO" : Reason(status, answer));
      if (status == 0) break;
      continue;
    }
    fs::create_directories(folder, ec);
    if (!ReplaceFile(file.string(), answer)) {
      ++failed;
      if (why.empty()) why = j.number + ": nie udało się zapisać " + file.string();
      continue;
    }
    ++fetched;
  }
  if (fetched == 0 && waiting == 0 && failed == 0) {
    Tell("Brak faktur oczekujących na UPO.");
    return 0;
  }
  std::string text = "Pobrano UPO: " + std::to_string(fetched) + "\nNiegotowe: " + std::to_string(waiting) +
                     "\nNie pobrano: " + std::to_string(failed);
  if (fetched > 0) text += "\nUPO zapisano w " + folder.string();
  if (!why.empty()) text += "\n" + why;
  Tell(text);
  return failed ? 1 : 0;
}

}  // namespace

int KsefExchange(int direction) {
  std::string why;
  const std::optional<Service> service = ServiceOfSettings(&why);
  if (!service) {
    Tell(why);
    return 1;
  }
  return direction == 0 ? SendInvoices(*service) : FetchAcknowledgements(*service);
}

}  // namespace lodrik

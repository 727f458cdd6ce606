// The kiosk's order e-mail: export file, template fields and sending.
#include "module/kiosk/order_mail.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/orders/rachunki.h"
#include "module/core/settings_store.h"
#include "module/inc/trace.h"
#include "module/orders/zamowienie.h"

namespace mesora {
namespace {

// In bytes. A template of exactly this size is still used; one byte more brings the built-in text.
constexpr size_t kTemplateLimit = 102400;

// The body whenever the template cannot be opened, is too long or does not convert. It is sent as
// it stands, without field expansion.
constexpr const char* kBuiltInBody =
    "Niniejsza wiadomość może zawierać informacje prawnie chronione. Wiadomość skierowana jest wyłącznie do "
    "adresata/adresatów określonych wyżej i stanowi własność nadawcy. Rozpowszechnianie, kopiowanie, ujawnianie "
    "lub przekazywanie osobom trzecim w jakiejkolwiek formie informacji zawartych w niniejszej wiadomości w "
    "całości lub części jest zakazane. Odbiorca, który otrzymał tę wiadomość przypadkowo, proszony jest o jej "
    "nierozpowszechnianie, a następnie poinformowanie nadawcy i jej usunięcie.";

// Keeps the characters of a query value that need no encoding; the others
// become "%XX".
std::string UrlEncoded(const std::string& text) {
  std::string out;
  // The bytes are taken unsigned because isalnum is undefined for negative values, and a negative
  // one would print as more than two hex digits. "A&B" becomes "A%26B".
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

// One of the three is enough, so a line with only a name or only a quantity is exported too.
bool HasData(const OrderItemRecord& l) { return l.Nazwa[0] != 0 || l.Identyfikator != 0 || l.Ilosc != 0; }

// Declared ahead because ExpandKioskTemplateFields calls it before its definition further down.
std::string FieldValue(const KioskMailOrder& order, const KioskMailSettings& s, const std::string& name);

}  // namespace

int LoadKioskMailSettings(const char* iniFile, KioskMailSettings* s) {
  MESORA_TRACE(-279101);
  std::error_code ec;
  if (!iniFile || !std::filesystem::is_regular_file(iniFile, ec)) return -2;
  // Being a regular file does not mean it can be opened, so a trial opening decides before a
  // setting is touched.
  std::ifstream probe(iniFile);
  if (!probe) return -2;
  // The "%*s" takes the field's size ahead of the field itself, so each call passes the sizeof of
  // its own array.
  auto text = [&](const char* key, char* field, int size) {
    IniFileValueF(iniFile, 1, "Poczta", key, "%*s", size, field);
  };
  text("Serwer", s->server, sizeof s->server);
  text("Nadawca", s->sender, sizeof s->sender);
  text("Odbiorca", s->recipient, sizeof s->recipient);
  text("Haslo", s->password, sizeof s->password);
  text("Temat", s->subject, sizeof s->subject);
  text("Folder", s->exportFolder, sizeof s->exportFolder);
  text("Nazwa", s->fileName, sizeof s->fileName);
  text("HasloArchiwum", s->archivePassword, sizeof s->archivePassword);
  text("KodowanieSzablonu", s->templateCharset, sizeof s->templateCharset);
  // The export's field configuration is looked up in this same INI file, whatever the record held
  // before.
  std::snprintf(s->fieldConfig, sizeof s->fieldConfig, "%s", iniFile);
  // Read into copies that start from the present values, so a missing or out-of-range number
  // changes nothing: Port=70000 leaves 25. The upper bound on the kind also keeps the cast from
  // wrapping, since 65536 would turn into 0, which means no message.
  int port = s->port, kind = s->archiveKind;
  IniFileValueF(iniFile, 1, "Poczta", "Port", "%d", &port);
  IniFileValueF(iniFile, 1, "Poczta", "Archiwum", "%d", &kind);
  if (port > 0 && port <= 65535) s->port = port;
  if (kind >= 0 && kind <= 0xFFFF) s->archiveKind = static_cast<uint16_t>(kind);
  return 0;
}

std::string ExpandKioskTemplateFields(const KioskMailOrder& order, const KioskMailSettings& s,
                                      const std::string& name, int fromCodePage, int toCodePage) {
  MESORA_TRACE(-279102);
  const std::string value = FieldValue(order, s, name);
  if (value.empty() || fromCodePage == toCodePage) return value;
  // Four bytes for each source byte leave room for characters that grow in the target code page,
  // UTF-8 above all.
  std::string out(value.size() * 4 + 4, '\0');
  const int n = HostConvertCodePage(fromCodePage, toCodePage, value.data(), static_cast<int>(value.size()),
                                    out.data(), static_cast<int>(out.size()));
  // The buffer is cut to the converted length. A conversion that answers 0 or less gives an empty
  // value rather than a block of zero bytes.
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// With no character set given the text is converted from UTF-8 to UTF-8, which changes nothing but
// still refuses malformed bytes. On failure *utf8 keeps its old content.
bool TextToUtf8(const std::string& text, const char* charset, std::string* utf8) {
  MESORA_TRACE(-279106);
  iconv_t cd = iconv_open("UTF-8", charset && *charset ? charset : "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* to = out.data();
  size_t outLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &to, &outLeft);
  // Closed before the result is judged, so the failing path releases the descriptor too.
  iconv_close(cd);
  // Input left over means the text ended inside a character or could not be read, and a
  // half-converted template must not be used.
  if (r == static_cast<size_t>(-1) || inLeft != 0) return false;
  out.resize(out.size() - outLeft);
  *utf8 = std::move(out);
  return true;
}

namespace {

// The result depends on the field: NrZam carries its own name and separator, "NrZam=17; " for
// order 17, while Stolik is the bare number. An unknown name leaves the buffer empty, and so does
// an order number of 0 for NrZam.
std::string FieldValue(const KioskMailOrder& order, const KioskMailSettings& s, const std::string& name) {
  char buffer[600] = {};
  if (name == "NrZam") {
    if (order.orderNumber != 0) std::snprintf(buffer, sizeof buffer, "%s=%d; ", name.c_str(), order.orderNumber);
  } else if (name == "DataZam") {
    char date[16] = {}, time[16] = {};
    HostTodayDate(date);
    HostCurrentTime(time);
    // A blank in the first place of the time becomes 0, so the value has no gap after the
    // underscore.
    if (time[0] == ' ') time[0] = '0';
    std::snprintf(buffer, sizeof buffer, "%s=%s_%s; ", name.c_str(), date, time);
  } else if (name == "IdZam") {
    if (order.identDok != 0) std::snprintf(buffer, sizeof buffer, "%s=%04d; ", name.c_str(), order.orderNumber);
  } else if (name == "Stolik") {
    std::snprintf(buffer, sizeof buffer, "%d", order.table);
  } else if (name == "LinkUrl" || name == "Link") {
    // Symbol and tax number are encoded so that an "&" or "=" within them does not break the
    // query; the host name goes in unchanged.
    const std::string url = "https://" + std::string(s.linkHost) + "/user/get_program.php?symboll=" +
                            UrlEncoded(s.companySymbol) + "&nipu=" + UrlEncoded(s.companyTaxId);
    return name == "Link" ? "<a href=\"" + url + "\">" + url + "</a>" : url;
  }
  return buffer;
}

}  // namespace

// Only the field values are converted; the text around them is copied as it is and must already be
// in toCodePage. Inserted values are not searched for fields again. An unknown field vanishes,
// unlike in FillKioskTemplateFields, which leaves it standing.
std::string ExpandKioskTemplate(const KioskMailOrder& order, const KioskMailSettings& s, const std::string& text,
                                int fromCodePage, int toCodePage) {
  MESORA_TRACE(-279103);
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t open = text.find("$[", at);
    const size_t close = open == std::string::npos ? open : text.find("]$", open + 2);
    // Reached with no field left or with one that is never closed; in both cases the rest is
    // copied verbatim.
    if (close == std::string::npos) {
      out += text.substr(at);
      return out;
    }
    out += text.substr(at, open - at);
    out += ExpandKioskTemplateFields(order, s, text.substr(open + 2, close - open - 2), fromCodePage, toCodePage);
    at = close + 2;
  }
}

int ExportKioskOrderMail(const KioskMailOrder& order, const KioskMailSettings& s, const char* templateFile,
                         uint32_t* status) {
  MESORA_TRACE(-279104);
  // 1. The lines with data.
  std::vector<OrderItemRecord> lines;
  // Missing lists or counts end the loop at once and count as an order without lines.
  for (int list = 0; list < 4 && order.lists && order.counts; ++list)
    for (int i = 0; i < order.counts[list]; ++i)
      if (HasData(order.lists[list][i])) lines.push_back(order.lists[list][i]);
  // Nothing to send is a success, but the order is not marked.
  if (lines.empty()) return 0;
  // 2. The archive's path and its folder.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path folder = s.exportFolder[0] ? fs::path(s.exportFolder) : fs::path("eksport");
  fs::create_directories(folder, ec);
  // The folder itself is tested, not the answer of create_directories, which is also false when
  // the folder was already there.
  if (!fs::is_directory(folder, ec)) return kMailNoFolder;
  char name[128];
  // Order 17 with document 255 and the default name gives "nr0017_id000000FFkiosk".
  std::snprintf(name, sizeof name, "nr%04d_id%08X%s", order.orderNumber, static_cast<unsigned>(order.identDok),
                s.fileName);
  const fs::path file = folder / (std::string(name) + ".csv");
  const fs::path archive = folder / (std::string(name) + (s.archiveKind == 2 ? ".7z" : ".zip"));
  // 3. The export file through the host's field configuration, 128 lines a
  // call; the host writes it whole or not at all.
  int written = 0;
  // The last argument is 0 for the first block and 1 for the later ones. 300 lines go as 128, 128
  // and 44.
  for (size_t at = 0; at < lines.size(); at += 128) {
    const int n = static_cast<int>(std::min<size_t>(128, lines.size() - at));
    const int r = HostWriteLinesExport(s.fieldConfig, kMailExportRegister, file.c_str(), &lines[at], n, at ? 1 : 0);
    if (r < 0) {
      // Earlier blocks may already be in the file, so it is removed rather than left holding part
      // of the order.
      fs::remove(file, ec);
      return kMailExportFailed;
    }
    written += r;
  }
  if (written == 0) return 0;
  // With kind 0 the steps up to the sending are skipped and the order is marked for its export
  // file alone.
  if (s.archiveKind != 0) {
    // 4. The archive.
    if (HostPackArchive(archive.c_str(), file.c_str(), s.archiveKind == 2 ? 2 : 1, 9, s.archivePassword) != 0) {
      ModuleLogF("Samoobsluga: nie spakowano zamowienia #%04d do %.200s", order.orderNumber, archive.c_str());
      return kMailArchiveFailed;
    }
    // 5. Subject and body.
    const std::string subject = ExpandKioskTemplate(order, s, s.subject, 1, 1);
    std::string body = kBuiltInBody;
    std::ifstream in(templateFile ? templateFile : "", std::ios::binary);
    if (in) {
      // One byte more than the limit is asked for, so a template that is too long shows itself by
      // its size without being read whole.
      std::string text(kTemplateLimit + 1, '\0');
      in.read(text.data(), static_cast<std::streamsize>(text.size()));
      text.resize(static_cast<size_t>(in.gcount()));
      std::string utf8;
      if (text.size() > kTemplateLimit) {
        ModuleLogF("Samoobsluga: szablon wiadomosci ponad %zu bajtow - tekst wbudowany", kTemplateLimit);
      } else if (!TextToUtf8(text, s.templateCharset, &utf8)) {
        ModuleLogF("Samoobsluga: szablon wiadomosci nie jest tekstem %.31s - tekst wbudowany", s.templateCharset);
      } else {
        // The template is UTF-8 by now, so the field values go from Mazovia (1) to UTF-8 (6) to
        // match it.
        body = ExpandKioskTemplate(order, s, utf8, 1, 6);
      }
    }
    // 6. Sent; a refusal keeps the order unmarked for another try.
    const int sent = HostSendMail(s.server, s.port, s.sender, s.password, s.recipient, subject.c_str(), body.c_str(),
                                  archive.c_str());
    if (sent != 0) {
      ModuleLogF("Samoobsluga: nie wyslano zamowienia #%04d (%d, serwer %s:%d)", order.orderNumber, sent, s.server,
                 s.port);
      return kMailSendFailed;
    }
  }
  // The one place where the order is marked; each failure has returned before it. The other status
  // bits are kept.
  if (status) *status |= kOrderMailed;
  return 0;
}

int SendKioskOrderMail(CZamowienie& w) {
  MESORA_TRACE(-279105);
  // Without a host folder the path is empty and the file names below are relative to the working
  // directory.
  const std::filesystem::path folder = HostIniFolder() ? HostIniFolder() : "";
  KioskMailSettings settings;
  int answer = LoadKioskMailSettings((folder / "zk.ini").c_str(), &settings);
  if (answer == 0) {
    // Set here because ExportKioskOrderMail would otherwise use "eksport" under the working
    // directory, not beside the INI file.
    if (!settings.exportFolder[0]) PutText(settings.exportFolder, (folder / "eksport").c_str());
    KioskMailOrder order;
    // The lists and counts are borrowed from the order, not copied, so they must stay unchanged
    // until the export returns.
    order.lists = w.lists;
    order.counts = w.counts;
    order.orderNumber = w.orderNumber;
    order.identDok = w.Ident_dok;
    order.table = w.tableNumber;
    answer = ExportKioskOrderMail(order, settings, (folder / "SZABLON_KIOSK.eml").c_str(),
                                  &CRachunki::Current()->StatusZam);
  }
  if (answer != 0) ModuleLogF("Samoobsluga: zamowienie #%04d nie wyslane e-mailem (%d)", w.orderNumber, answer);
  return answer;
}

}  // namespace mesora

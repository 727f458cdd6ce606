// The kiosk's e-mail settings in a window: the export file's fields
// (columns, separator, heading line, code page; the field configuration of
// the order lines' register), the mail account (server, port, sender,
// recipient, the login password, the subject) and the attachment (folder,
// name, archive kind and password, the template's character set), kept in
// the kiosk's settings file where the kiosk's mail reads them. The
// passwords show dots; the file keeps them as the mail sender reads them,
// and is readable by its owner only.
#include "host/lodrik/kiosk/kiosk_mail_windows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/dialogs/dialogs_runtime.h"
#include "host/lodrik/documents/export_columns.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {
namespace {

// A whole number within low..high, or -1.
long Whole(const std::string& text, long low, long high) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  return text.empty() || *end || v < low || v > high ? -1 : v;
}

bool AnyText(const std::string&) { return true; }
bool Port(const std::string& t) { return Whole(t, 1, 65535) >= 0; }
bool ArchiveKind(const std::string& t) { return Whole(t, 0, 2) >= 0; }
bool Columns(const std::string& t) { return ExportColumnsKnown(t); }
bool Separator(const std::string& t) { return t.size() == 1 || t == "\\t"; }
bool YesNo(const std::string& t) { return t == "0" || t == "1"; }
bool CodePage(const std::string& t) { return t == "1" || t == "3" || t == "6"; }

struct MailKey {
  const char* key;
  const char* label;  // UTF-8
  int length;
  bool secret;
  bool (*valid)(const std::string&);  // an empty field is always taken: the default holds
};

constexpr MailKey kFields[] = {{"Pola", "Kolumny:", 255, false, Columns},
                               {"Separator", "Separator (\\t tabulator):", 2, false, Separator},
                               {"Naglowek", "Nagłówek (0 nie, 1 tak):", 1, false, YesNo},
                               {"StronaKodowa", "Strona kodowa (1, 3, 6):", 1, false, CodePage}};
constexpr MailKey kAccount[] = {{"Serwer", "Serwer SMTP:", 127, false, AnyText},
                                {"Port", "Port:", 5, false, Port},
                                {"Nadawca", "Nadawca:", 127, false, AnyText},
                                {"Odbiorca", "Odbiorca:", 127, false, AnyText},
                                {"Haslo", "Hasło:", 64, true, AnyText},
                                {"Temat", "Temat:", 511, false, AnyText}};
constexpr MailKey kAttachment[] = {{"Folder", "Folder eksportu:", 259, false, AnyText},
                                   {"Nazwa", "Nazwa pliku:", 63, false, AnyText},
                                   {"Archiwum", "Archiwum (0 brak, 1 zip, 2 7z):", 1, false, ArchiveKind},
                                   {"HasloArchiwum", "Hasło archiwum:", 32, true, AnyText},
                                   {"KodowanieSzablonu", "Kodowanie szablonu:", 31, false, AnyText}};

struct MailForm {
  const char* title;    // UTF-8
  const char* section;  // of the settings file
  const MailKey* keys;
  std::size_t count;
  bool secrets;
};

const MailForm kForms[] = {{"Pola pliku eksportu", "Eksport1859", kFields, std::size(kFields), false},
                           {"Konto pocztowe", "Poczta", kAccount, std::size(kAccount), true},
                           {"Załącznik zamówienia", "Poczta", kAttachment, std::size(kAttachment), true}};

int Ini(const char* file, int operation, const char* section, const char* key, const char* format, ...) {
  va_list values;
  va_start(values, format);
  const int r = HostIniFileCall(file, operation, section, key, format, values);
  va_end(values);
  return r;
}

// The settings file made its owner's only before a secret goes into it
// (a new file is made so); false when it cannot be.
bool OwnersOnly(const char* file) {
  const std::optional<std::string> path = ResolveIniPath(file);
  if (!path) return false;
  const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace

int EditKioskMailInWindow(int kind, const char* file) {
  if (!file || kind < 0 || kind >= static_cast<int>(std::size(kForms))) return 0;
  const MailForm& f = kForms[kind];
  DialogTemplate t;
  t.id = kEntryTemplate;
  t.title = ConvertText(trubek::kUtf8, trubek::kMazovia, f.title);
  t.width = 66;
  std::vector<std::size_t> at;
  std::size_t size = 0;
  for (std::size_t i = 0; i < f.count; ++i) {
    const int y = 1 + static_cast<int>(i);
    t.controls.push_back(HostLabel(0x4680 + 2 * static_cast<int>(i), 2, y, 32, f.keys[i].label));
    TemplateControl field = HostTextField(0x4681 + 2 * static_cast<int>(i), 34, y, 30, f.keys[i].length);
    if (f.keys[i].secret) field.format->flags = templates::kMaskedFieldFlag;
    t.controls.push_back(field);
    at.push_back(size);
    size += static_cast<std::size_t>(f.keys[i].length) + 1;
  }
  const int buttons = 2 + static_cast<int>(f.count);
  t.controls.push_back(HostButton(dialogs::kOk, 2, buttons, 12, 1, "OK", 0x0D));
  t.controls.push_back(HostButton(dialogs::kCancel, 16, buttons, 12, 1, "Anuluj", 0x1B));
  t.height = static_cast<uint16_t>(buttons + 2);

  std::vector<char> form(size, 0);
  for (std::size_t i = 0; i < f.count; ++i)
    Ini(file, 1, f.section, f.keys[i].key, "%*s", f.keys[i].length + 1, form.data() + at[i]);
  for (;;) {
    if (RunDialogTemplate(t, form.data(), nullptr) != dialogs::kOk) return 0;
    std::vector<std::string> typed;
    for (std::size_t i = 0; i < f.count; ++i)
      typed.emplace_back(form.data() + at[i], strnlen(form.data() + at[i], static_cast<std::size_t>(f.keys[i].length)));
    std::string wrong;
    for (std::size_t i = 0; i < f.count && wrong.empty(); ++i)
      if (!typed[i].empty() && !f.keys[i].valid(typed[i])) wrong = f.keys[i].label;
    if (!wrong.empty()) {
      ShowBox("Uwaga", ConvertText(trubek::kUtf8, trubek::kMazovia, "Nieprawidłowa wartość: " + wrong), 0x3C008, 0);
      continue;
    }
    if (f.secrets && !OwnersOnly(file)) return -1;
    // All keys in one write: an empty field leaves the key out, so the
    // kiosk's default holds.
    if ((Ini(file, 0x1005, f.section, "", "") & 0xFFFF) != 0) return -1;
    bool written = true;
    for (std::size_t i = 0; i < f.count; ++i) {
      const int r = typed[i].empty() ? Ini(file, 4, f.section, f.keys[i].key, "")
                                     : Ini(file, 9, f.section, f.keys[i].key, "%s", typed[i].c_str());
      if ((r & 0xFFFF) != 0 && !typed[i].empty()) written = false;
    }
    const bool closed = (Ini(file, 6, f.section, "", "") & 0xFFFF) == 0;
    return written && closed ? 1 : -1;
  }
}

}  // namespace lodrik

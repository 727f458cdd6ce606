// The host's general settings record (table 64) and its look
// configuration: font texts and their records kept in the INI store.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/options_store_faults.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/look_font.h"

namespace lodrik {

namespace {

namespace fs = std::filesystem;

// Passed to HostGetRegisterDescriptor; the descriptor it returns also gives the record size used
// when loading and saving.
constexpr int kSettingsTable = 64;

std::mutex g_mutex;

// The record's file in the data folder's CONFIG folder; only a write makes
// the folder (a read of a record never written finds zeros).
std::string SettingsRecordPath(bool forWrite) {
  fs::path p = fs::path(Settings().dataFolder) / "CONFIG";
  if (forWrite) {
    std::error_code ec;
    // The error code overload keeps a folder that can't be made from throwing here.
    fs::create_directories(p, ec);
  }
  return (p / "HOST0064.CFG").string();
}

// Packs the variable arguments into a va_list, the form HostIniStoreCall takes.
int IniCall(int mode, const char* section, const char* key, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int r = HostIniStoreCall(mode, section, key, format, ap);
  va_end(ap);
  return r;
}

}  // namespace

// Direction -1 loads the record and 1 saves it; another value touches neither record nor file and
// gives -1.
int HostSyncSettingsRecord(int direction) {
  RegisterDescriptor* d = HostGetRegisterDescriptor(kSettingsTable);
  void* record = d ? HostInitRegisterBuffer(d, 255) : nullptr;
  if (!record) return -1;
  std::lock_guard lock(g_mutex);
  const std::string path = SettingsRecordPath(direction == 1);
  if (direction == -1) {
    bool missing = false;
    auto stored = ReadWholeFile(path, &missing);
    // Cleared before the read result is looked at, so a missing file leaves zeros and counts as
    // success, while a failed read leaves zeros and gives -1.
    std::memset(record, 0, d->recordSize);
    if (!stored) return missing ? 0 : -1;
    // A shorter file leaves the record's tail zero, and a longer one is cut at recordSize.
    std::memcpy(record, stored->data(), std::min<size_t>(stored->size(), d->recordSize));
    return 0;
  }
  // Asked before ReplaceFile, so a failure reported here leaves the stored file as it was.
  if (direction == 1 && TakeOptionsStoreFailure(kStoreGeneralSettings)) return -1;
  if (direction == 1)
    return ReplaceFile(path, std::string(static_cast<const char*>(record), d->recordSize)) ? 0 : -1;
  return -1;
}

// Writes face, size with style letter, scale and colour, as in "Arial,10b,100%,#FF8000". A null
// record gives ",0n,0%,#000000".
char* HostFormatFontText(char* text, int size, const void* fontRecord) {
  if (!text || size <= 0) return text;
  LookFontRecord f{};
  if (fontRecord) std::memcpy(&f, fontRecord, sizeof f);
  f.face[sizeof f.face - 1] = 0;
  char style = static_cast<char>(f.style);
  if (style != 'b' && style != 'i' && style != 'x') style = 'n';
  // The record holds red in the low byte and the text puts it first, so the outer bytes change
  // places: 0x123456 is written as #563412.
  const unsigned rgb = ((f.colour & 0xFF) << 16) | (f.colour & 0xFF00) | ((f.colour >> 16) & 0xFF);
  std::snprintf(text, static_cast<size_t>(size), "%s,%d%c,%d%%,#%06X", f.face, f.size, style, f.scale, rgb);
  return text;
}

// Fills a local record and copies it out only after the last check, so a refused text leaves the
// caller's record unchanged.
int HostParseFontText(void* fontRecord, const char* text) {
  if (!fontRecord || !text) return -1;
  const char* c1 = std::strchr(text, ',');
  // The face must be shorter than its field, so that the zero after it survives.
  if (!c1 || static_cast<size_t>(c1 - text) >= sizeof(LookFontRecord::face)) return -1;
  LookFontRecord f{};
  std::memcpy(f.face, text, static_cast<size_t>(c1 - text));
  int size = 0, scale = 0, n = 0;
  char style = 0;
  unsigned rgb = 0;
  // %n isn't counted in the result, hence 4; the character it points at must end the text.
  if (std::sscanf(c1 + 1, "%d%c,%d%%,#%6x%n", &size, &style, &scale, &rgb, &n) != 4 || c1[1 + n] != 0) return -1;
  if (style != 'n' && style != 'b' && style != 'i' && style != 'x') return -1;
  // %6x also takes fewer digits, so exactly six hex digits are demanded here.
  const char* hash = std::strrchr(text, '#');
  if (!hash || std::strlen(hash + 1) != 6) return -1;
  for (const char* p = hash + 1; *p; ++p)
    if (!std::isxdigit(static_cast<unsigned char>(*p))) return -1;
  f.size = size;
  f.style = style;
  f.scale = scale;
  f.colour = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
  std::memcpy(fontRecord, &f, sizeof f);
  return 0;
}

int HostLookConfigRead(const char* section, const char* key, const char* defaultText, void* fontRecord) {
  if (!fontRecord) return -1;
  // The value is read whole: a font text holds commas.
  std::optional<std::string> value;
  if (auto path = ResolveIniPath(nullptr); path && section && key) {
    if (auto text = ReadWholeFile(*path)) {
      IniDocument doc;
      doc.Parse(*text);
      value = doc.Get(section, key);
    }
  }
  // A missing or malformed value falls back to the default text; if that fails to parse too, the
  // result is -1.
  if (!value || HostParseFontText(fontRecord, value->c_str()) != 0)
    return HostParseFontText(fontRecord, defaultText ? defaultText : "");
  return 0;
}

int HostLookConfigStore(const char* section, const char* key, const void* fontRecord) {
  if (TakeOptionsStoreFailure(kStoreLook)) return -1;
  char text[128];
  HostFormatFontText(text, sizeof text, fontRecord);
  // The text goes in as a value for "%s", because its own percent sign would be read as a format.
  return IniCall(2, section, key, "%s", text) & 0xFFFF;
}

}  // namespace lodrik

// The hotel program's configuration in section "Gastro".
//
// Values of "Hotel_Chart" and "Hotel_PMS_Previo" are four fields between
// commas. A field's bytes that the store or the reading would change (a
// comma ends a field, a quote opens a quoted one, blanks at the ends are
// trimmed, a line break ends the line, a NUL ends the text) are kept as
// "%XX"; other bytes are stored as they are, so a value without such bytes
// reads as before. Passwords are obscured (ScramblePassword's scrambler)
// before that, so an obscured byte that turns into one of those characters
// still comes back whole.
#include "module/hotels/hotel_config.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/texts/password_scramble.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {

constexpr const char* kSection = "Gastro";
constexpr size_t kFieldLength = 40;

bool Escaped(unsigned char c) { return c < 0x21 || c == ',' || c == '%' || c == '"' || c == 0x7F; }

std::string EncodeField(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (Escaped(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string DecodeField(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The password's bytes obscured or restored (the same operation): the
// scrambler of ScramblePassword over the whole text, a NUL it makes
// included.
std::string Scrambled(std::string bytes) {
  const uint8_t key = PasswordScrambleKey();
  for (char& c : bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
  return bytes;
}

// The whole value of a key, false when it cannot be read.
bool ReadValue(const char* key, std::string* value) {
  char text[1024] = {};
  if ((IniFileCall(1, kSection, key, "%*[^\n]", static_cast<int>(sizeof text), text) & 0xFFFF) != 0) return false;
  *value = text;
  return true;
}

std::vector<std::string> SplitFields(const std::string& value) {
  std::vector<std::string> fields(1);
  for (const char c : value) {
    if (c == ',')
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

// Four fields of 40 characters; field passwordAt (or none, -1) obscured.
struct FourFields {
  char* fields[4];
};

bool ReadFour(const char* key, FourFields to, int passwordAt) {
  std::string value;
  if (!ReadValue(key, &value)) return false;
  const std::vector<std::string> parts = SplitFields(value);
  for (size_t i = 0; i < 4; ++i) {
    std::string bytes = i < parts.size() ? DecodeField(parts[i]) : std::string();
    if (bytes.size() > kFieldLength) bytes.resize(kFieldLength);
    if (static_cast<int>(i) == passwordAt) bytes = Scrambled(bytes);
    // A NUL inside a restored text ends it as it ends a typed one.
    PutText(to.fields[i], kFieldLength + 1, bytes.c_str());
  }
  return true;
}

int WriteFour(const char* key, FourFields from, int passwordAt) {
  std::string value;
  for (size_t i = 0; i < 4; ++i) {
    std::string bytes(from.fields[i], strnlen(from.fields[i], kFieldLength));
    if (static_cast<int>(i) == passwordAt) bytes = Scrambled(bytes);
    if (i) value += ',';
    value += EncodeField(bytes);
  }
  return IniFileCall(2, kSection, key, "%s", value.c_str()) & 0xFFFF;
}

FourFields ChartFields(HotelChartSettings& c) { return {{c.server, c.database, c.user, c.password}}; }
FourFields PrevioFields(HotelPrevioSettings& p) { return {{p.url, p.user, p.password, p.hotel}}; }

// Defaults of four fields: a settings key may give the installation's own.
void FillDefaults(const char* key, FourFields to, int passwordAt, const char* const (&builtIn)[4]) {
  if (ReadFour(key, to, passwordAt)) return;
  for (size_t i = 0; i < 4; ++i) PutText(to.fields[i], kFieldLength + 1, builtIn[i]);
}

}  // namespace

void FillChartDefaults(HotelChartSettings& chart) {
  MESORA_TRACE(-292901);
  static const char* const kBuiltIn[4] = {"192.168.0.100\\SQLEXPRESS,1433", "Chart", "sa", "qz"};
  FillDefaults("HotelChartDomyslne", ChartFields(chart), 3, kBuiltIn);
}

void FillPrevioDemo(HotelPrevioSettings& previo) {
  MESORA_TRACE(-292902);
  static const char* const kBuiltIn[4] = {"https://demo-api.pms-previo.invalid/rest", "demo@pms-previo.invalid",
                                          "Hx4%uZ8@bVd", "318406"};
  FillDefaults("HotelPrevioDemo", PrevioFields(previo), 2, kBuiltIn);
}

void ReadHotelConfig(HotelConfig& config) {
  MESORA_TRACE(-292903);
  // "type,folder": the folder is the rest of the value, commas included.
  std::string value;
  if (ReadValue("Hotel", &value)) {
    int type = 0;
    if (std::sscanf(value.c_str(), "%d", &type) == 1) {
      config.type = static_cast<int16_t>(type);
      const size_t comma = value.find(',');
      PutText(config.folder, comma == std::string::npos ? "" : value.c_str() + comma + 1);
    }
  }
  // The Chart and PMS Previo settings are read whichever program is set:
  // a program chosen again on the configuration page comes with its own
  // settings, never with empty ones written over them.
  if (!ReadFour("Hotel_Chart", ChartFields(config.chart), 3)) {
    if (config.type == kHotelChart) FillChartDefaults(config.chart);
  }
  if (!ReadFour("Hotel_PMS_Previo", PrevioFields(config.previo), 2)) {
    if (config.type == kHotelPrevio) FillPrevioDemo(config.previo);
  }
}

int WriteHotelConfig(const HotelConfig& config) {
  MESORA_TRACE(-292904);
  HotelConfig c = config;
  int status = IniFileCall(2, kSection, "Hotel", "%d,%s", static_cast<int>(c.type), c.folder) & 0xFFFF;
  if (status == 0 && c.type == kHotelChart) status = WriteFour("Hotel_Chart", ChartFields(c.chart), 3);
  if (status == 0 && c.type == kHotelPrevio) status = WriteFour("Hotel_PMS_Previo", PrevioFields(c.previo), 2);
  return status;
}

std::string HotelFolderPath(const HotelConfig& config) {
  MESORA_TRACE(-292905);
  char local[1024];
  if (HostLocalPath(local, sizeof local, config.folder) < 0) return {};
  return local;
}

std::string ReadyHotelFolder(const HotelConfig& config, const char* routine) {
  MESORA_TRACE(-292906);
  const std::string folder = HotelFolderPath(config);
  if (folder.empty() || HostEnsureDirectory(config.folder) != 0) {
    ModuleLogStepF(routine, false, "katalog wymiany \"%s\" niedostępny"_mz, config.folder);
    return {};
  }
  return folder;
}

}  // namespace mesora

/*
 * Runs the curl program against the PMS Previo service and turns its JSON answers into rows for
 * two selection dialogs. SendBill, ChooseReservation and TestConnection first copy the settings
 * into the object, then fetch the current reservations through RunCurl, which leaves the answer in
 * a file of the working folder. The parsers read that file into reservations or guests, the dialog
 * callbacks serve those rows, and chosen_ carries the picked row back to the calling method.
 * SendBill goes on to write the bill's items as a JSON request and posts it for the chosen guest.
 * Both requests use the same answer file name, so an answer has to be parsed before the next
 * request starts.
 */
#include "module/hotels/hotel_previo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/hotels/hotel.h"
#include "module/hotels/hotel_previo_common.h"
#include "module/core/log.h"
#include "module/core/messages.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

using nlohmann::json;

namespace {

constexpr const char* kLog = "hotel_previo";
// Both paths are appended straight to the url setting, so they begin with a slash; they also name
// the request in the error messages.
constexpr const char* kReservationsPath = "/pos/reservations/current";
constexpr const char* kAccountItemsPath = "/pos/accounts/items";

// A file that cannot be opened and a text that is not JSON both come back as a discarded value,
// never as an exception, because parse is called with exceptions off. Callers test is_discarded or
// the expected type. A null path is treated as an empty file name.
json ReadJson(const char* path) {
  std::ifstream in(path ? path : "", std::ios::binary);
  if (!in) return json(json::value_t::discarded);
  return json::parse(in, nullptr, false);
}

// A whole number of the JSON that fits 32 bits.
bool Int32Of(const json& v, int32_t* out) {
  // A number written with a fraction, such as 5.0, is a float to the JSON library and is refused.
  if (v.is_number_integer() || v.is_number_unsigned()) {
    const long long n = v.get<long long>();
    // An unsigned value above the long long range would turn negative in n, so the unsigned form
    // is compared by itself before the signed range check.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(INT32_MAX)) return false;
    if (n < INT32_MIN || n > INT32_MAX) return false;
    *out = static_cast<int32_t>(n);
    return true;
  }
  return false;
}

// A UTF-8 text of the answer in the module's code page, at most `max` bytes.
std::string ModuleText(const json& v, size_t max) {
  if (!v.is_string()) return {};
  // The cut comes after the recoding, so max counts bytes of the module's code page and not of
  // UTF-8. A value that is not a string gives an empty text.
  std::string t = Recode(6, 1, v.get<std::string>());
  if (t.size() > max) t.resize(max);
  return t;
}

// The format attribute needs a declaration of its own, as GCC does not take it in this position on
// a definition.
void Warn(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Warn(const char* format, ...) {
  char text[512];
  va_list ap;
  va_start(ap, format);
  // Longer messages are cut to 511 bytes and stay terminated.
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  ShowMessageBox("Uwaga", text, 0x2001);
}

// The checks every element of the reservation array passes: its room
// object, a reservation id of 32 bits, a room number of 16 bits. 0 with a
// message, else 1 and the values.
int ReadElement(const json& e, int index, int32_t* reservation, int32_t* roomId, int32_t* room, bool* haveName) {
  // Both parsers go through these checks, so the list and the guest lookup accept and refuse the
  // same elements. The index in the messages counts from 0.
  if (!e.is_object() || !e.contains("room") || !e["room"].is_object()) {
    Warn("Brak obiektu 'room' na pozycji %d w tablicy rezerwacji"_mz, index);
    return 0;
  }
  const json& r = e["room"];
  *reservation = 0;
  *roomId = 0;
  // roomReservationId is required, while roomId may be absent and then stays 0. A roomId that is
  // present but not a 32-bit whole number refuses the element.
  if (!e.contains("roomReservationId") || !Int32Of(e["roomReservationId"], reservation) ||
      (r.contains("roomId") && !Int32Of(r["roomId"], roomId))) {
    Warn("Błędny identyfikator rezerwacji lub pokoju na pozycji %d w tablicy rezerwacji"_mz, index);
    return 0;
  }
  *haveName = r.contains("roomName") && r["roomName"].is_string();
  *room = 0;
  // Without a textual roomName the room stays 0 and haveName is false, which lets
  // ParseReservationGuests tell an unnamed room from one whose name holds no digits.
  if (*haveName) {
    const std::string name = r["roomName"].get<std::string>();
    *room = RoomNumberFromText(name.c_str());
    // ChooseReservation hands the room on as int16_t, so a larger number is stopped here instead
    // of being cut to a different room. 32767 still passes, 32768 does not.
    if (*room > INT16_MAX) {
      Warn("Numer pokoju %.63s poza zakresem na pozycji %d w tablicy rezerwacji"_mz, Recode(6, 1, name).c_str(), index);
      return 0;
    }
  }
  return 1;
}

// A file replaced whole: written aside (only its user may read it) and
// renamed. False when it could not be.
bool WriteWhole(const std::string& path, const std::string& bytes) {
  // The bytes go to a neighbouring name in the same folder, so the rename stays within one file
  // system and path shows either its former content or the complete new one.
  const std::string aside = path + ".tmp";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped; an error or
  // a zero result ends it and leaves done short.
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w <= 0) break;
    done += static_cast<size_t>(w);
  }
  const bool ok = done == bytes.size();
  // close is called first whatever ok says, so the descriptor is released on failure too, and the
  // rename happens only after a full write and a clean close.
  if (::close(fd) != 0 || !ok || ::rename(aside.c_str(), path.c_str()) != 0) {
    ::unlink(aside.c_str());
    return false;
  }
  return true;
}

// The pattern must hold exactly one %d, which receives the station number, so stations with
// different numbers do not overwrite each other's files in a common folder. The name itself is
// limited to 63 bytes.
std::string WorkingFile(const char* pattern) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, HostStationNumber());
  return std::string(HostWorkingFolder()) + "/" + name;
}

// A curl configuration file of its own (0600) while the object lives.
class CurlConfig {
 public:
  // An empty path() afterwards means the file could not be created or written whole; RunCurl
  // checks this before starting curl. A partly written file is removed at once, as curl would act
  // on an incomplete configuration.
  explicit CurlConfig(const std::string& text) {
    char pattern[] = "/tmp/mesora-curl-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) return;
    path_ = pattern;
    ::fchmod(fd, 0600);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
      if (w <= 0) break;
      done += static_cast<size_t>(w);
    }
    if (::close(fd) != 0 || done != text.size()) {
      ::unlink(path_.c_str());
      path_.clear();
    }
  }
  // The file vanishes with the object, so the object has to outlive the curl run that reads it.
  ~CurlConfig() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  // A copy would hold the same path, and the first of the two to be destroyed would delete the
  // file under the other.
  CurlConfig(const CurlConfig&) = delete;
  CurlConfig& operator=(const CurlConfig&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A header value without line breaks or other control characters.
std::string HeaderValue(const std::string& v) {
  std::string out;
  // A line break left in the value would end the header and start another one. The comparison is
  // made unsigned so that bytes from 0x80 up, which UTF-8 letters consist of, are kept.
  for (const char c : v)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

}  // namespace

HotelWebSettings ReadHotelWebSettings() {
  MESORA_TRACE(-652930);
  HotelWebSettings s;
  // The initial values of the struct are passed as the defaults; the time limit is also given the
  // bounds 1 and 600 seconds.
  s.caFile = HotelSettingText("HotelWWW", "PlikCA", s.caFile);
  s.seconds = HotelSettingNumber("HotelWWW", "LimitCzasu", s.seconds, 1, 600);
  s.roomadminAddress = HotelSettingText("HotelWWW", "RoomadminAdres", s.roomadminAddress);
  return s;
}

// "12A" gives 12 and "Pok. 7/2" gives 7, as reading stops at the first character after the digits.
// A minus sign is skipped like other text, so the result is never negative. Null, or a text
// without digits, gives 0, the same as a room named "0".
int RoomNumberFromText(const char* text) {
  if (!text) return 0;
  const size_t n = strnlen(text, 63);
  size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  while (i < n && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  long long v = 0;
  bool any = false;
  for (; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    any = true;
    // Digits are added only while v is below 1000000000, so v stays under ten billion and cannot
    // overflow; further digits are read but ignored. "9999999999" reaches 9999999999 and is
    // returned as INT_MAX, which ReadElement then refuses as out of range.
    if (v < 1000000000) v = v * 10 + (text[i] - '0');
  }
  if (!any) return 0;
  return static_cast<int>(std::min<long long>(v, INT_MAX));
}

int ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(const char* answerFile, std::vector<PrevioReservationRow>* rows) {
  MESORA_TRACE(-652931);
  rows->clear();
  const json root = ReadJson(answerFile);
  if (root.is_discarded()) {
    Warn("%s", "Brak głównego elementu - root (reservations/current lista rezerwacji)"_mz);
    return 0;
  }
  // Valid JSON of another kind, an error object for instance, counts as an empty list here;
  // FetchReservations has already looked for error answers.
  if (!root.is_array()) return 1;
  rows->reserve(root.size());
  int index = 0;
  for (const json& e : root) {
    PrevioReservationRow row{};
    bool haveName = false;
    int32_t id = 0, roomId = 0, room = 0;
    // One bad element discards the rows gathered so far, so the caller gets a complete list or
    // none.
    if (!ReadElement(e, index, &id, &roomId, &room, &haveName)) {
      rows->clear();
      return 0;
    }
    row.reservation = id;
    row.roomId = roomId;
    row.room = room;
    std::string joined;
    if (e.contains("guests") && e["guests"].is_array()) {
      int shown = 0;
      for (const json& g : e["guests"]) {
        // At most four names are joined. Guests without a name field are passed over and do not
        // count, but a name that is not a string takes a place as an empty text.
        if (shown == 4) break;
        if (!g.is_object() || !g.contains("name")) continue;
        // The old value of shown is tested, so the separator comes before the second and later
        // names only.
        if (shown++) joined += ", ";
        joined += ModuleText(g["name"], 256);
      }
    }
    PutText(row.guests, joined.c_str());
    rows->push_back(row);
    ++index;
  }
  return 1;
}

// The elements are searched in order and the first match ends the search, so later ones are not
// checked, while a bad element before the match fails the call. An empty guests array of the
// matching reservation still gives 1, with no rows.
int ParseReservationGuests(const char* answerFile, int room, int32_t reservation, std::vector<PrevioGuestRow>* rows) {
  MESORA_TRACE(-652932);
  rows->clear();
  const json root = ReadJson(answerFile);
  if (root.is_discarded()) {
    Warn("%s", "Brak głównego elementu - root (reservations/current lista gości)"_mz);
    return 0;
  }
  int index = 0;
  for (const json& e : root.is_array() ? root : json::array()) {
    int32_t id = 0, roomId = 0, number = 0;
    bool haveName = false;
    if (!ReadElement(e, index, &id, &roomId, &number, &haveName)) return 0;
    // The reservation id must match, and so must the room number when the service names the room.
    // For an unnamed room the id alone decides, since its number of 0 says nothing.
    if (id == reservation && (!haveName || number == room)) {
      if (!e.contains("guests") || !e["guests"].is_array()) {
        Warn("Brak tablicy 'guests' na pozycji %d w tablicy rezerwacji"_mz, index);
        return 0;
      }
      for (const json& g : e["guests"]) {
        PrevioGuestRow row{};
        int32_t guest = 0;
        if (!g.is_object() || !g.contains("id") || !Int32Of(g["id"], &guest)) {
          Warn("Błędny identyfikator gościa na pozycji %d w tablicy rezerwacji"_mz, index);
          rows->clear();
          return 0;
        }
        row.guest = guest;
        // The caller's room is stored rather than the parsed number, which is 0 when the room has
        // no name.
        row.room = room;
        PutText(row.name, g.contains("name") ? ModuleText(g["name"], 64).c_str() : "");
        rows->push_back(row);
      }
      return 1;
    }
    ++index;
  }
  Warn("Nie odnaleziono rezerwacji nr %ld"_mz, static_cast<long>(reservation));
  return 0;
}

// These are the escapes curl decodes inside double quotes in a configuration file. A password
// a"b\c is written as "a\"b\\c", and a line break becomes \n, so a value cannot end its own line
// and begin another option.
std::string CurlConfigQuoted(const std::string& value) {
  std::string out = "\"";
  for (const char c : value) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

Mesora2PMSPrevio::Mesora2PMSPrevio() = default;
Mesora2PMSPrevio::~Mesora2PMSPrevio() = default;

// Has to run before RunCurl, which reads these members. Each copy takes the full 41 bytes, and the
// last byte is then set to 0 so that a field filled to the end is still a terminated text.
void Mesora2PMSPrevio::TakeSettings(const HotelConfig& settings) {
  std::memcpy(url, settings.previo.url, sizeof url);
  std::memcpy(user, settings.previo.user, sizeof user);
  std::memcpy(password, settings.previo.password, sizeof password);
  std::memcpy(hotel, settings.previo.hotel, sizeof hotel);
  url[40] = user[40] = password[40] = hotel[40] = 0;
}

int Mesora2PMSPrevio::RunCurl(const char* apiPath, const char* method, const char* requestFile,
                              std::string* answerPath) {
  MESORA_TRACE(-652933);
  const char* curl = HostCurlProgramPath();
  if (!curl) {
    ModuleLogStepF(kLog, false, "brak programu curl");
    return 0;
  }
  const HotelWebSettings web = ReadHotelWebSettings();
  *answerPath = WorkingFile("previo_odp%d.json");
  ::unlink(answerPath->c_str());  // no answer of an earlier call is read as this one's
  // Texts of the settings are in the module's code page; curl gets UTF-8.
  const auto u8 = [](const char* t) { return Recode(1, 6, t ? t : ""); };
  std::string config;
  config += "url = " + CurlConfigQuoted(u8(url) + (apiPath ? apiPath : "")) + "\n";
  config += "request = " + CurlConfigQuoted(method ? method : "GET") + "\n";
  config += "user = " + CurlConfigQuoted(u8(user) + ":" + u8(password)) + "\n";
  config += "output = " + CurlConfigQuoted(*answerPath) + "\n";
  config += "header = " + CurlConfigQuoted("Content-Type: application/json;charset=UTF-8") + "\n";
  // The hotel setting is stripped of control characters first, because curl would decode an
  // escaped line break back into a real one inside the header.
  config += "header = " + CurlConfigQuoted("X-Previo-Hotel-Id: " + HeaderValue(u8(hotel))) + "\n";
  config += "header = " + CurlConfigQuoted("X-Previo-App-ID: 7") + "\n";
  // The @ makes curl read the body from the file, and data-binary sends it unchanged, line breaks
  // included. A GET passes no file and gets no such line.
  if (requestFile) config += "data-binary = " + CurlConfigQuoted(std::string("@") + requestFile) + "\n";
  if (!web.caFile.empty()) config += "cacert = " + CurlConfigQuoted(web.caFile) + "\n";
  // The = sign restricts curl to exactly these protocols, so an address with another scheme, such
  // as file, ends in a curl error.
  config += "proto = \"=https,http\"\n";
  config += "max-time = " + std::to_string(web.seconds) + "\n";
  config += "connect-timeout = " + std::to_string(web.seconds) + "\n";
  // With fail-with-body, curl exits with 22 on an HTTP status of 400 or more but still saves the
  // answer, which the handling of rc 22 below relies on.
  config += "fail-with-body\nsilent\nshow-error\n";
  // Stays -1 when the configuration file could not be made, so that case is reported through the
  // same path as a failed run.
  int rc = -1;
  {
    // The inner block ends the waiting notice and deletes the credentials file before a message
    // box can open.
    HotelWaitNotice notice("Łączenie z serwerem PMS Previo..."_mz);
    CurlConfig file(config);
    if (!file.path().empty()) {
      // -q must be the first option: only there does it keep curl from reading the user's default
      // configuration file.
      const char* args[] = {"curl", "-q", "--config", file.path().c_str(), nullptr};
      rc = HostRunProgram(curl, args);
    }
  }
  if (rc != 0) {
    ModuleLogStepF(kLog, false, "curl %s: %d", apiPath ? apiPath : "", rc);
    // A refusal with an error answer is told by the answer.
    if (rc == 22 && CheckErrorAnswer(apiPath, answerPath->c_str())) return 0;
    ShowMessageBoxF("Uwaga", "Błąd CURL (%d)\n\nPodczas uruchamiania %s"_mz, 0x2001, rc, apiPath ? apiPath : "");
    return 0;
  }
  return 1;
}

// RunCurl calls this after a refused request, and the callers call it again after a successful
// one, which catches an error object sent with a success status. Only an object with a non-empty
// text in error counts; a list, a missing file or broken JSON gives 0.
int Mesora2PMSPrevio::CheckErrorAnswer(const char* apiPath, const char* answerFile) {
  MESORA_TRACE(-652934);
  const json root = ReadJson(answerFile);
  if (!root.is_object() || !root.contains("error") || !root["error"].is_string() ||
      root["error"].get<std::string>().empty())
    return 0;
  int code = 0;
  if (root.contains("code") && root["code"].is_number()) {
    const double c = root["code"].get<double>();
    // Converting a double outside the int range is undefined in C++, so such a code is shown as 0.
    code = c > INT_MAX || c < INT_MIN ? 0 : static_cast<int>(c);
  }
  const std::string error = ModuleText(root["error"], 127);
  const std::string message = root.contains("message") ? ModuleText(root["message"], 127) : std::string();
  char text[600];
  std::snprintf(text, sizeof text, "Błąd połączenia z PMS Previo\n%s:\n\ncode: %d\n%s\n%s"_mz, apiPath ? apiPath : "",
                code, error.c_str(), message.c_str());
  // The host answers a box's first own button ("Więcej") with 0x5009.
  if (ShowButtonsMessage("Uwaga", text, 0x2001, "Więcej"_mz, "~Z~amknij", nullptr) == 0x5009)
    HostShowTextFile(answerFile, "l-1Tekst", "Odpowiedź"_mz, 6);
  return 1;
}

// The body is put together in the module's code page and the finished file is then recoded to
// UTF-8 in place, so the texts written here must not be UTF-8 already.
int Mesora2PMSPrevio::WriteAccountItemsRequest(const char* file, const OrderHeaderRecord* bill,
                                               OrderItemRecord* const* lists, const int* counts, int32_t guest) {
  MESORA_TRACE(-652935);
  std::string body;
  char part[1024];
  std::snprintf(part, sizeof part,
                "{\n    \"roomReservationId\": %ld,\n    \"currencyId\": 6,\n    \"isGroupedByVat\": false,\n    "
                "\"items\": [\n",
                static_cast<long>(bill ? bill->IdRezerwacjiHotel : 0));
  body += part;
  // Kept across the three lists, so a comma also separates the last item of one list from the
  // first of the next, and empty lists leave no stray comma.
  bool first = true;
  for (int list = 0; list < 3; ++list) {
    for (int i = 0; lists && counts && lists[list] && i < counts[list]; ++i) {
      const OrderItemRecord& item = lists[list][i];
      // The extra zero byte terminates a name that fills the whole field.
      char name[sizeof item.Nazwa + 1] = {};
      std::memcpy(name, item.Nazwa, sizeof item.Nazwa);
      for (char& c : name)
        if (c == '"') c = ' ';
      HostCleanText(name);
      const int32_t quantity = item.Ilosc;
      const double price = item.CenaBrutto;
      if (!first) body += ",\n";
      first = false;
      // Quantities are held in thousandths and prices in ten-thousandths: 1500 is written as 1.500
      // and 123400 as 12.34.
      std::snprintf(part, sizeof part,
                    "{\n            \"name\": \"%s\",\n            \"segmentId\": 1,\n            \"count\": %.3f,\n  "
                    "          \"price\": %.2f,\n            \"vatRate\": %.0f,\n            \"owner\":\n             "
                    "{\n                \"id\": %d,\n                \"type\": \"Guest\"\n             }\n          "
                    "  }\n",
                    JsonEscaped(name).c_str(), quantity / 1000.0, price / 10000.0, HostVatRate(item.Vat),
                    static_cast<int>(guest));
      body += part;
    }
  }
  body += "]\n }\n";
  if (!WriteWhole(file, body)) return 0;
  // The conversion reports success as 0, the reverse of this method's own result.
  return HostConvertFileCodePage(file, 1, 6) == 0 ? 1 : 0;
}

// An empty result stands for every failure, so callers need only test empty().
std::string Mesora2PMSPrevio::FetchReservations() {
  MESORA_TRACE(-652936);
  std::string answer;
  if (!RunCurl(kReservationsPath, "GET", nullptr, &answer)) return {};
  if (CheckErrorAnswer(kReservationsPath, answer.c_str())) return {};
  return answer;
}

int Mesora2PMSPrevio::SendBill(OrderHeaderRecord* bill, OrderItemRecord* const* lists, const int* counts,
                               const HotelConfig& settings) {
  MESORA_TRACE(-652937);
  TakeSettings(settings);
  // The guest rows are needed only during this call, and the destructor clears them on each way
  // out, early returns included.
  struct Free {
    Mesora2PMSPrevio* p;
    ~Free() { p->guests.clear(); }
  } freeRows{this};
  if (!bill) return 1;
  const std::string list = FetchReservations();
  if (list.empty()) return 1;
  if (!ParseReservationGuests(list.c_str(), bill->NrPokoju, bill->IdRezerwacjiHotel, &guests)) return 1;
  activeTemplate_ = kPrevioGuestsTemplate;
  // Reset before the dialog, so closing it without OK cannot reuse the row of an earlier call. The
  // index is checked against the row count afterwards, because an empty list or no selection
  // leaves no usable row.
  chosen_ = -1;
  const int end = RunDialogWithSlots(this, kPrevioGuestsTemplate, nullptr, 2);
  activeTemplate_ = 0;
  if (end != dialogs::kOk || chosen_ < 0 || chosen_ >= static_cast<int>(guests.size())) return 2;
  const std::string request = WorkingFile("previo_kont%d.json");
  if (!WriteAccountItemsRequest(request.c_str(), bill, lists, counts, guests[static_cast<size_t>(chosen_)].guest)) {
    ShowMessageBoxF("Uwaga", "Nie mogę otworzyć pliku do zapisu.\n%s"_mz, 0x2001, request.c_str());
    return 1;
  }
  std::string answer;
  if (!RunCurl(kAccountItemsPath, "POST", request.c_str(), &answer)) return 1;
  if (CheckErrorAnswer(kAccountItemsPath, answer.c_str())) return 1;
  // Only an answer in JSON tells that the service took the items: an empty
  // or HTML answer is no charge.
  if (ReadJson(answer.c_str()).is_discarded()) {
    ShowMessageBoxF("Uwaga", "Błąd połączenia z PMS Previo\n%s:\n\nodpowiedź nie jest w formacie JSON"_mz, 0x2001,
                    kAccountItemsPath);
    return 1;
  }
  return 0;
}

int Mesora2PMSPrevio::ChooseReservation(int16_t* room, int32_t* reservation, const HotelConfig& settings) {
  MESORA_TRACE(-652938);
  TakeSettings(settings);
  struct Free {
    Mesora2PMSPrevio* p;
    ~Free() { p->reservations.clear(); }
  } freeRows{this};
  const std::string list = FetchReservations();
  if (list.empty()) return 1;
  if (!ParsujOdpowiedz_ReservationsCurrentListaRezerwacji(list.c_str(), &reservations)) return 1;
  // Sorting has to come before the dialog, because chosen_ is an index into the sorted rows. Being
  // stable, it keeps the service's order for reservations with the same room.
  std::stable_sort(reservations.begin(), reservations.end(),
                   [](const PrevioReservationRow& a, const PrevioReservationRow& b) { return CompareSort(a, b) < 0; });
  activeTemplate_ = kPrevioRoomsTemplate;
  chosen_ = -1;
  const int end = RunDialogWithSlots(this, kPrevioRoomsTemplate, nullptr, 2);
  activeTemplate_ = 0;
  if (end != dialogs::kOk || chosen_ < 0 || chosen_ >= static_cast<int>(reservations.size())) return 2;
  const PrevioReservationRow& r = reservations[static_cast<size_t>(chosen_)];
  // The cast loses nothing, as ReadElement admits only rooms from 0 to 32767. Both outputs are
  // optional and stay untouched unless a row was chosen.
  if (room) *room = static_cast<int16_t>(r.room);
  if (reservation) *reservation = r.reservation;
  return 0;
}

// Goes through the same fetch as the real calls, so the address, the credentials and the hotel
// identifier are tried together, without posting anything.
int Mesora2PMSPrevio::TestConnection(const HotelConfig& settings) {
  MESORA_TRACE(-652939);
  TakeSettings(settings);
  const std::string list = FetchReservations();
  if (list.empty()) return 1;
  // A list the service gave is JSON; anything else is no connection.
  return ReadJson(list.c_str()).is_discarded() ? 1 : 0;
}

int Mesora2PMSPrevio::CompareSort(const PrevioReservationRow& a, const PrevioReservationRow& b) {
  return a.room < b.room ? -1 : a.room > b.room ? 1 : 0;
}

int Mesora2PMSPrevio::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-652940);
  // The selection is read during the closing event, while the list control still exists; after
  // another way of closing, chosen_ keeps its -1 and the caller reports a cancellation.
  if (eventCode == dialogs::kClosing && controlId == dialogs::kOk) chosen_ = HostGetControlSelection(kPrevioList);
  return dialogs::kDefault;
}

// Gives one row of the reservation list as room and guests parted by \r, for example "12\rAnna,
// Jan". The pointer refers to rowText_, which HandleEvent13 also uses, so it holds only until the
// next row is asked for.
const char* Mesora2PMSPrevio::HandleEvent12(int row) {
  MESORA_TRACE(-652941);
  if (row < 0 || row >= static_cast<int>(reservations.size())) return nullptr;
  const PrevioReservationRow& r = reservations[static_cast<size_t>(row)];
  rowText_ = std::to_string(r.room) + "\r" + FieldText(r.guests);
  return rowText_.c_str();
}

const char* Mesora2PMSPrevio::HandleEvent13(int row) {
  MESORA_TRACE(-652942);
  if (row < 0 || row >= static_cast<int>(guests.size())) return nullptr;
  const PrevioGuestRow& g = guests[static_cast<size_t>(row)];
  rowText_ = std::to_string(g.room) + "\r" + FieldText(g.name);
  return rowText_.c_str();
}

// Answers the list's requests for data: a of -1 asks for the number of rows, another value for the
// text of that row, returned as a pointer in the integer. activeTemplate_ decides between
// reservations and guests, so it must be set before the dialog runs. Other slots go to the base
// class.
intptr_t Mesora2PMSPrevio::HandleSlot(int slot, short a, short b) {
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    const bool rooms = activeTemplate_ == kPrevioRoomsTemplate;
    if (a == -1) return static_cast<intptr_t>(rooms ? reservations.size() : guests.size());
    return reinterpret_cast<intptr_t>(rooms ? HandleEvent12(a) : HandleEvent13(a));
  });
}

}  // namespace mesora

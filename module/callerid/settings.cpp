/*
 * Moves the caller-identification settings between memory and the "CallerID" section of the
 * settings store, and holds the module's one shared state record. IniFileCall does both
 * directions, with 8 to read and 9 to write, and one key carries several comma-separated values,
 * so the loader and the saver must agree on their order. Values are checked as they are read, and
 * one that fails its range check gives way to a zero or a default. The extra options are only read
 * here.
 */
#include "module/callerid/settings.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "hostapi/mazovia.h"
#include "module/core/log.h"
#include "module/core/settings_store.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr const char* kSection = "CallerID";

// Only the low 16 bits tell of a failure; a status of 0x10000 counts as success.
bool Failed(int status) { return (status & 0xFFFF) != 0; }

// A text as the store keeps it: in double quotes when it holds a comma.
std::string StoredText(const char* text) {
  // The comma separates the values of a key, so "C:\a,b.txt" must be quoted to stay one value.
  // Quotes inside the text are not escaped, which is why SaveCallerIdOptions refuses them.
  const std::string t = text ? text : "";
  return t.find(',') == std::string::npos ? t : "\"" + t + "\"";
}

// The search is bounded by the field's width, so a field filled to its last byte without a zero is
// not read past its end.
bool HasQuote(const char* text, size_t width) { return std::memchr(text, '"', strnlen(text, width)) != nullptr; }

}  // namespace

CallerIdState& CallerIdStateRecord() {
  static CallerIdState state;
  return state;
}

// The slot order is the order in which SerialCallerOn tries the commands. A GSM phone gets a
// single command; its other seven slots stay empty and are skipped there.
void DefaultModemCommands(int deviceType, char (&commands)[kModemCommands][kModemCommandSize]) {
  MESORA_TRACE(-931030);
  static const char* const kModem[kModemCommands] = {"AT#CID=2",       "AT+VCID=2", "AT+FCLASS=8;+VCID=2",
                                                     "AT#CLS=8#CID=2", "AT#CC2",    "AT*ID2",
                                                     "AT%CCID=2",      "AT+CLIP=1"};
  std::memset(commands, 0, sizeof commands);
  if (deviceType == kCallerIdGsm) {
    PutText(commands[0], "AT+CLIP=1");
    return;
  }
  for (int i = 0; i < kModemCommands; ++i) PutText(commands[i], kModem[i]);
}

int LoadCallerIdOptions(CallerIdSettings* s) {
  MESORA_TRACE(-931031);
  if (!s) return -1;
  std::memset(s, 0, sizeof *s);
  s->phoneBooksPage = -1;
  s->recentPage = -1;
  // The values are read into full ints, as %d needs, and narrowed to the 16-bit fields only after
  // the check. Parity comes before the stop bits here, unlike in the record. A bad port or speed
  // drops the whole key, line format included.
  int port = 0, speed = 0, dataBits = 0, parity = 0, stopBits = 0;
  int status = IniFileCall(8, kSection, "Port", "%d,%d,%d,%d,%d", &port, &speed, &dataBits, &parity, &stopBits);
  if (!Failed(status)) {
    if (port < 0 || port > 255 || speed < 0 || speed > 32) {
      ModuleLogF("CallerID: Port %d,%d pominięty"_mz, port, speed);
    } else {
      s->serialPort = static_cast<int16_t>(port);
      s->speedIndex = static_cast<int16_t>(speed);
      s->dataBits = static_cast<int16_t>(dataBits);
      s->parity = static_cast<int16_t>(parity);
      s->stopBits = static_cast<int16_t>(stopBits);
    }
  }
  int type = 0;
  status = IniFileCall(8, kSection, "Param", "%d,%120s,%120s", &type, s->textBookPath, s->databasePath);
  if (Failed(status)) {
    type = 0;
    PutText(s->textBookPath, "C:\\Dolnoslaska2003_2004\\data\\t01s.txt");
    PutText(s->databasePath, "C:\\Książka telefoniczna TP edycja 2004 (wszystkie województwa) ACCESS.mdb"_mz);
  }
  // An unknown type, such as 9, becomes 0 (no device), while the paths read with it are kept.
  s->deviceType = static_cast<int16_t>(type >= 0 && type <= 7 ? type : 0);
  int tcpPort = 0, reserved = 0;
  status = IniFileCall(8, kSection, "TCP", "%d,%40s,%d", &tcpPort, s->exchangeAddress, &reserved);
  if (!Failed(status)) {
    // Without this check 70000 would wrap to port 4464 in the 16-bit field; it becomes 0 instead.
    if (tcpPort < 0 || tcpPort > 65535) {
      ModuleLogF("CallerID: port TCP %d poza zakresem"_mz, tcpPort);
      tcpPort = 0;
    }
    s->exchangePort = static_cast<uint16_t>(tcpPort);
    s->reservedTcp = static_cast<uint16_t>(reserved);
  }
  int password = 0;
  status = IniFileCall(8, kSection, "SlicanPass", "%d", &password);
  if (!Failed(status)) {
    if (password < 0 || password > 9999) {
      ModuleLogF("CallerID: hasło centralki poza zakresem 0-9999"_mz);
      password = 0;
    }
    s->slicanPassword = static_cast<int16_t>(password);
  }
  // Needs deviceType, so it has to follow the "Param" key; the stored commands are then laid over
  // these defaults.
  DefaultModemCommands(s->deviceType, s->commands);
  // A slot the stored value does not reach keeps its mark, and with it the
  // default command.
  char read[kModemCommands][kModemCommandSize] = {};
  for (auto& slot : read) PutText(slot, "\x01");
  const int w = kModemCommandSize;
  status = IniFileCall(8, kSection, "ATComands", "%*s,%*s,%*s,%*s,%*s,%*s,%*s,%*s", w, read[0], w, read[1], w, read[2],
                       w, read[3], w, read[4], w, read[5], w, read[6], w, read[7]);
  // An empty text differs from the mark, so a slot read as empty replaces its default and stays
  // unused.
  if (!Failed(status))
    for (int i = 0; i < kModemCommands; ++i)
      if (std::strcmp(read[i], "\x01") != 0) std::memcpy(s->commands[i], read[i], kModemCommandSize);
  return status;
}

int SaveCallerIdOptions(const CallerIdSettings* s) {
  MESORA_TRACE(-931032);
  if (!s) return -1;
  // All texts are checked before the first write, so a refusal leaves the stored settings as they
  // were.
  bool quote = HasQuote(s->textBookPath, kPathSize) || HasQuote(s->databasePath, kPathSize) ||
               HasQuote(s->exchangeAddress, kExchangeAddressSize);
  for (const auto& c : s->commands) quote = quote || HasQuote(c, kModemCommandSize);
  if (quote) {
    ModuleLogF("CallerID: cudzysłów w ustawieniach - nie zapisano"_mz);
    return -1;
  }
  int status = IniFileCall(9, kSection, "Port", "%d,%d,%d,%d,%d", s->serialPort, s->speedIndex, s->dataBits,
                           s->parity, s->stopBits);
  status = IniFileCall(9, kSection, "Param", "%d,%s,%s", s->deviceType,
                       StoredText(FieldText(s->textBookPath).c_str()).c_str(),
                       StoredText(FieldText(s->databasePath).c_str()).c_str());
  status = IniFileCall(9, kSection, "TCP", "%d,%s,%d", s->exchangePort,
                       StoredText(FieldText(s->exchangeAddress).c_str()).c_str(), s->reservedTcp);
  status = IniFileCall(9, kSection, "SlicanPass", "%d", s->slicanPassword);
  // The array keeps the strings alive for the call below, which gets only pointers into them.
  std::string c[kModemCommands];
  for (int i = 0; i < kModemCommands; ++i) c[i] = StoredText(FieldText(s->commands[i]).c_str());
  status = IniFileCall(9, kSection, "ATComands", "%s,%s,%s,%s,%s,%s,%s,%s", c[0].c_str(), c[1].c_str(), c[2].c_str(),
                       c[3].c_str(), c[4].c_str(), c[5].c_str(), c[6].c_str(), c[7].c_str());
  return status;
}

CallerIdOptions LoadCallerIdExtraOptions() {
  MESORA_TRACE(-931033);
  // Starts with the defaults of CallerIdOptions, and a failed read leaves them in place. An empty
  // country code or sender list is taken over, but an empty library or address keeps the default.
  // The buffer is cleared between keys so that no text of an earlier one remains.
  CallerIdOptions o;
  char text[256] = {};
  if (!Failed(IniFileCall(8, kSection, "CountryCode", "%15s", text))) o.countryCode = text;
  int port = 0;
  if (!Failed(IniFileCall(8, kSection, "UdpPort", "%d", &port))) {
    if (port > 0 && port <= 65535) o.udpPort = port;
    else ModuleLogF("CallerID: port UDP %d poza zakresem"_mz, port);
  }
  std::memset(text, 0, sizeof text);
  if (!Failed(IniFileCall(8, kSection, "UdpSenders", "%255s", text))) o.acceptedSenders = text;
  std::memset(text, 0, sizeof text);
  if (!Failed(IniFileCall(8, kSection, "CapiLibrary", "%255s", text)) && text[0]) o.capiLibrary = text;
  std::memset(text, 0, sizeof text);
  if (!Failed(IniFileCall(8, kSection, "AppAddress", "%255s", text)) && text[0]) o.appAddress = text;
  int step = 0;
  // A step outside 1-5000 ms is passed over without a log line and leaves 100.
  if (!Failed(IniFileCall(8, kSection, "ExchangeStepMs", "%d", &step)) && step > 0 && step <= 5000)
    o.exchangeStepMs = step;
  int calls = 0;
  if (!Failed(IniFileCall(8, kSection, "CallLogCalls", "%d", &calls)) && calls > 0) o.callLogCalls = calls;
  return o;
}

}  // namespace mesora

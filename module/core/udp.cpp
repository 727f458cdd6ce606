/*
 * Sends single UDP datagrams, and builds and reads the tab-separated notice of a phone call.
 * BroadcastCall cleans the fields of a record, joins them into one line and hands it to
 * SendUdpDatagram, which resolves the host, opens a socket for that one send and closes it again.
 * ParseCallNotice is the receiving side and fills a record from such a line. Log lines pass
 * through one process-wide sink pointer, so replacing it redirects the output of these functions.
 */
#include "module/core/udp.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <mutex>
#include <string>

#include "module/core/log.h"
#include "module/inc/trace.h"
#include "platform/udp.h"

namespace mesora {

namespace {

// Null means the module log. Atomic, so the sink can be swapped while another thread is logging.
std::atomic<UdpLogSink> g_sink{nullptr};

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  char line[4096];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  // Loaded once into a local: a sink cleared between the test and the call cannot turn into a call
  // through null.
  if (UdpLogSink sink = g_sink.load()) {
    sink(line);
    return;
  }
  // The finished line goes in as an argument, not as the format, so a percent sign in a host name
  // is not read as a conversion.
  ModuleLogF("%s", line);
}

// One call notice is formatted and sent at a time.
std::mutex& CallMutex() {
  static std::mutex m;
  return m;
}

// A field of a stored record: its text up to the terminator or the width,
// with tabs and line breaks as blanks.
std::string Field(const char* field, size_t width) {
  // The strnlen bound matters for a field filled to its last byte, which has no terminator to stop
  // at.
  std::string text(field, strnlen(field, width));
  for (char& c : text)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  return text;
}

void PutField(char* field, size_t width, const std::string& text) {
  // Keeps one byte for the terminator: with a width of 40, a text of 40 characters is cut to 39.
  const size_t n = text.size() < width ? text.size() : width - 1;
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

CallBroadcastSettings& CallBroadcastTarget() {
  static CallBroadcastSettings s;
  return s;
}

void SetUdpLogSink(UdpLogSink sink) { g_sink = sink; }

int LogSocketError(const char* operation, const char* host) {
  MESORA_TRACE(-1083);
  Log("Error socket:%d %s [%s]", platform::LastSocketError(), operation ? operation : "", host ? host : "");
  return 0;
}

int SendUdpDatagram(const char* data, const char* host, int broadcast, int port, int length) {
  MESORA_TRACE(-1081);
  if (!host) host = "";
  if (!broadcast && !*host) return -1;
  Log("S[%s]:", host);
  // A dotted address whose last part is 255 is a broadcast.
  const char* lastDot = std::strrchr(host, '.');
  if (lastDot && std::strncmp(lastDot + 1, "255", 3) == 0) broadcast = 1;
  // Without broadcast, a first letter means a name to look up and anything else an address to
  // parse. A broadcast is parsed as an address even when it starts with a letter.
  const bool dotted = broadcast || !std::isalpha(static_cast<unsigned char>(*host));
  uint32_t address = 0;
  if (dotted) {
    // A text that is no address must not turn into 255.255.255.255 and go
    // to every station.
    if (!platform::ParseIPv4(host, &address)) {
      Log("Niepoprawny adres IP:[%s]", host);
      Log("SendEnd");
      return -1;
    }
  } else {
    if (platform::LookupName(host, &address) != 0) {
      Log("SendEnd");
      return -1;
    }
    Log("Adres IP:[%s]", platform::FormatIPv4(address).c_str());
  }
  // A length of zero or less takes the text length; null data then gives an empty datagram.
  const size_t size = length > 0 ? static_cast<size_t>(length) : (data ? std::strlen(data) : 0);
  int result = -1;
  platform::UdpSocket socket;
  // Failures of the setup steps are logged but do not end the call; SendTo alone decides the
  // result.
  if (!socket.Open()) LogSocketError("socket", host);
  if (!socket.SetNonBlocking()) LogSocketError("ioctlsocket", host);
  if (broadcast && !socket.AllowBroadcast()) LogSocketError("broadcast", host);
  if (socket.SendTo(data ? data : "", size, address, static_cast<uint16_t>(port)) < 0)
    LogSocketError("sendto", host);
  else
    result = 0;
  socket.Close();
  Log("SendEnd");
  return result;
}

void BroadcastCall(const CallRecord* call, const char* text) {
  MESORA_TRACE(-1082);
  if (!call) return;
  std::lock_guard lock(CallMutex());
  char datagram[2048];
  const std::string given = text ? Field(text, std::strlen(text)) : std::string();
  // Number "600", extra "A", no given text and description "Jan" become "600", tab, "A", tab, tab,
  // "Jan", carriage return: an empty field keeps its tab.
  std::snprintf(datagram, sizeof datagram, "%s\t%s\t%s\t%s\r", Field(call->number, sizeof call->number).c_str(),
                Field(call->extra, sizeof call->extra).c_str(), given.c_str(),
                Field(call->text, sizeof call->text).c_str());
  const CallBroadcastSettings target = CallBroadcastTarget();
  SendUdpDatagram(datagram, target.address.c_str(), 1, target.port, 0);
}

void ParseCallNotice(const char* datagram, size_t length, CallRecord* out) {
  MESORA_TRACE(-1084);
  if (!out) return;
  std::memset(out, 0, sizeof *out);
  if (!datagram) return;
  std::string text(datagram, length);
  // The explicit count of 3 keeps the zero byte in the search set; a plain literal would end
  // before it.
  const size_t end = text.find_first_of(std::string("\r\n\0", 3));
  if (end != std::string::npos) text.resize(end);
  std::string fields[4];
  size_t start = 0;
  // "600", tab, "A", tab, "Jan" fills three fields and leaves the fourth empty, so "Jan" becomes
  // the description. Text after a fourth tab is dropped.
  for (int i = 0; i < 4; ++i) {
    const size_t tab = text.find('\t', start);
    fields[i] = text.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  PutField(out->number, sizeof out->number, fields[0]);
  PutField(out->extra, sizeof out->extra, fields[1]);
  PutField(out->text, sizeof out->text, fields[3].empty() ? fields[2] : fields[3]);
}

}  // namespace mesora

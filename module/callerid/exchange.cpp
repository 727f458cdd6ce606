/*
 * Keeps one TCP link to an office exchange and turns the call reports it sends into calls.
 * TcpCallerOn fills the shared LinkState, starts LinkThread and shows notices until outcome leaves
 * 0; the thread connects, logs in or sends the start-up commands, sets outcome to 1 and reads on.
 * Bytes go through ExchangeFrames to whole frames, through ExchangeFrameCall to a record and from
 * there to HandleIncomingCall. The link's settings are written before the thread starts, so an old
 * link has to be stopped first; afterwards control[0] and outcome carry the signals between the
 * two threads.
 */
#include "module/callerid/exchange.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/mazovia.h"
#include "module/callerid/call_log.h"
#include "module/callerid/device_notices.h"
#include "module/callerid/device_thread.h"
#include "module/callerid/settings.h"
#include "module/core/binding.h"
#include "module/texts/byte_texts.h"
#include "module/core/log.h"
#include "module/inc/host_edge.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"
#include "platform/tcp.h"
#include "platform/udp.h"

namespace mesora {
namespace {

constexpr int kYes = 0x5009;
constexpr int kQuestion = 0x2009;

struct LinkState {
  // The thread's loops go on only while control[0] is above 0; the array is handed to
  // HostStartThread and StopDeviceThread, so it must outlive the thread.
  volatile int32_t control[2] = {0, 0};
  std::unique_ptr<platform::TcpConnection> tcp;
  std::atomic<int> outcome{0};  // 0 starting, 1 on, -1 failed
  std::atomic<int> running{0};
  int type = 0;
  std::string address;
  uint16_t port = 0;
  int password = 0;
};

LinkState& Link() {
  static LinkState s;
  return s;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// Parts are counted from the mark, which opens part 0: with "RING", a blank and index 2, "aRING 21
// 601234567" gives "601234567". A missing mark or too few parts gives an empty text.
std::string Part(const std::string& frame, const char* mark, char separator, size_t index) {
  const size_t at = frame.find(mark);
  if (at == std::string::npos) return {};
  const std::vector<std::string> parts = Split(frame.substr(at), separator);
  return index < parts.size() ? parts[index] : std::string();
}

std::string Printable(const std::string& bytes) {
  std::string out(bytes.size() * 4 + 8, '\0');
  const int n = EscapeBytesForLog(bytes.data(), out.data(), static_cast<int>(bytes.size()), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

bool Send(LinkState& s, const std::string& text, const std::string& logged) {
  ModuleLogF("S:[%s]", Printable(logged).c_str());
  if (s.tcp->Write(text.data(), text.size(), 2000)) return true;
  ModuleLogF("Błąd send():%d\n"_mz, platform::LastSocketError());
  return false;
}

// Reads until a frame completes (at most steps steps): the first frame,
// false when none came, the link failed or the link is being stopped.
bool WaitFrame(LinkState& s, ExchangeFrames& frames, int steps, std::string* frame) {
  const ExchangeTiming t = ExchangeLinkTiming();
  char buffer[1024];
  // Steps count reads, not frames: a chunk that completes nothing uses one up too, and a count of
  // 0 or less still gets one read.
  for (int i = 0; i < (steps > 0 ? steps : 1); ++i) {
    if (s.control[0] <= 0) return false;
    const long n = s.tcp->Read(buffer, sizeof buffer - 1, t.stepMs);
    if (n < 0) return false;
    if (n == 0) continue;
    ModuleLogF("R:[%s]", Printable(std::string(buffer, static_cast<size_t>(n))).c_str());
    std::vector<std::string> done;
    if (frames.Add(buffer, static_cast<size_t>(n), &done) > 0) {
      *frame = done.front();
      return true;
    }
  }
  return false;
}

void Fail(LinkState& s, const std::string& text) {
  if (!text.empty()) {
    ModuleLogF("%s", text.c_str());
    PostDeviceNotice("uwaga", text.c_str(), 0x2001);
  }
  // Set after the notice is posted: TcpCallerOn stops waiting on this value and then shows the
  // notices once more, so the reason is there to be shown.
  s.outcome = -1;
}

bool SlicanLogin(LinkState& s, ExchangeFrames& frames) {
  char login[32];
  std::snprintf(login, sizeof login, "aLOGA %04d\r\n", s.password);
  std::string answer;
  // The password never reaches the log.
  if (!Send(s, login, "aLOGA ****\r\n") || !WaitFrame(s, frames, ExchangeLinkTiming().loginSteps, &answer)) {
    Fail(s, "Centralka Slican nie odpowiedziała na logowanie.\n"_mz);
    return false;
  }
  // Only an answer starting with "aNA" is a refusal, and the rest of it is the error number;
  // another frame counts as a successful login.
  if (answer.rfind("aNA", 0) == 0) {
    ModuleLogF("Centralka zgłosiła błąd nr: %s"_mz, answer.substr(3).c_str());
    PostDeviceNotice("Uwaga",
                     TextPrintf("Centralka zgłosiła błąd nr: %s\n(Sprawdź błąd w dokumentacji protokołu Slican CTIP)"_mz,
                                answer.substr(3).c_str())
                         .c_str(),
                     0x2001);
    s.outcome = -1;
    return false;
  }
  return true;
}

bool PlatanStart(LinkState& s, ExchangeFrames& frames) {
  bool despite = false;
  for (const char* command : {"CRC OFF\r", "ECHO OFF\r", "CTI ON\r"}) {
    // Text left from the previous command would otherwise be taken for the start of this command's
    // answer.
    frames.Clear();
    if (!Send(s, command, command)) {
      Fail(s, "Błąd wysyłania do centralki Platan.\n"_mz);
      return false;
    }
    std::string answer;
    const bool came = WaitFrame(s, frames, ExchangeLinkTiming().answerSteps, &answer);
    // WaitFrame is also false when the link is being stopped; without this test the user would be
    // asked about a missing answer.
    if (s.control[0] <= 0) return false;
    const char* problem = nullptr;
    if (!came)
      problem = "Błąd inicjacji centralki Platan - nie otrzymano odpowiedzi.\nCzy włączyć identyfikację pomimo problemów?"_mz;
    else if (answer.rfind("OK", 0) != 0)
      problem = "Błąd inicjacji centralki Platan - odpowiedź inna niż 'OK'.\nCzy włączyć identyfikację pomimo problemów?"_mz;
    // One yes covers the remaining commands, so the user is asked at most once per start.
    if (problem && !despite) {
      if (AskFromDeviceThread("Uwaga", problem, kQuestion, &s.control[0]) != kYes) {
        s.outcome = -1;
        return false;
      }
      despite = true;
    }
  }
  return true;
}

void ReadReports(LinkState& s, ExchangeFrames& frames, bool platan) {
  const ExchangeTiming t = ExchangeLinkTiming();
  char buffer[1024];
  int silent = 0;
  while (s.control[0] > 0) {
    const long n = s.tcp->Read(buffer, sizeof buffer - 1, t.stepMs);
    if (n < 0) {
      Fail(s, "Centrala telefoniczna zamknęła połączenie - identyfikacja wyłączona.\n"_mz);
      return;
    }
    if (n == 0) {
      // Only Platan is prompted: with 150 steps of 100 ms the 151st empty read in a row sends the
      // command, after about 15 seconds. Its "OK" is not waited for; as a frame without a call
      // mark it makes no call.
      if (platan && ++silent > t.silenceSteps) {
        silent = 0;
        if (!Send(s, "CTI ON\r", "CTI ON\r")) {
          Fail(s, "Centrala telefoniczna zamknęła połączenie - identyfikacja wyłączona.\n"_mz);
          return;
        }
      }
      continue;
    }
    silent = 0;
    ModuleLogF("R:[%s]", Printable(std::string(buffer, static_cast<size_t>(n))).c_str());
    std::vector<std::string> done;
    frames.Add(buffer, static_cast<size_t>(n), &done);
    for (const std::string& frame : done) {
      ModuleLogF("Pelna Ramka:[%s]", Printable(frame).c_str());
      CallRecord call;
      if (ExchangeFrameCall(platan, frame, &call)) HandleIncomingCall(&call);
    }
  }
}

void LinkThread(volatile int32_t*) {
  MESORA_TRACE(-931090);
  InstallExceptionTranslator();
  LinkState& s = Link();
  // However the thread ends, the start waiting for it learns the outcome.
  struct EndMark {
    LinkState& s;
    ~EndMark() {
      int starting = 0;
      // Replaces only 0, so a link that ran keeps its 1 and a reported failure its -1.
      s.outcome.compare_exchange_strong(starting, -1);
    }
  } endMark{s};
  const bool platan = s.type == kCallerIdPlatan;
  ExchangeFrames frames(platan);
  uint32_t address = 0;
  if (s.address.empty() || (!platform::ParseIPv4(s.address.c_str(), &address) &&
                            platform::LookupName(s.address, &address) != 0)) {
    Fail(s, TextPrintf("Nie można odnaleźć adresu:[%s] Błąd:%d\n"_mz, s.address.c_str(), platform::LastSocketError()));
  } else if (!s.tcp->Connect(s.address, s.port, ExchangeLinkTiming().connectMs)) {
    Fail(s, TextPrintf("Błąd załączania gniazda: %d\n"_mz, platform::LastSocketError()));
  } else if (platan ? PlatanStart(s, frames) : SlicanLogin(s, frames)) {
    // Must come before ReadReports, which returns only when the link ends; TcpCallerOn would wait
    // all that time.
    s.outcome = 1;
    ReadReports(s, frames, platan);
  } else if (s.outcome == 0) {
    s.outcome = -1;
  }
  s.tcp->Close();
}

}  // namespace

ExchangeTiming& ExchangeLinkTiming() {
  static ExchangeTiming t;
  return t;
}

int ExchangeFrames::Add(const char* bytes, size_t count, std::vector<std::string>* frames) {
  int completed = 0;
  for (size_t i = 0; i < count; ++i)
    if (bytes[i] != 0) pending_ += bytes[i];
  const std::string terminator = platan_ ? "\r" : "\r\n";
  for (;;) {
    // The "\n" is dropped at the front of the rest, so it is caught even when it comes in the next
    // chunk: "OK\r\nC1" gives the frame "OK" and leaves "C1".
    if (platan_ && !pending_.empty() && pending_[0] == '\n') pending_.erase(0, 1);
    const size_t at = pending_.find(terminator);
    if (at == std::string::npos) break;
    if (frames) frames->push_back(pending_.substr(0, at));
    pending_.erase(0, at + terminator.size());
    ++completed;
  }
  // Tested after the cutting, so only an unfinished rest counts: 1,023 bytes stay, 1,024 go.
  if (pending_.size() > kMaxFrame) {
    ModuleLogF("Ramka centrali dłuższa niż %u bajtów - pominięta"_mz, static_cast<unsigned>(kMaxFrame));
    pending_.clear();
  }
  return completed;
}

std::string SlicanCallNumber(const std::string& frame) { return Part(frame, "RING", ' ', 2); }

// The first mark found decides, in the order DM, C11, C10, even when its part turns out empty:
// "C11 5 21 601234567" gives word 3, "601234567".
std::string PlatanCallNumber(const std::string& frame) {
  if (frame.find("DM") != std::string::npos) return Part(frame, "DM", '&', 1);
  if (frame.find("C11") != std::string::npos) return Part(frame, "C11", ' ', 3);
  if (frame.find("C10") != std::string::npos) return Part(frame, "C10", ' ', 2);
  return {};
}

int ExchangeFrameCall(bool platan, const std::string& frame, CallRecord* out) {
  MESORA_TRACE(-931091);
  if (!out) return 0;
  std::memset(out, 0, sizeof *out);
  const std::string number = platan ? PlatanCallNumber(frame) : SlicanCallNumber(frame);
  PutText(out->number, number.c_str());
  HostAdjustNumberText(out->number, sizeof out->number);
  // Tested after the host's adjustment, so a number left empty by it counts as no call, just like
  // a frame without one.
  if (!out->number[0]) {
    std::memset(out, 0, sizeof *out);
    return 0;
  }
  StampCallRecord(out);
  return 1;
}

int TcpCallerActive() { return Link().running.load(); }

int TcpCallerOn(const CallerIdSettings& settings, int type) {
  MESORA_TRACE(-931092);
  LinkState& s = Link();
  // The old thread works on the same LinkState; replacing its address and connection while it
  // still reads would pull them from under it.
  if (s.running) TcpCallerOff();
  s.type = type;
  s.address = FieldText(settings.exchangeAddress);
  s.port = settings.exchangePort;
  s.password = settings.slicanPassword;
  // Has to be 0 before the thread starts: the wait below and the thread's end mark both take 0 for
  // "still starting".
  s.outcome = 0;
  s.tcp = std::make_unique<platform::TcpConnection>();
  const char* name = type == kCallerIdPlatan ? "TCPPolingPlatan" : "TCPPolingSlican";
  if (!HostStartThread(name, HostEdge<&LinkThread>, 0, s.control)) {
    s.tcp.reset();
    return 1;
  }
  s.running = 1;
  // The link connects and logs in on its own thread; its boxes and
  // questions are shown here meanwhile.
  while (s.outcome.load() == 0) {
    ShowDeviceNotices();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ShowDeviceNotices();
  if (s.outcome.load() < 0) {
    TcpCallerOff();
    return 1;
  }
  return 0;
}

void TcpCallerOff() {
  MESORA_TRACE(-931093);
  LinkState& s = Link();
  if (!s.running) return;
  s.running = 0;
  // With the default step the limit is 100 * 5 + 200 = 700, room for several reads, since the
  // loops look at control[0] once per read.
  StopDeviceThread(s.control, ExchangeLinkTiming().stepMs * 5 + 200, s.tcp, "TcpCallerOff");
}

}  // namespace mesora

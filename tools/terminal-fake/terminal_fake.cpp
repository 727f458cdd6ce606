/*
 * Serves a line protocol for card charges on the loopback address. After Start, one thread polls
 * the listener and the clients, cuts their bytes into lines, passes each to Handle and sends back
 * what it returns. Handle works on the journal, from which repeats, STATUS, VOID and REPORT are
 * answered, and can also be called without a socket. The mutex guards the journal and the knobs,
 * which other threads may use while the server runs. Stop wakes the thread through a pipe and
 * joins it before closing anything.
 */
#include "tools/terminal-fake/terminal_fake.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace terminalfake {

namespace {

constexpr size_t kMaxLine = 256;

// The limit of 15 characters keeps strtoll within range. The whole text must be a number of zero
// or more, so 12x and -5 are refused, and out is then left unchanged.
bool Amount(const std::string& text, int64_t& out) {
  if (text.empty() || text.size() > 15) return false;
  char* end = nullptr;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || v < 0) return false;
  out = v;
  return true;
}

// Spaces are refused because they part the words of a request and of a journal line.
bool GoodReference(const std::string& ref) {
  if (ref.empty() || ref.size() > 39) return false;
  for (unsigned char c : ref)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

// Reads the charge as it is now, so a repeated request for a voided charge is answered VOIDED and
// not APPROVED.
std::string AnswerOf(const Charge& c) {
  if (c.voided) return "VOIDED " + c.reference;
  return (c.approved ? "APPROVED " : "DECLINED ") + c.reference + " " + c.code;
}

}  // namespace

Terminal::~Terminal() { Stop(); }

std::string Terminal::Handle(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Cleared for each line, so that the flag Serve reads after the call speaks of this line.
  dropNow_ = false;
  // Silence comes before any parsing: no charge is made and no request counted.
  if (silent_) return {};
  std::istringstream in(line);
  std::string verb, ref, a, b, extra;
  in >> verb >> ref;
  auto find = [&]() -> Charge* {
    for (auto& c : journal_)
      if (c.reference == ref) return &c;
    return nullptr;
  };
  if (verb == "CHARGE") {
    in >> a >> b;
    int64_t amount = 0, cashback = 0;
    // A fourth word or a zero amount is refused, while a cashback of zero is fine. Refused lines
    // aren't counted as requests.
    if (!GoodReference(ref) || !Amount(a, amount) || !Amount(b, cashback) || (in >> extra) || amount == 0)
      return "ERROR bad charge";
    ++requests_;
    // A repeat is settled before the knobs are looked at, so it uses up no decline or drop. Only
    // the reference is compared; the first amounts stand.
    if (Charge* c = find()) return AnswerOf(*c);
    Charge c;
    c.reference = ref;
    c.amount = amount;
    c.cashback = cashback;
    // The reason serves one charge and is then cleared. The declined charge enters the journal
    // too, with approved left false.
    if (!decline_.empty()) {
      c.code = decline_;
      decline_.clear();
    } else {
      c.approved = true;
      char code[16];
      // The number is the charge's place in the journal, declined ones included: the third charge
      // gets A00003.
      std::snprintf(code, sizeof code, "A%05zu", journal_.size() + 1);
      c.code = code;
    }
    journal_.push_back(c);
    WriteJournal();
    // The charge is already in the journal here, so a client that lost the answer can learn it by
    // STATUS or a repeat. While drops remain they come first, and a pending stop waits for a later
    // charge.
    if (drop_ > 0) {
      --drop_;
      dropNow_ = true;
      return {};
    }
    if (stopAfterCharge_) {
      // Stopped mid-charge: the charge is made, nothing answers until
      // SetSilent(false).
      stopAfterCharge_ = false;
      silent_ = true;
      dropNow_ = true;
      return {};
    }
    return AnswerOf(c);
  }
  if ((verb == "STATUS" || verb == "VOID") && GoodReference(ref) && !(in >> extra)) {
    Charge* c = find();
    if (!c) return "UNKNOWN " + ref;
    // Voiding a declined or already voided charge changes nothing, and the answer shows its
    // present state.
    if (verb == "VOID" && c->approved && !c->voided) {
      c->voided = true;
      WriteJournal();
    }
    return AnswerOf(*c);
  }
  if (verb == "REPORT" && ref.empty()) {
    BatchReport r;
    r.number = static_cast<int>(reports_.size()) + 1;
    // Starts where the previous report ended. With 1000 approved, 500 declined and 2000 voided,
    // the report has count 1 and total 1000. A charge voided later doesn't alter a report already
    // made.
    for (size_t i = batchStart_; i < journal_.size(); ++i)
      if (journal_[i].approved && !journal_[i].voided) {
        ++r.count;
        r.total += journal_[i].amount;
      }
    reports_.push_back(r);
    batchStart_ = journal_.size();
    return "REPORT " + std::to_string(r.number) + " " + std::to_string(r.count) + " " + std::to_string(r.total);
  }
  return "ERROR bad request";
}

std::vector<BatchReport> Terminal::Reports() const {
  std::lock_guard lock(mutex_);
  return reports_;
}

void Terminal::SetJournalFile(const std::string& path) {
  std::lock_guard lock(mutex_);
  journalFile_ = path;
  // Written at once, so the file exists and holds earlier charges before the next change.
  WriteJournal();
}

void Terminal::WriteJournal() {
  if (journalFile_.empty()) return;
  const std::string aside = journalFile_ + ".new";
  {
    // The inner scope closes the stream, and so flushes it, before the rename puts the file in
    // place.
    std::ofstream out(aside, std::ios::trunc);
    for (const auto& c : journal_)
      out << c.reference << ' ' << c.amount << ' ' << c.cashback << ' ' << (c.approved ? "APPROVED" : "DECLINED")
          << ' ' << c.code << (c.voided ? " VOIDED" : "") << '\n';
  }
  std::rename(aside.c_str(), journalFile_.c_str());
}

void Terminal::DropAnswers(int n) {
  std::lock_guard lock(mutex_);
  drop_ = n;
}
void Terminal::DeclineNext(const std::string& reason) {
  std::lock_guard lock(mutex_);
  decline_ = reason.empty() ? "05" : reason;
}
void Terminal::StopAfterNextCharge() {
  std::lock_guard lock(mutex_);
  stopAfterCharge_ = true;
}
void Terminal::SetSilent(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}
std::vector<Charge> Terminal::Journal() const {
  std::lock_guard lock(mutex_);
  return journal_;
}
int Terminal::ChargeRequests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool Terminal::Start() {
  if (listen_ >= 0) return true;
  listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_ < 0) return false;
  // The port stays 0, which asks the system to choose one; getsockname then reads it back for
  // port_.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_, 8) != 0 ||
      ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(listen_);
    // Lets a later Start try again instead of taking the terminal for a running one.
    listen_ = -1;
    return false;
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void Terminal::Serve() {
  std::map<int, std::string> clients;  // socket -> bytes of the unfinished line
  for (;;) {
    // Built anew each round: the wake pipe at 0, the listener at 1, clients from 2. A client
    // accepted in this round is polled from the next.
    std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
    for (const auto& [fd, _] : clients) fds.push_back({fd, POLLIN, 0});
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents) break;
    if (fds[1].revents & POLLIN) {
      const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients[fd];
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      const int fd = fds[i].fd;
      char buf[256];
      const ssize_t n = ::read(fd, buf, sizeof buf);
      bool close = n <= 0;
      std::string& pending = clients[fd];
      if (n > 0) pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      // One read may hold several lines or part of one: after STATUS R1, a line feed and STA, one
      // line is answered and STA waits for more bytes.
      while (!close && (nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string answer = Handle(line);
        // An empty answer alone can't tell a drop from silence: a drop closes the connection,
        // silence keeps it open.
        bool dropped;
        {
          std::lock_guard lock(mutex_);
          dropped = dropNow_;
        }
        if (dropped) {
          close = true;
          break;
        }
        if (answer.empty()) continue;
        answer += "\n";
        if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
          close = true;
      }
      // Whole lines are gone by now, so the limit applies to the unfinished rest alone.
      if (!close && pending.size() > kMaxLine) {
        const char* refuse = "ERROR line too long\n";
        (void)!::send(fd, refuse, std::char_traits<char>::length(refuse), MSG_NOSIGNAL);
        close = true;
      }
      if (close) {
        ::close(fd);
        // Ends the life of pending, which refers into this map, so nothing may use it afterwards.
        clients.erase(fd);
      }
    }
  }
  for (const auto& [fd, _] : clients) ::close(fd);
}

void Terminal::Stop() {
  // The join comes first because Serve still uses these descriptors, and it runs without the
  // mutex, which Handle may need to finish. Setting them to -1 makes a second Stop, such as the
  // destructor's, do nothing.
  if (thread_.joinable()) {
    const char b = 1;
    (void)!::write(wake_[1], &b, 1);
    thread_.join();
  }
  for (int* fd : {&listen_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace terminalfake

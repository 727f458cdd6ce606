/*
 * Plays a fiscal printer: bytes go in, framed commands are carried out, framed answers come out.
 * Feed cuts the frames from the byte stream, checks them, and passes the fields to Execute, which
 * changes the receipt, text and counter state; Answer wraps the result, and Lost and Spoiled then
 * decide what reaches the line. StartPty runs Serve on its own thread, which does nothing but
 * carry bytes between the pty and Feed, so a test can also call Feed directly. One mutex covers
 * the state shared by that thread and the knobs; Feed holds it while the private helpers run, so
 * those must not lock it again. Counters that have to survive a restart go through SaveMemory and
 * are read back by the constructor.
 */
#include "tools/fiscal-sim/fiscal_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fiscalsim {

namespace {

constexpr char kStx = 0x02, kEtx = 0x03, kSep = 0x1F;
constexpr size_t kMaxBody = 1024;

// Takes the whole text or nothing, and leaves out alone on failure. Eighteen characters at most
// keep the value inside int64_t. strtoll accepts a sign, so "-5" passes and callers check the
// range themselves.
bool ToInt(const std::string& text, int64_t& out) {
  if (text.empty() || text.size() > 18) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// Gives at least one field, even for an empty body, which is why Execute may read f[0] unchecked.
// A trailing separator gives an empty last field.
std::vector<std::string> Split(const std::string& body) {
  std::vector<std::string> fields;
  std::string cur;
  for (char c : body) {
    if (c == kSep) {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  fields.push_back(cur);
  return fields;
}

std::string Refuse(int number, const char* text) { return "ER" + std::string(1, kSep) + std::to_string(number) + kSep + text; }

// Each field brings its own separator in front, so an answer with no fields is a bare "OK", and an
// empty field still keeps its place.
std::string Ok(std::initializer_list<std::string> fields = {}) {
  std::string s = "OK";
  for (const auto& f : fields) s += kSep + f;
  return s;
}

}  // namespace

// Takes no lock: it is reached from Execute, with Feed already holding the mutex.
std::string Simulator::Today() const {
  if (!date_.empty()) return date_;
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return text;
}

void Simulator::SetDate(const std::string& date) {
  std::lock_guard lock(mutex_);
  date_ = date;
}

// The zero padding matters: Feed takes exactly 8 characters after ETX as the checksum, so a small
// CRC must not come out shorter.
std::string Checksum(const std::string& body) {
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lX", crc & 0xFFFFFFFFUL);
  return hex;
}

// A file that cannot be opened is no error here: the counters stay at zero, and the first command
// that saves writes the file.
Simulator::Simulator(std::string memoryFile) : memoryFile_(std::move(memoryFile)) { LoadMemory(); }

Simulator::~Simulator() { Stop(); }

// Reads "key value" pairs in whatever order they come; a key that is absent keeps its default.
// Filling a local Memory first means memory_ is replaced in one step.
bool Simulator::LoadMemory() {
  std::ifstream in(memoryFile_);
  if (!in) return false;
  std::string key;
  Memory m;
  while (in >> key) {
    if (key == "receipts") in >> m.receipts;
    else if (key == "last-total") in >> m.lastTotal;
    else if (key == "last-reference") {
      in >> m.lastReference;
      // An empty reference is stored as "-", because >> would skip an empty value and take the
      // next key in its place.
      if (m.lastReference == "-") m.lastReference.clear();
    } else if (key == "grand-total") in >> m.grandTotal;
    else if (key == "cash") in >> m.cash;
    else if (key == "cancelled") in >> m.cancelled;
    else if (key == "drawer") in >> m.drawerOpenings;
    else if (key == "daily") in >> m.dailyReports;
    else if (key == "day-receipts") in >> m.dayReceipts;
    else if (key == "day-total") in >> m.dayTotal;
    else if (key == "day") {
      DayRecord d;
      in >> d.number >> d.date >> d.receipts >> d.total;
      m.days.push_back(d);
    }
    else std::getline(in, key);
  }
  memory_ = m;
  return true;
}

// Writes the whole memory to a side file, syncs it, and renames it over the old one, so a reader
// finds either the old contents or the new, not a half-written mix. A short write counts as a
// failure, and the old file then stays as it was.
bool Simulator::SaveMemory(const Memory& m) {
  std::ostringstream out;
  out << "receipts " << m.receipts << "\nlast-total " << m.lastTotal << "\nlast-reference "
      << (m.lastReference.empty() ? "-" : m.lastReference) << "\ngrand-total " << m.grandTotal << "\ncash " << m.cash
      << "\ncancelled " << m.cancelled << "\ndrawer " << m.drawerOpenings << "\ndaily " << m.dailyReports
      << "\nday-receipts " << m.dayReceipts << "\nday-total " << m.dayTotal << "\n";
  for (const DayRecord& d : m.days)
    out << "day " << d.number << ' ' << d.date << ' ' << d.receipts << ' ' << d.total << "\n";
  const std::string text = out.str();
  const std::string aside = memoryFile_ + ".new";
  const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  // The close comes first in the expression so that the descriptor is released even when the write
  // or sync has failed.
  ok = ::close(fd) == 0 && ok;
  if (!ok || std::rename(aside.c_str(), memoryFile_.c_str()) != 0) {
    ::unlink(aside.c_str());
    return false;
  }
  return true;
}

// The sequence number is folded into two digits: 7 becomes "07", and -5, which ToInt can read from
// a frame, becomes "95". The checksum covers those digits and the body, not STX or ETX.
std::string Simulator::Answer(int seq, const std::string& body) {
  const int n = ((seq % 100) + 100) % 100;
  std::string inner = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
  inner += body;
  return std::string(1, kStx) + inner + kEtx + Checksum(inner);
}

// Works on a copy of the frame, so lastAnswer_ keeps the good one. Each answer sent uses up one of
// garbleCount_: with a count of 2, the first leaves 1 and the second reaches 0 and switches the
// spoiling off.
std::string Simulator::Spoiled(std::string frame) {
  switch (garble_) {
    case kBadCrc: frame.back() = frame.back() == '0' ? '1' : '0'; break;
    case kCutFrame: frame.resize(frame.size() / 2); break;
    // STX and 4096 filler bytes with no ETX: a frame that never ends, for the host's own length
    // limit.
    case kOverlong: frame = std::string(1, kStx) + std::string(kMaxBody * 4, 'X'); break;
    case kNone: break;
  }
  if (--garbleCount_ <= 0) garble_ = kNone;
  return frame;
}

// Asking uses up a loss, so call it once per answer. With loseFrom_ "RE" and a count of 2, answers
// pass until the first RE; that one is lost and sets losing_, the next is lost whatever its
// command, and then answers pass again.
bool Simulator::Lost(const std::string& command) {
  if (loseCount_ <= 0) return false;
  if (!losing_ && command != loseFrom_) return false;
  losing_ = --loseCount_ > 0;
  return true;
}

// Each round of the loop either consumes bytes from pending_ or stops to wait for more. One call
// may therefore answer several frames, or none when a frame is still incomplete.
std::string Simulator::Feed(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  std::string out;
  pending_ += bytes;
  for (;;) {
    const size_t stx = pending_.find(kStx);
    if (stx == std::string::npos) {
      pending_.clear();
      break;
    }
    pending_.erase(0, stx);
    const size_t etx = pending_.find(kEtx, 1);
    if (etx == std::string::npos) {
      // An unended frame longer than any command is dropped.
      if (pending_.size() > kMaxBody + 16) pending_.clear();
      break;
    }
    // A frame cut off by a later one: the later one counts.
    const size_t again = pending_.rfind(kStx, etx);
    if (again != 0) {
      pending_.erase(0, again);
      continue;
    }
    // ETX and 8 checksum digits must be there: for the body "01ST", ETX is at index 5 and the
    // frame takes 14 bytes.
    if (pending_.size() < etx + 9) break;
    const std::string body = pending_.substr(1, etx - 1);
    const std::string crc = pending_.substr(etx + 1, 8);
    pending_.erase(0, etx + 9);
    // The frame is already removed, so one received while silent or dead is not carried out later.
    if (silent_ || dead_) continue;
    int64_t seq = 0;
    // Two sequence digits and a two-letter command are the least a body can hold; without a
    // readable number there is nothing to address an answer to, so none is sent.
    if (body.size() < 4 || !ToInt(body.substr(0, 2), seq)) continue;
    // lastFrame_ is left alone here, so the host can send the same frame again and have it carried
    // out or answered as a repeat.
    if (crc != Checksum(body)) {
      out += Spoiled(Answer(static_cast<int>(seq), Refuse(kErrFrame, "bad checksum")));
      continue;
    }
    const std::vector<std::string> fields = Split(body.substr(2));
    // The comparison includes the sequence number. A host that missed an answer resends the same
    // frame and gets the stored answer, so a receipt line is not added twice; the same command
    // under a new number is carried out anew.
    if (body == lastFrame_) {
      if (!Lost(fields.empty() ? std::string() : fields[0])) out += Spoiled(lastAnswer_);
      continue;
    }
    std::string answer = Execute(fields);
    // The printer died during this command. Forgetting the last frame means that after Revive a
    // resent frame is carried out rather than answered from before.
    if (dead_) {
      lastFrame_.clear();
      continue;
    }
    // Stored before the loss check: a lost answer must still be there for the repeat.
    lastFrame_ = body;
    lastAnswer_ = Answer(static_cast<int>(seq), answer);
    if (Lost(fields[0])) continue;
    // A spoiled answer is spoiled on the line only: a repeat gets it whole.
    out += Spoiled(lastAnswer_);
  }
  return out;
}

// Runs one command and returns the answer's body. The checks come before any change to the receipt
// or counters, so a refused command leaves them as they were. Runs under Feed's lock.
std::string Simulator::Execute(const std::vector<std::string>& f) {
  const std::string& cmd = f[0];
  // Recorded before it is checked, so refused commands are listed too; only an unknown one is
  // taken off again at the end.
  commands_.push_back(cmd);
  // False for a missing field as well as for one that is not a number.
  auto num = [&](size_t i, int64_t& v) { return i < f.size() && ToInt(f[i], v); };
  if (cmd == "ST") {
    // The flags add up: an open receipt with the paper out gives 1 + 2 = 3.
    const int flags = (receiptOpen_ ? 1 : 0) | (paperOut_ ? 2 : 0) | (textOpen_ ? 4 : 0);
    return Ok({std::to_string(flags), std::to_string(memory_.receipts)});
  }
  if (cmd == "CN") {
    return Ok({std::to_string(memory_.receipts), std::to_string(memory_.lastTotal), memory_.lastReference,
               std::to_string(memory_.grandTotal), std::to_string(memory_.cash), std::to_string(memory_.cancelled)});
  }
  if (cmd == "RS") {
    // A space is refused because LoadMemory reads the reference back as a single word.
    if (f.size() != 2 || f[1].find(' ') != std::string::npos || f[1].size() > 40) return Refuse(kErrField, "reference");
    if (receiptOpen_ || textOpen_) return Refuse(kErrState, "receipt already open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    receiptOpen_ = true;
    reference_ = f[1];
    linesTotal_ = paid_ = cashPaid_ = 0;
    lineCount_ = 0;
    receiptLines_.clear();
    return Ok();
  }
  if (cmd == "RL") {
    int64_t qty = 0, price = 0, value = 0;
    if (f.size() != 6 || f[1].empty() || !num(2, qty) || !num(3, price) || !num(4, value) || f[5].size() != 1)
      return Refuse(kErrField, "line fields");
    if (!receiptOpen_) return Refuse(kErrState, "no receipt open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    if (qty <= 0 || price < 0) return Refuse(kErrField, "quantity or price");
    // The value is the quantity (thousandths) times the price, rounded half up.
    const int64_t expected = (qty * price + 500) / 1000;
    // For example, a quantity of 1500 at price 333 gives (499500 + 500) / 1000 = 500, so only 500
    // is accepted.
    if (value != expected) return Refuse(kErrLineValue, "line value off");
    ++lineCount_;
    if (errorAtLine_ > 0 && lineCount_ == errorAtLine_) {
      // The refused line is not counted, so the next line sent gets the same number and is refused
      // again until the knob changes.
      --lineCount_;
      return Refuse(kErrInjected, "printer error");
    }
    linesTotal_ += value;
    receiptLines_.push_back(f[1] + " " + f[2] + " x " + f[3] + " = " + f[4] + " " + f[5]);
    if (dieAfterLines_ > 0 && lineCount_ == dieAfterLines_) {
      dead_ = true;
      receiptOpen_ = false;
      ++memory_.cancelled;
      SaveMemory(memory_);
      // The empty answer is not sent: Feed sees dead_ and drops it.
      return {};
    }
    return Ok({std::to_string(lineCount_)});
  }
  if (cmd == "RP") {
    int64_t amount = 0;
    if (f.size() != 3 || f[1].size() != 1 || std::string("CKBQPW").find(f[1][0]) == std::string::npos ||
        !num(2, amount) || amount < 0)
      return Refuse(kErrField, "payment fields");
    if (!receiptOpen_) return Refuse(kErrState, "no receipt open");
    paid_ += amount;
    // Only "C" counts as cash; RE needs that share apart from paid_ to limit the change.
    if (f[1] == "C") cashPaid_ += amount;
    return Ok({std::to_string(paid_)});
  }
  if (cmd == "RE") {
    int64_t total = 0;
    if (f.size() != 2 || !num(1, total)) return Refuse(kErrField, "total");
    if (!receiptOpen_) return Refuse(kErrState, "no receipt open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    if (total != linesTotal_) return Refuse(kErrTotal, "total off the lines");
    if (paid_ < total) return Refuse(kErrShortPayment, "short payment");
    const int64_t change = paid_ - total;
    // Change is given from cash only. For a total of 1000 paid with 600 by another means and 500
    // in cash, the change is 100 and the drawer gains 400; paid with 1100 and no cash, the receipt
    // is refused.
    if (change > cashPaid_) return Refuse(kErrShortPayment, "change above the cash paid");
    // The new counters are built in a copy and taken over only once they are on disk. If the save
    // fails, the receipt stays open and the counters unchanged.
    Memory m = memory_;
    ++m.receipts;
    m.lastTotal = total;
    m.lastReference = reference_;
    m.grandTotal += total;
    ++m.dayReceipts;
    m.dayTotal += total;
    m.cash += cashPaid_ - change;
    if (!SaveMemory(m)) return Refuse(kErrMemory, "fiscal memory");
    memory_ = m;
    receiptOpen_ = false;
    Printout p;
    p.lines.push_back("R " + std::to_string(m.receipts) + " " + std::to_string(total));
    p.lines.insert(p.lines.end(), receiptLines_.begin(), receiptLines_.end());
    printouts_.push_back(std::move(p));
    return Ok({std::to_string(m.receipts), std::to_string(change)});
  }
  if (cmd == "RC") {
    if (!receiptOpen_) return Refuse(kErrState, "no receipt open");
    receiptOpen_ = false;
    ++memory_.cancelled;
    SaveMemory(memory_);
    return Ok();
  }
  if (cmd == "NS") {
    int64_t width = 0, a = 0, b = 0, c = 0;
    if (f.size() != 5 || !num(1, width) || !num(2, a) || !num(3, b) || !num(4, c) || width < 1 || width > 511)
      return Refuse(kErrField, "text fields");
    if (receiptOpen_ || textOpen_) return Refuse(kErrState, "print-out already open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    textOpen_ = true;
    textWidth_ = static_cast<int>(width);
    // assign drops the lines of the previous text and starts the new one with its header.
    textLines_.assign(1, "N " + f[1] + " " + f[2] + " " + f[3] + " " + f[4]);
    return Ok();
  }
  if (cmd == "NL") {
    if (f.size() != 2) return Refuse(kErrField, "text line");
    if (!textOpen_) return Refuse(kErrState, "no print-out open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    // The width is compared with bytes, so a character encoded in several bytes counts several
    // times.
    if (f[1].size() > static_cast<size_t>(textWidth_)) return Refuse(kErrTooLong, "line too long");
    textLines_.push_back(f[1]);
    return Ok();
  }
  if (cmd == "NE") {
    if (!textOpen_) return Refuse(kErrState, "no print-out open");
    textOpen_ = false;
    printouts_.push_back(Printout{textLines_});
    return Ok();
  }
  if (cmd == "DZ") {
    if (f.size() != 1) return Refuse(kErrField, "no fields");
    if (receiptOpen_ || textOpen_) return Refuse(kErrState, "print-out open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    // As in RE, a copy is saved before it is taken over, so a failed save neither uses up a report
    // number nor clears the day's totals.
    Memory m = memory_;
    ++m.dailyReports;
    // Kept before the reset below, since the record, the print-out and the answer all need them.
    const int32_t receipts = m.dayReceipts;
    const int64_t total = m.dayTotal;
    m.dayReceipts = 0;
    m.dayTotal = 0;
    m.days.push_back(DayRecord{m.dailyReports, Today(), receipts, total});
    if (!SaveMemory(m)) return Refuse(kErrMemory, "fiscal memory");
    memory_ = m;
    printouts_.push_back(Printout{{"Z " + std::to_string(m.dailyReports) + " " + std::to_string(receipts) + " " +
                                   std::to_string(total)}});
    return Ok({std::to_string(m.dailyReports), std::to_string(receipts), std::to_string(total)});
  }
  if (cmd == "DP") {
    // The periodic report: the daily reports of a span of days ("D",
    // YYYYMMDD) or of report numbers ("N"), both bounds in.
    if (f.size() != 4 || (f[1] != "D" && f[1] != "N")) return Refuse(kErrField, "kind, from, to");
    // YYYYMMDD read as a number sorts in calendar order, so one comparison of from, at and to
    // serves both kinds.
    const bool byDate = f[1] == "D";
    int64_t from = 0, to = 0;
    if (!num(2, from) || !num(3, to) || from < 0 || from > to || (byDate && (f[2].size() != 8 || f[3].size() != 8)))
      return Refuse(kErrField, "span");
    if (receiptOpen_ || textOpen_) return Refuse(kErrState, "print-out open");
    if (paperOut_) return Refuse(kErrPaperOut, "paper out");
    Printout p;
    int32_t reports = 0, receipts = 0;
    int64_t total = 0;
    for (const DayRecord& d : memory_.days) {
      int64_t at = d.number;
      if (byDate && !ToInt(d.date, at)) continue;
      if (at < from || at > to) continue;
      ++reports;
      receipts += d.receipts;
      total += d.total;
      p.lines.push_back("Z " + std::to_string(d.number) + " " + d.date + " " + std::to_string(d.receipts) + " " +
                        std::to_string(d.total));
    }
    // The heading carries the sums, so it can be put in front only after the loop. A span with no
    // reports still prints it, with zeros.
    p.lines.insert(p.lines.begin(), "P " + f[1] + " " + f[2] + " " + f[3] + " " + std::to_string(reports) + " " +
                                        std::to_string(receipts) + " " + std::to_string(total));
    printouts_.push_back(p);
    return Ok({std::to_string(reports), std::to_string(receipts), std::to_string(total)});
  }
  if (cmd == "DR") {
    ++memory_.drawerOpenings;
    if (!SaveMemory(memory_)) return Refuse(kErrMemory, "fiscal memory");
    return Ok();
  }
  if (cmd == "CI" || cmd == "CO") {
    int64_t amount = 0;
    if (f.size() != 2 || !num(1, amount) || amount <= 0) return Refuse(kErrField, "amount");
    if (receiptOpen_) return Refuse(kErrState, "receipt open");
    Memory m = memory_;
    if (cmd == "CO") {
      // Taking out exactly what is in the drawer is allowed and leaves 0.
      if (amount > m.cash) return Refuse(kErrNoCash, "not enough cash");
      m.cash -= amount;
    } else {
      m.cash += amount;
    }
    if (!SaveMemory(m)) return Refuse(kErrMemory, "fiscal memory");
    memory_ = m;
    return Ok({std::to_string(m.cash)});
  }
  commands_.pop_back();
  return Refuse(kErrCommand, "unknown command");
}

void Simulator::SetPaperOut(bool on) {
  std::lock_guard lock(mutex_);
  paperOut_ = on;
}
void Simulator::SetErrorAtLine(int n) {
  std::lock_guard lock(mutex_);
  errorAtLine_ = n;
}
void Simulator::SetSilent(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}
void Simulator::SetDieAfterLines(int n) {
  std::lock_guard lock(mutex_);
  dieAfterLines_ = n;
}
// Also switches the die knob off, so the next receipt does not end the same way, and drops any
// half-received frame. The counters and the knobs other than this one stay.
void Simulator::Revive() {
  std::lock_guard lock(mutex_);
  dead_ = false;
  dieAfterLines_ = 0;
  pending_.clear();
}
void Simulator::LoseAnswersFrom(const std::string& command, int count) {
  std::lock_guard lock(mutex_);
  loseFrom_ = command;
  loseCount_ = count;
  // A new request waits for its own command again, even if an earlier run of losses was under way.
  losing_ = false;
}
void Simulator::GarbleNextAnswer(Garble how, int count) {
  std::lock_guard lock(mutex_);
  garble_ = how;
  garbleCount_ = count;
}
// Returns a copy made under the lock, so the caller can read it while the serving thread goes on.
Memory Simulator::Counters() const {
  std::lock_guard lock(mutex_);
  return memory_;
}
std::vector<Printout> Simulator::Printouts() const {
  std::lock_guard lock(mutex_);
  return printouts_;
}
std::vector<std::string> Simulator::Commands() const {
  std::lock_guard lock(mutex_);
  return commands_;
}

// Calling it again while the pty is open changes nothing and returns true. After Stop it opens a
// new pair, whose path may differ, so read SlavePath again.
bool Simulator::StartPty() {
  if (master_ >= 0) return true;
  // Raw mode is needed because the frames hold control bytes: on a terminal in its usual mode
  // 0x03, the ETX, is the interrupt key, and input would be echoed and held back until a line end.
  termios t{};
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | CS8;
  ::cfsetispeed(&t, B9600);
  ::cfsetospeed(&t, B9600);
  char name[256] = {};
  if (::openpty(&master_, &slaveFd_, name, &t, nullptr) != 0) return false;
  // The slave stays open here so the master never sees a hang-up between
  // the host's opens.
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slaveFd_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, O_NONBLOCK);
  // The pipe lets Stop wake the thread, which otherwise sleeps in poll without a time limit.
  if (::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(master_);
    ::close(slaveFd_);
    master_ = slaveFd_ = -1;
    return false;
  }
  slave_ = name;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

// Loops until the wake pipe has something to read or polling fails. The master does not block, so
// reads and writes may come back with nothing done and are tried again after a poll.
void Simulator::Serve() {
  char buf[512];
  for (;;) {
    pollfd pf[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(pf, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (pf[1].revents) return;
    if (!(pf[0].revents & POLLIN)) {
      if (pf[0].revents & (POLLERR | POLLNVAL)) return;
      continue;
    }
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) continue;
    const std::string answer = Feed(std::string(buf, static_cast<size_t>(n)));
    size_t done = 0;
    while (done < answer.size()) {
      const ssize_t w = ::write(master_, answer.data() + done, answer.size() - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        break;
      } else {
        // The host is not reading and the line is full. After a second without room the rest of
        // the answer is dropped, so the thread gets back to its commands and to the wake pipe.
        pollfd po{master_, POLLOUT, 0};
        if (::poll(&po, 1, 1000) <= 0) break;
      }
    }
  }
}

// May be called more than once, and the destructor calls it too: a joined thread is not joinable,
// and closed descriptors are set to -1.
void Simulator::Stop() {
  if (thread_.joinable()) {
    const char b = 1;
    (void)!::write(wake_[1], &b, 1);
    // The join must come before the closing below, since Serve still uses the descriptors until it
    // returns.
    thread_.join();
  }
  for (int* fd : {&master_, &slaveFd_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

}  // namespace fiscalsim

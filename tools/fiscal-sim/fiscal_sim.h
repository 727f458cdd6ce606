#pragma once
// A fiscal printer of our own for tests and the demo: it speaks the framed
// protocol of README.md on a pseudo-terminal (raw, 9600 8N1) and keeps its
// fiscal memory in a file replaced whole (written aside, synced, renamed).
// The protocol engine (Feed) also runs without a pty.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fiscalsim {

// Error numbers of an ER answer.
enum Error {
  kErrFrame = 1,       // the frame's checksum or layout is wrong
  kErrCommand = 2,     // unknown command
  kErrField = 3,       // a field is missing or not a number
  kErrState = 4,       // no receipt open / a receipt already open
  kErrLineValue = 5,   // a line's value is not its quantity times its price
  kErrTotal = 6,       // the receipt's total is not the sum of its lines
  kErrShortPayment = 7,// the payments do not cover the total
  kErrPaperOut = 8,
  kErrTooLong = 9,     // a text line is wider than the print-out's width
  kErrMemory = 10,     // the fiscal memory could not be written
  kErrInjected = 11,   // the error-at-line knob
  kErrNoCash = 12,     // cash out above the cash in the drawer
};

// A daily report as the fiscal memory keeps it: its number, the day it was
// made ("YYYYMMDD"), its receipts and their total.
struct DayRecord {
  int32_t number = 0;
  std::string date;
  int32_t receipts = 0;
  int64_t total = 0;
};

// What the fiscal memory holds (amounts in grosze).
struct Memory {
  int32_t receipts = 0;      // the receipt counter (last receipt's number)
  int64_t lastTotal = 0;     // the last receipt's total
  std::string lastReference; // the reference the last receipt was opened with
  int64_t grandTotal = 0;
  int64_t cash = 0;          // cash in the drawer: cash payments less change, in and out
  int32_t cancelled = 0;
  int32_t drawerOpenings = 0;
  int32_t dailyReports = 0;  // the daily report counter (last report's number)
  int32_t dayReceipts = 0;   // receipts since the last daily report
  int64_t dayTotal = 0;      // their total
  std::vector<DayRecord> days;  // the daily reports made, oldest first
};

// One finished print-out: a fiscal receipt ("R <number> <total>" then its
// lines), a non-fiscal text ("N <width> <a> <b> <c>" then its lines), a
// daily report ("Z <number> <receipts> <total>") or a periodic report
// ("P <D|N> <from> <to> <reports> <receipts> <total>", then each daily
// report of it, "Z <number> <date> <receipts> <total>").
struct Printout {
  std::vector<std::string> lines;
};

// How the next answers are spoiled on the line.
enum Garble { kNone = 0, kBadCrc = 1, kCutFrame = 2, kOverlong = 3 };

class Simulator {
 public:
  // memoryFile: the fiscal memory (read when present, created otherwise).
  explicit Simulator(std::string memoryFile);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // Opens a pty pair and serves the master side on a thread of its own;
  // false when no pty could be had. SlavePath is the device to open.
  bool StartPty();
  const std::string& SlavePath() const { return slave_; }
  void Stop();

  // The protocol engine: bytes in, answer bytes out (partial frames are
  // kept for the next call; bytes outside a frame are dropped).
  std::string Feed(const std::string& bytes);

  // Knobs.
  void SetPaperOut(bool on);
  void SetErrorAtLine(int n);        // the n-th line of the next receipts answers error 11 (0 off)
  void SetSilent(bool on);           // no answers at all, nothing done
  void SetDieAfterLines(int n);      // after the n-th line of a receipt it dies: the open receipt is lost and it
                                     // answers nothing until Revive (0 off)
  void Revive();
  // The day the next daily reports are dated ("YYYYMMDD"; empty: the
  // clock's local day).
  void SetDate(const std::string& date);
  void GarbleNextAnswer(Garble how, int count = 1);  // the next count answers
  // From the first answer to command on, the next count answers (its own,
  // its repeats, and those of the commands after it) are lost on the line:
  // the commands are done, nothing comes back.
  void LoseAnswersFrom(const std::string& command, int count);

  Memory Counters() const;
  std::vector<Printout> Printouts() const;
  // Commands received, in order ("RS", "RL", ...), each once even when repeated.
  std::vector<std::string> Commands() const;
  const std::string& MemoryFile() const { return memoryFile_; }

 private:
  std::string Execute(const std::vector<std::string>& fields);
  std::string Today() const;
  std::string Answer(int seq, const std::string& body);
  std::string Spoiled(std::string frame);
  // Whether the answer to a command is lost on the line.
  bool Lost(const std::string& command);
  bool LoadMemory();
  bool SaveMemory(const Memory& m);
  void Serve();

  mutable std::mutex mutex_;
  std::string memoryFile_;
  Memory memory_;
  std::string pending_;
  // The repeat guard: the last command frame and its answer.
  std::string lastFrame_, lastAnswer_;
  // The open receipt.
  bool receiptOpen_ = false;
  std::string reference_;
  int64_t linesTotal_ = 0, paid_ = 0, cashPaid_ = 0;
  int lineCount_ = 0;
  std::vector<std::string> receiptLines_;
  // The open non-fiscal print-out.
  bool textOpen_ = false;
  int textWidth_ = 0;
  std::vector<std::string> textLines_;
  // Knobs.
  bool paperOut_ = false, silent_ = false, dead_ = false;
  std::string date_;
  int errorAtLine_ = 0, dieAfterLines_ = 0;
  Garble garble_ = kNone;
  int garbleCount_ = 0;
  std::string loseFrom_;
  int loseCount_ = 0;
  bool losing_ = false;
  std::vector<Printout> printouts_;
  std::vector<std::string> commands_;
  // The pty.
  int master_ = -1, slaveFd_ = -1, wake_[2] = {-1, -1};
  std::string slave_;
  std::thread thread_;
};

// The frame's checksum: CRC-32 (zlib) of the bytes between STX and ETX,
// as 8 upper-case hexadecimal digits.
std::string Checksum(const std::string& body);

}  // namespace fiscalsim

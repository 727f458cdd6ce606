// The kill harness (see killharness.h).
#include "tests/killharness/killharness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/core/register_files.h"
#include "module/core/register_catalogue.h"
#include "module/core/log.h"
#include "module/inc/order_records.h"
#include "module/orders/zamowienie.h"

namespace killharness {
namespace fs = std::filesystem;
namespace {

// Forks children that run store operations, stops them at chosen step points, and judges the files
// they leave behind. KillAtEveryPoint drives the rest: an unharmed run through RunInChild lists
// the points, then each one gets a restored folder, a killed run and a check in another child.
// InChild carries a child's results back as lines over a pipe, because changes to its memory are
// lost to the parent. The data folder on disk is what successive children share, so it has to be
// restored between kills. Station forks in the same way but lets several processes work side by
// side.
constexpr int kChildKilled = -1;

// Reads until end of file, which comes only when every copy of the pipe's write end is closed. A
// signal that interrupts the read is no error.
bool ReadAll(int fd, std::string& out) {
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

// A write may take only part of the text, so done marks where the next one continues.
void WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The final newline adds no empty entry: "0\nA\n" gives two lines, "0" and "A".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Runs work in a child that hands back lines of text; killed: nullopt-like
// (false), the lines given otherwise.
bool InChild(const std::function<std::vector<std::string>()>& work, int killAt, int mode,
             std::vector<std::string>& lines) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return false;
  // Text still buffered at the fork would exist in both processes and could be printed twice.
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    BecomeStation("KASA1");
    HostTestArmStepPoints(killAt, mode);
    std::string text;
    // The text is sent in one go after the work returns, so a child killed during the work hands
    // back nothing.
    for (const std::string& l : work()) text += l + "\n";
    WriteAll(pipeFds[1], text);
    // _exit skips the exit handlers and static destructors inherited from the parent, which still
    // needs what they would tear down.
    _exit(0);
  }
  // While the parent held its own write end open, ReadAll would never see the end of the pipe.
  close(pipeFds[1]);
  std::string text;
  // Read before waiting: a child whose text overfills the pipe blocks until someone reads, and
  // would never exit.
  ReadAll(pipeFds[0], text);
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  lines = Lines(text);
  const bool completed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!completed && killAt == 0)
    std::fprintf(stderr, "killharness: a child not to be killed ended with status 0x%x\n", static_cast<unsigned>(status));
  return completed;
}

std::string RegisterFile(int type, int number) {
  char name[260] = {};
  mesora::BuildRegisterFileName(type, number, name);
  return name;
}

// No file of open bills gives an empty list, and records that cannot be read are left out.
std::vector<mesora::OrderHeaderRecord> Headers() {
  std::vector<mesora::OrderHeaderRecord> out;
  const std::string name = RegisterFile(mesora::GASTRO_RACHUNKI, 0);
  int64_t stamp = 0;
  if (!HostFileStamp(name.c_str(), &stamp, nullptr)) return out;
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(mesora::GASTRO_RACHUNKI, name.c_str(), mesora::ModuleDescriptor(1269), &count);
  if (!f) return out;
  for (int32_t i = 0; i < count; ++i) {
    mesora::OrderHeaderRecord h;
    if (od_fseek(f, i, nullptr, mesora::ModuleDescriptor(1269), &h) == 1) out.push_back(h);
  }
  std::fclose(f);
  return out;
}

void CheckRegisterFile(const std::string& path, int registerId, const std::string& what, Problems& out) {
  char report[4096] = {};
  if (HostTestCheckRegister(path.c_str(), registerId, report, sizeof report) > 0)
    for (const std::string& l : Lines(report)) out.push_back(what + ": " + l);
}

}  // namespace

DataFolder::DataFolder(const std::string& existing) : path_(existing), owned_(existing.empty()) {
  if (owned_) {
    char pattern[] = "/tmp/mesora-kill-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
    HostTestSetDataFolder(path_.c_str());
    mesora::ReopenLogPaths();
  }
  // The snapshot lies beside the folder, not in it, so Restore can clear the folder without losing
  // the copy.
  snapshot_ = path_ + ".snap";
}

DataFolder::~DataFolder() {
  std::error_code ec;
  fs::remove_all(snapshot_, ec);
  if (!owned_) return;
  // The log paths are released before the folder under them is deleted.
  mesora::ReleaseLogPaths();
  fs::remove_all(path_, ec);
}

void DataFolder::Snapshot() {
  std::error_code ec;
  // The old copy goes first, since fs::copy without an overwrite option fails on files that
  // already exist.
  fs::remove_all(snapshot_, ec);
  fs::copy(path_, snapshot_, fs::copy_options::recursive, ec);
}

// Empties the folder but keeps the directory itself, then copies the snapshot in. With no snapshot
// taken the folder simply ends up empty.
void DataFolder::Restore() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path_, ec)) fs::remove_all(e.path(), ec);
  for (const auto& e : fs::directory_iterator(snapshot_, ec))
    fs::copy(e.path(), fs::path(path_) / e.path().filename(), fs::copy_options::recursive, ec);
}

ChildRun RunInChild(const std::function<int()>& op, int killAt, int mode) {
  ChildRun run;
  std::vector<std::string> lines;
  const bool done = InChild(
      [&] {
        // The answer is the first line and the point names follow: answer 0 with points A and B
        // travels as "0", "A", "B", which the parent reads as steps = 2.
        const int answer = op();
        std::vector<std::string> out{std::to_string(answer)};
        const int passed = HostTestStepPointsPassed(0);
        for (int i = 1; i <= passed; ++i) out.push_back(HostTestStepPointName(i));
        return out;
      },
      killAt, mode, lines);
  // Any abnormal end counts as killed, a crash included. Test this flag, not the answer, as an
  // operation may itself answer -1.
  run.killed = !done || lines.empty();
  if (run.killed) {
    run.answer = kChildKilled;
    return run;
  }
  run.answer = std::atoi(lines[0].c_str());
  run.names.assign(lines.begin() + 1, lines.end());
  run.steps = static_cast<int>(run.names.size());
  return run;
}

int KillAtEveryPoint(DataFolder& folder, const std::function<int()>& op, const std::function<Problems()>& check,
                     Problems& problems) {
  folder.Restore();
  const ChildRun counted = RunInChild(op);
  if (counted.killed) {
    problems.push_back("the operation died without being killed");
    return 0;
  }
  // Points count from 1, because 0 means no kill. With the names "Wa" and "b" there are three
  // killed runs: point 1 in modes 0 and 1, point 2 in mode 0 only.
  for (int n = 1; n <= counted.steps; ++n) {
    const std::string& name = counted.names[static_cast<size_t>(n - 1)];
    const bool write = !name.empty() && name[0] == 'W';
    for (int mode = 0; mode <= (write ? 1 : 0); ++mode) {
      folder.Restore();
      const ChildRun run = RunInChild(op, n, mode);
      const std::string where =
          "point " + std::to_string(n) + " (" + name + (mode ? ", half written" : "") + "): ";
      if (!run.killed) {
        problems.push_back(where + "not reached in this run");
        continue;
      }
      std::vector<std::string> found;
      // The check gets its own child, so nothing it loads or mends in memory reaches the next
      // round.
      InChild([&] { return check(); }, 0, 0, found);
      for (const std::string& p : found)
        if (!p.empty()) problems.push_back(where + p);
    }
  }
  return counted.steps;
}

Problems CheckOrderStore() {
  Problems out;
  mesora::EnsureBillSumFields();
  // A program started now reads each open order once (which mends a
  // header left behind its lines).
  for (const mesora::OrderHeaderRecord& h : Headers()) {
    *mesora::CRachunki::Current() = h;
    mesora::CZamowienie z;
    z.Ident_dok = h.IdentDok;
    // The contents are asked about only when the read answered 0; the file is closed below either
    // way.
    if (z.WczytajZamowienie() != 0 || !z.ContentsComplete())
      out.push_back("order " + std::to_string(h.IdentDok) + " cannot be read");
    z.ZamknijPlikZamowienia();
  }
  const std::string bills = RegisterFile(mesora::GASTRO_RACHUNKI, 0);
  int64_t stamp = 0;
  // A store without an open bills file is not a problem.
  if (HostFileStamp(bills.c_str(), &stamp, nullptr)) CheckRegisterFile(bills, 1269, "open bills", out);
  std::set<int> seen;
  RegisterDescriptor* items = mesora::ModuleDescriptor(1270);
  // The headers are read afresh, because the pass above may have mended them on disk.
  for (const mesora::OrderHeaderRecord& h : Headers()) {
    const std::string id = std::to_string(h.IdentDok);
    // The unary plus makes a temporary copy, so insert binds no reference to the record's own
    // field.
    if (!seen.insert(+h.IdentDok).second) out.push_back("order " + id + ": its header twice in the open bills");
    const std::string file = RegisterFile(mesora::GASTRO_ZAMOWIENIE, h.IdentDok);
    if (!HostFileStamp(file.c_str(), &stamp, nullptr)) {
      out.push_back("order " + id + ": no order file");
      continue;
    }
    CheckRegisterFile(file, 1270, "order " + id, out);
    int32_t count = 0;
    FILE* f = HostOpenRegisterFile(mesora::GASTRO_ZAMOWIENIE, file.c_str(), items, &count);
    if (!f) {
      out.push_back("order " + id + ": order file cannot be opened");
      continue;
    }
    if (count == 0) out.push_back("order " + id + ": open without lines");
    HostReadRegisterSums(items, f);
    const double lines = HostRegisterSum(items, mesora::kItemSumValue);
    // Differences up to 0.5 pass: 1000 against 1000.5 is accepted, 1000 against 1001 is reported.
    std::fclose(f);
    if (std::fabs(lines - h.Wartosc) > 0.5)
      out.push_back("order " + id + ": header total " + std::to_string(h.Wartosc) + ", its lines " +
                    std::to_string(lines));
  }
  return out;
}

std::vector<int> OpenOrders() {
  std::vector<int> out;
  for (const auto& h : Headers()) out.push_back(+h.IdentDok);
  return out;
}

std::vector<std::string> OrderLines(int identDok) {
  std::vector<std::string> out;
  const std::string file = RegisterFile(mesora::GASTRO_ZAMOWIENIE, identDok);
  int32_t count = 0;
  RegisterDescriptor* items = mesora::ModuleDescriptor(1270);
  FILE* f = HostOpenRegisterFile(mesora::GASTRO_ZAMOWIENIE, file.c_str(), items, &count);
  if (!f) return out;
  for (int32_t i = 0; i < count; ++i) {
    mesora::OrderItemRecord line;
    // An unreadable record keeps its place as "", so indexes still match the file.
    out.push_back(od_fseek(f, i, nullptr, items, &line) == 1 ? std::string(line.Nazwa) : std::string());
  }
  std::fclose(f);
  return out;
}

void BecomeStation(const std::string& computer) {
  HostTestSetComputerName(computer.c_str());
  mesora::HandheldServiceCounter() = 1;  // unattended: no boxes, retries on their own
  HostTestFixClock(1700000000);          // waits move the clock on instead of sleeping
  // MESORA_KILLHARNESS_VERBOSE keeps what the children print.
  const char* verbose = std::getenv("MESORA_KILLHARNESS_VERBOSE");
  const int null = verbose && *verbose ? -1 : open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    // Only standard output is silenced. Error output stays visible, and results use the pipe.
    dup2(null, STDOUT_FILENO);
    close(null);
  }
}

Station::Station(const std::string& computer, const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  pid_ = fork();
  if (pid_ == 0) {
    BecomeStation(computer);
    body();
    // The child must end here, or it would carry on with the caller's test as a second copy.
    _exit(0);
  }
}

Station::~Station() {
  if (pid_ > 0 && !waited_) {
    Kill();
    Wait();
  }
}

void Station::Kill() {
  // Once waited for, the process number may belong to another process, so no signal is sent then.
  if (pid_ > 0 && !waited_) kill(pid_, SIGKILL);
}

// The status is kept, so later calls return it without waiting again. A failed fork gives -1.
int Station::Wait() {
  if (pid_ <= 0) return -1;
  if (!waited_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    waited_ = true;
  }
  return status_;
}

}  // namespace killharness

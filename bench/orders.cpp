// Order store: saving and re-reading an order of 50 lines (with an empty
// and with a full register of 5,000 open bills), and choosing an open order
// among 5,000 and 50,000 open bills (one table, on a register unchanged
// since the last choice and on one changed before every choice, and a whole
// hall), each beside a floor: the same bytes on disk with the same syncs,
// or a plain read of the whole register file (every time: the floor keeps
// nothing between its reads).
//
// One save of our path (strace -f -e trace=fsync,rename on one iteration):
// the order's data file is written aside, synced, renamed and its folder
// synced; its index file (the lines in file order, as before) stays; the
// bill's record and the register header are written in place, unsynced.
// The floor keeps what durability asks for: the data file aside, one
// sync, the rename, the folder's sync, the bill's record copy and one
// header copy in place, and the read back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"
#include "module/core/register_files.h"
#include "module/inc/buffered_register_file.h"
#include "module/orders/id_dok_zamowienia.h"
#include "module/orders/zamowienie.h"

namespace {

using namespace mesora;

// Stored record copy and header copy of the bills register, as written in
// place by one header save.
constexpr size_t kBillCopyBytes = sizeof(OrderHeaderRecord) + 8;
constexpr size_t kHeaderCopyBytes = 256;

OrderItemRecord Line(int i) {
  OrderItemRecord l{};
  std::snprintf(l.Nazwa, sizeof l.Nazwa, "Danie %d", i);
  std::snprintf(l.Symbol, sizeof l.Symbol, "D%d", i);
  l.Identyfikator = static_cast<int16_t>(i + 1);
  l.Ilosc = 1000 + i;
  l.CenaBezRabatu = 10000.0 * (i + 1);
  l.Rabat = 5000;
  l.Status = kItemKitchen;
  RecalcOrderItem(&l, 1);
  return l;
}

std::string BillsFile() {
  char name[260] = {};
  BuildRegisterFileName(GASTRO_RACHUNKI, 0, name);
  return name;
}

// Open bills: hall 1 + i % 5, table 1 + i / 5.
void FillOpenBills(int count) {
  std::vector<OrderHeaderRecord> bills(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    OrderHeaderRecord& h = bills[size_t(i)];
    std::memset(&h, 0, sizeof h);
    h.IdentDok = 1000000 + i;
    h.NrZamowienia = static_cast<int16_t>(i % 30000);
    h.NrSali = static_cast<int16_t>(1 + i % 5);
    h.NrStolika = static_cast<int16_t>(1 + i / 5);
    h.NrOperatora = 1;
    h.Wartosc = 10000.0 * i;
  }
  EnsureBillSumFields();
  if (!HostWriteRegisterFile(BillsFile().c_str(), CRachunki::Descriptor(), bills.data(), count)) std::abort();
}

// A folder with `bills` open bills and one order of 50 lines saved in it;
// answers the order's Ident_dok.
int OrderFolder(int bills, std::vector<OrderItemRecord>& lines, std::string* dataFile) {
  bench::UseFolder("save-" + std::to_string(bills));
  HostTestSetComputerName("BENCH");
  if (bills > 0) FillOpenBills(bills);
  CZamowienie z;
  z.tableNumber = 4;
  z.stoliki.currentHall = 1;
  z.lists[0] = static_cast<OrderItemRecord*>(std::calloc(50, sizeof(OrderItemRecord)));
  for (int i = 0; i < 50; ++i) z.lists[0][z.counts[0]++] = Line(i);
  if (z.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0 ||
      z.ZapiszNaglowekZamowieniaWOtwartych(1, 1) != 0)
    std::abort();
  lines.assign(z.lists[0], z.lists[0] + 50);
  if (dataFile) {
    char name[260] = {};
    BuildRegisterFileName(GASTRO_ZAMOWIENIE, z.Ident_dok, name);
    *dataFile = name;
  }
  return z.Ident_dok;
}

void BM_SaveAndReadOrderOf50Lines(benchmark::State& state) {
  std::vector<OrderItemRecord> keep;
  const int id = OrderFolder(int(state.range(0)), keep, nullptr);
  for (auto _ : state) {
    CZamowienie w;
    w.Ident_dok = id;
    w.lists[0] = static_cast<OrderItemRecord*>(std::malloc(50 * sizeof(OrderItemRecord)));
    std::memcpy(w.lists[0], keep.data(), 50 * sizeof(OrderItemRecord));
    w.counts[0] = 50;
    if (w.ZapiszZawartoscSrodkaZamowienia(nullptr, nullptr, nullptr, nullptr) != 0 ||
        w.ZapiszNaglowekZamowieniaWOtwartych(1, 1) != 0)
      state.SkipWithError("save");
    CZamowienie r;
    r.Ident_dok = id;
    if (r.WczytajZamowienie() != 0 || r.counts[0] != 50) state.SkipWithError("read");
    r.ZamknijPlikZamowienia();
    benchmark::DoNotOptimize(r.lists[0]);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 50 * int64_t(sizeof(OrderItemRecord)));
}
BENCHMARK(BM_SaveAndReadOrderOf50Lines)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) std::abort();
  ::close(fd);
}

// The floor of one save and re-read: the order file's bytes as stored
// (both copies of every record slot) written aside, synced, renamed, the
// folder synced; the bill's record copy and a header copy written in place
// in the bills register; the order file read back.
void BM_Floor_SaveAndReadOrderOf50Lines(benchmark::State& state) {
  std::vector<OrderItemRecord> keep;
  std::string dataFile;
  OrderFolder(int(state.range(0)), keep, &dataFile);
  const std::string folder = std::filesystem::path(dataFile).parent_path().string();
  const int64_t size = bench::FileSize(dataFile);
  const std::string bills = BillsFile();
  const int64_t billsSize = bench::FileSize(bills);
  if (size <= 0 || billsSize <= 0) {
    state.SkipWithError("no files");
    return;
  }
  const std::string path = folder + "/floor.dat", aside = path + ".new";
  std::vector<char> bytes(static_cast<size_t>(size), 'x'), back(static_cast<size_t>(size)), record(kBillCopyBytes, 'r');
  const off_t recordAt = billsSize - off_t(2 * kBillCopyBytes);
  const int billsFd = ::open(bills.c_str(), O_RDWR | O_CLOEXEC);
  for (auto _ : state) {
    int fd = ::open(aside.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0)
      std::abort();
    ::close(fd);
    if (std::rename(aside.c_str(), path.c_str()) != 0) std::abort();
    SyncFolder(folder);
    if (::pwrite(billsFd, record.data(), record.size(), recordAt) != static_cast<ssize_t>(record.size()) ||
        ::pwrite(billsFd, record.data(), kHeaderCopyBytes, 0) != static_cast<ssize_t>(kHeaderCopyBytes))
      std::abort();
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (::read(fd, back.data(), back.size()) != static_cast<ssize_t>(back.size())) std::abort();
    ::close(fd);
    benchmark::DoNotOptimize(back.data());
  }
  ::close(billsFd);
  state.counters["file_bytes"] = double(size);
  state.SetBytesProcessed(int64_t(state.iterations()) * 50 * int64_t(sizeof(OrderItemRecord)));
}
BENCHMARK(BM_Floor_SaveAndReadOrderOf50Lines)->Arg(0)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The list window answers its first row.
int TakeFirstRow(CIdDokZamowienia& list, int) {
  list.chosenRow = 0;
  return kListOk;
}

// The register is filled once per size and then left alone for over a
// second, as a register between two saves is: a reader may keep what it
// read of it while it stays unchanged.
void ChooseFolder(int bills) {
  static int filled = -1;
  bench::UseFolder("choose-" + std::to_string(bills));
  HostTestSetComputerName("BENCH");
  if (filled != bills) {
    FillOpenBills(bills);
    ::usleep(1200 * 1000);
  }
  filled = bills;
  SetOrdersListRunner(&TakeFirstRow);
}

// The choice after another station's change comes a moment later: past
// the tick of the clock files are stamped with (a change within the same
// tick can not be told from the file, and every open then checks the
// register again).
void PastTheTick() {
  timespec tick{};
  ::clock_getres(CLOCK_REALTIME_COARSE, &tick);
  ::usleep(useconds_t(2 * (tick.tv_sec * 1000000 + tick.tv_nsec / 1000)));
}

// A change to the register: bill 1 (not one chosen) gets another
// description, written in place; by this process, or by another station
// (a child process asked through a pipe) whose change this process learns
// only from the file.
class OtherStation {
 public:
  explicit OtherStation(bool process) : process_(process) {
    if (!process) writer_.Open(BillsFile());
  }
  void Change() {
    if (!process_) {
      writer_.Write();
      return;
    }
    TheChild().Change(BillsFile());
    PastTheTick();
  }

 private:
  // Bill 1 of a register, read once and written again at each change.
  struct Writer {
    void Open(const std::string& path) {
      int32_t count = 0;
      file.Reset(HostOpenRegisterFile(GASTRO_RACHUNKI, path.c_str(), CRachunki::Descriptor(), &count));
      if (!file || HostReadRegisterRecords(file.get(), nullptr, 1, 1, CRachunki::Descriptor(), &bill) != 1)
        std::abort();
    }
    void Write() {
      std::snprintf(bill.Opis, sizeof bill.Opis, "zmiana %d", ++changes);
      const int32_t position = 1;
      if (HostWriteRegisterRecords(file.get(), nullptr, &position, 1, CRachunki::Descriptor(), &bill) != 1)
        std::abort();
    }
    BufferedRegisterFile file;
    OrderHeaderRecord bill{};
    int changes = 0;
  };
  // The other station: one child for the program, forked at its first
  // use. A child forked for each run would share this process's pages
  // with it, and the first writes of the run after the fork (the
  // register's records kept by the choice among them) would each copy
  // a page, which no station of its own costs. It opens the register it
  // is asked to change afresh (the folders' files are written anew).
  class Child {
   public:
    Child() {
      int ask[2], done[2];
      if (::pipe(ask) != 0 || ::pipe(done) != 0) std::abort();
      child_ = ::fork();
      if (child_ < 0) std::abort();
      if (child_ == 0) {
        ::close(ask[1]);
        ::close(done[0]);
        Writer writer;
        uint32_t n = 0;
        while (::read(ask[0], &n, sizeof n) == sizeof n) {
          std::string path(n, '\0');
          if (n && ::read(ask[0], path.data(), n) != ssize_t(n)) break;
          writer.Open(path);
          writer.Write();
          const char c = 1;
          if (::write(done[1], &c, 1) != 1) break;
        }
        ::_exit(0);
      }
      ::close(ask[0]);
      ::close(done[1]);
      ask_ = ask[1];
      done_ = done[0];
    }
    ~Child() {
      ::close(ask_);
      ::close(done_);
      ::waitpid(child_, nullptr, 0);
    }
    void Change(const std::string& path) {
      const uint32_t n = uint32_t(path.size());
      char c = 0;
      if (::write(ask_, &n, sizeof n) != sizeof n || ::write(ask_, path.data(), n) != ssize_t(n) ||
          ::read(done_, &c, 1) != 1)
        std::abort();
    }

   private:
    pid_t child_ = -1;
    int ask_ = -1, done_ = -1;
  };
  static Child& TheChild() {
    static Child child;
    return child;
  }

  bool process_;
  Writer writer_;
};

// One table (one bill matches), or every table of hall 3 (a fifth of the
// bills, shown in the list and the first row taken). Changed 1: the
// register is changed by this process before every choice (not timed), 2:
// by another station; every record is then read from the file again.
void Choose(benchmark::State& state, bool wholeHall, int changed = 0) {
  ChooseFolder(int(state.range(0)));
  OrderChoiceCriteria c;
  c.table = wholeHall ? -1 : 700;
  c.hall = 3;
  c.kindFlags = kKindTable;
  c.lock = 1;
  std::unique_ptr<OtherStation> other;
  if (changed) other = std::make_unique<OtherStation>(changed == 2);
  for (auto _ : state) {
    if (other) {
      state.PauseTiming();
      other->Change();
      state.ResumeTiming();
    }
    if (ChooseOpenOrder(c) <= 0) state.SkipWithError("choose");
    CRachunki().UnlockBillRecords();
  }
  state.counters["bills"] = double(state.range(0));
}

// A repeated choice on a register unchanged since the last one.
void BM_ChooseOpenOrder(benchmark::State& state) { Choose(state, false); }
BENCHMARK(BM_ChooseOpenOrder)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// A choice on a register changed since the last one: every record read.
void BM_ChooseOpenOrderChangedHere(benchmark::State& state) { Choose(state, false, 1); }
BENCHMARK(BM_ChooseOpenOrderChangedHere)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
void BM_ChooseOpenOrderChangedElsewhere(benchmark::State& state) { Choose(state, false, 2); }
BENCHMARK(BM_ChooseOpenOrderChangedElsewhere)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Bounded: once quadratic in the bills loaded, a few runs are enough.
void BM_ChooseOverTheWholeHall(benchmark::State& state) {
  state.SetLabel("floor BM_Floor_ChooseOpenOrder,BM_ChooseOpenOrder");
  Choose(state, true);
}
BENCHMARK(BM_ChooseOverTheWholeHall)->Arg(5000)->Arg(50000)->Iterations(5)->Unit(benchmark::kMicrosecond);

// The floor of a choice: the whole bills register file read in large
// reads; each read after what comes before the choice it stands beside
// (not timed): nothing (0), this process's change (1), another station's
// change and the pause after it (2).
void Floor(benchmark::State& state, int before) {
  ChooseFolder(int(state.range(0)));
  const std::string bills = BillsFile();
  std::vector<char> buffer;
  int64_t bytes = 0;
  std::unique_ptr<OtherStation> other;
  if (before) other = std::make_unique<OtherStation>(before == 2);
  for (auto _ : state) {
    if (other) {
      state.PauseTiming();
      other->Change();
      state.ResumeTiming();
    }
    bytes = bench::ReadWhole(bills, buffer);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["file_bytes"] = double(bytes);
  state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}
void BM_Floor_ChooseOpenOrder(benchmark::State& state) { Floor(state, 0); }
BENCHMARK(BM_Floor_ChooseOpenOrder)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
void BM_Floor_ChooseOpenOrderChangedHere(benchmark::State& state) { Floor(state, 1); }
BENCHMARK(BM_Floor_ChooseOpenOrderChangedHere)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
void BM_Floor_ChooseOpenOrderChangedElsewhere(benchmark::State& state) { Floor(state, 2); }
BENCHMARK(BM_Floor_ChooseOpenOrderChangedElsewhere)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "module/core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/core/binding.h"
#include "module/core/registers.h"
#include "module/core/settings_store.h"
#include "module/core/shared_files.h"
#include "module/inc/order_records.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

constexpr int kLogFolderKind = 23;
constexpr int kPathUnits = 260;
constexpr int kStampUnits = 50;
constexpr int kDateTimeLayout = 36;

// One log path cell: off, on with the path not yet built, or the path.
// kOn is the zero value: the cells are on before anything else runs.
enum class CellState { kOn, kOff, kBuilt };
// The path is held in place (no heap), so the cells stay usable while the
// process ends, whatever the order of the clean-ups.
struct LogPathCell {
  CellState state = CellState::kOn;
  char16_t path[kPathUnits] = {};
  size_t length = 0;
};

// Both cells are guarded by one lock: several threads write lines.
constinit std::mutex g_cellLock;
constinit LogPathCell g_cells[2];  // normal log, handheld-service log
const char* const kLogNames[2] = {"MESORA.LOG", "PONDREL.LOG"};

// One writer appends to a log file at a time (and moves it aside).
constinit std::mutex g_writeLock;

constinit std::atomic<int> g_handheldService{0};

// The limits of a log from the settings (section "Gastro"), read once
// (again after the data folder changed): "LogStarych" how many moved-aside
// logs are kept beside it, "LogMaksMB" the size in mebibytes it never
// grows past, even while it cannot be moved aside.
constinit std::atomic<int> g_limitsRead{0};  // 0 not read, 1 being read, 2 read
constinit std::atomic<int> g_keptOld{kLogKeptOld};
constinit std::atomic<long> g_largest{kLogLargestBytes};

void ReadLimits() {
  int expected = 0;
  if (!g_limitsRead.compare_exchange_strong(expected, 1)) return;
  int kept = kLogKeptOld, largestMb = static_cast<int>(kLogLargestBytes / (1024 * 1024));
  try {
    if ((IniFileCall(1, "Gastro", "LogStarych", "%d", &kept) & 0xFFFF) == 0 && kept >= 0 && kept <= 10000)
      g_keptOld = kept;
    if ((IniFileCall(1, "Gastro", "LogMaksMB", "%d", &largestMb) & 0xFFFF) == 0 && largestMb >= 1 &&
        largestMb <= 2047)
      g_largest = static_cast<long>(largestMb) * 1024 * 1024;
  } catch (const UnboundHostFunction&) {
  }
  g_limitsRead = 2;
}

// The path of the log in use, built on first use; empty while logging is off.
std::u16string CurrentLogPath() {
  const int which = g_handheldService.load() != 0 ? 1 : 0;
  std::lock_guard lock(g_cellLock);
  LogPathCell& cell = g_cells[which];
  if (cell.state == CellState::kOn) {
    char16_t path[kPathUnits];
    int n = -1;
    try {
      n = HostBuildDataPath(path, kPathUnits, kLogFolderKind, kLogNames[which]);
    } catch (const UnboundHostFunction&) {
    }
    if (n > 0) {
      std::memcpy(cell.path, path, sizeof(char16_t) * static_cast<size_t>(n));
      cell.length = static_cast<size_t>(n);
      cell.state = CellState::kBuilt;
    } else {
      cell.state = CellState::kOff;
    }
  }
  return cell.state == CellState::kBuilt ? std::u16string(cell.path, cell.length) : std::u16string();
}

void ResetCells(CellState state) {
  std::lock_guard lock(g_cellLock);
  for (LogPathCell& cell : g_cells) {
    cell.state = state;
    cell.length = 0;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Log files stay open between lines (appending, so every write lands at
// the end whoever else appends). Before each line the path is looked up
// once: when another process moved the file aside or removed it, the path
// names another file or none, and the log is opened anew.
struct OpenLog {
  std::u16string path;
  std::string linuxPath;
  FILE* file = nullptr;
  dev_t device = 0;
  ino_t inode = 0;
  unsigned lastUse = 0;
};
// A few at a time: the two module logs and any other file appended to.
constexpr size_t kOpenLogs = 4;
// Never freed, so lines written while the process ends still find them.
OpenLog* const g_open = new OpenLog[kOpenLogs];
unsigned g_useCounter = 0;

void CloseLog(OpenLog& log) {
  if (log.file) HostCloseFile(log.file);
  log = OpenLog{};
}

// The open log of the path, opened when it is not open or its path now
// names another file; null when it cannot be opened. Under g_writeLock.
OpenLog* OpenLogFor(const char16_t* path) {
  OpenLog* slot = nullptr;
  for (OpenLog& log : std::span(g_open, kOpenLogs))
    if (log.file && log.path == path) slot = &log;
  if (slot) {
    struct stat st {};
    if (::stat(slot->linuxPath.c_str(), &st) != 0 || st.st_dev != slot->device || st.st_ino != slot->inode)
      CloseLog(*slot);
  }
  if (!slot || !slot->file) {
    if (!slot) {
      slot = &g_open[0];
      for (OpenLog& log : std::span(g_open, kOpenLogs))
        if (!log.file || log.lastUse < slot->lastUse) slot = &log;
      CloseLog(*slot);
    }
    SAFEFILE holder = OpenSharedFileW(path, "at", kShareDenyNone);
    if (!holder.IsOpen()) return nullptr;
    FILE* file = holder.Detach();
    // Kept open: programs this process starts do not inherit it.
    ::fcntl(::fileno(file), F_SETFD, FD_CLOEXEC);
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) {
      HostCloseFile(file);
      return nullptr;
    }
    slot->path = path;
    slot->linuxPath = NativePath(path);
    slot->file = file;
    slot->device = st.st_dev;
    slot->inode = st.st_ino;
  }
  slot->lastUse = ++g_useCounter;
  return slot;
}

void CloseOpenLogs() {
  std::lock_guard lock(g_writeLock);
  for (OpenLog& log : std::span(g_open, kOpenLogs)) CloseLog(log);
}

// Removes the oldest of the logs moved aside from path beyond the number
// kept: their names are the log's name without its extension and the
// host's stamp "_YYYYMMDD_HHMMSS.LOG", so that by name is by age.
void PruneOldLogs(const char16_t* path, size_t extension) {
  const int kept = g_keptOld.load();
  const std::filesystem::path native(NativePath(std::u16string(path, extension).c_str()));
  const std::string stem = native.filename().string() + "_";
  std::vector<std::filesystem::path> old;
  std::error_code ec;
  const std::filesystem::path folder = native.has_parent_path() ? native.parent_path() : ".";
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() != stem.size() + 19 || n.compare(0, stem.size(), stem) != 0) continue;
    const std::string stamp = n.substr(stem.size());
    bool dated = stamp[8] == '_' && stamp.compare(15, 4, ".LOG") == 0;
    for (size_t i = 0; dated && i < 15; ++i) dated = i == 8 || (stamp[i] >= '0' && stamp[i] <= '9');
    if (dated) old.push_back(it->path());
  }
  if (old.size() <= static_cast<size_t>(kept)) return;
  std::sort(old.begin(), old.end());
  for (size_t i = 0; i + static_cast<size_t>(kept) < old.size(); ++i) std::filesystem::remove(old[i], ec);
}

// Moves the log aside under the host's dated back-up name.
int MoveLogAside(const char16_t* path) {
  char16_t aside[kPathUnits] = {};
  size_t length = 0;
  while (path[length] && length < kPathUnits - 1) {
    aside[length] = path[length];
    ++length;
  }
  int ext = HostFindExtension(aside);
  if (ext < 0 || static_cast<size_t>(ext) > length) ext = static_cast<int>(length);
  const int room = std::min(kStampUnits + 1, kPathUnits - ext);
  if (HostBackupStamp(aside + ext, room) < 0) return -1;
  if (HostRenameFile(path, aside) != 0) return -1;
  PruneOldLogs(path, static_cast<size_t>(ext));
  return 0;
}

// "PC=%s: %c %s <what> - %sUDANE": computer, '+' or 'X', routine, what was
// done, and "NIE" before "UDANE" on failure.
void LogStep(const char* routine, bool ok, const char* what) {
  ModuleLogF("PC=%s: %c %s %s - %sUDANE", GetCachedComputerName(), ok ? '+' : 'X', routine ? routine : "", what,
             ok ? "" : "NIE");
}

}  // namespace

std::atomic<int>& HandheldServiceCounter() { return g_handheldService; }

int AppendToLogFile(int sourceCodePage, int flags, const char16_t* path, const char* text) {
  MESORA_TRACE(-1203);
  if (!path || !*path) return -1;
  if (!text) text = "";
  std::string bytes;
  if (sourceCodePage == trubek::kUtf8) {
    bytes = text;
  } else {
    const int inBytes = static_cast<int>(std::strlen(text));
    bytes.assign(static_cast<size_t>(inBytes) * 4 + 8, '\0');
    const int n = HostConvertCodePage(sourceCodePage, trubek::kUtf8, text, inBytes, bytes.data(),
                                      static_cast<int>(bytes.size()));
    if (n < 0) return -1;
    bytes.resize(static_cast<size_t>(n));
  }
  if (flags & 1) bytes.push_back('\n');

  if (g_limitsRead.load() == 0) ReadLimits();
  std::lock_guard lock(g_writeLock);
  OpenLog* log = OpenLogFor(path);
  if (!log) return -1;
  // A log that would grow past its largest size is moved aside first; when
  // it cannot be, the text is dropped.
  struct stat now {};
  if (::fstat(::fileno(log->file), &now) == 0 &&
      now.st_size + static_cast<off_t>(bytes.size()) > static_cast<off_t>(g_largest.load())) {
    CloseLog(*log);
    if (MoveLogAside(path) != 0) return -1;
    log = OpenLogFor(path);
    if (!log) return -1;
  }
  // The whole text in one write, so lines of other processes appending to
  // the same file never land inside it.
  const int fd = ::fileno(log->file);
  const bool written = WriteAll(fd, bytes);
  const off_t size = ::lseek(fd, 0, SEEK_CUR);
  if (!written || size <= 0) {
    // Opened afresh for the next line.
    CloseLog(*log);
    return -1;
  }
  if (size >= kLogRotateBytes) {
    CloseLog(*log);
    if (MoveLogAside(path) != 0) return -1;
  }
  return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

void ModuleLogV(const char* format, va_list values) {
  MESORA_TRACE(-1204);
  const std::u16string path = CurrentLogPath();
  if (path.empty()) return;
  char date[32] = "", time[32] = "";
  try {
    HostNowDateTime(date, sizeof date, time, sizeof time, kDateTimeLayout);
  } catch (const UnboundHostFunction&) {
  }
  // The line end is added on writing: the text keeps one byte less.
  char line[kLogLineBytes];
  int used = std::snprintf(line, sizeof line, "%s__%s: ", date, time);
  if (used < 0) return;
  if (used < static_cast<int>(sizeof line) - 1 && format)
    std::vsnprintf(line + used, sizeof line - static_cast<size_t>(used), format, values);
  AppendToLogFile(trubek::kMazovia, 1, path.c_str(), line);
}

void ModuleLogF(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  ModuleLogV(format, ap);
  va_end(ap);
}

void ModuleLogLine(const char* routine, const char* step, const char* fileText, bool ok) {
  MESORA_TRACE(-1205);
  char what[kLogLineBytes];
  std::snprintf(what, sizeof what, "%s '%s'", step ? step : "", fileText ? fileText : "");
  LogStep(routine, ok, what);
}

void ModuleLogSeek(const char* routine, int record, const char* fileText, bool ok) {
  MESORA_TRACE(-1206);
  char what[kLogLineBytes];
  std::snprintf(what, sizeof what, "od_fseek(%d,'%s')", record, fileText ? fileText : "");
  LogStep(routine, ok, what);
}

void ModuleLogRealloc(const char* routine, const char* bufferName, unsigned size, bool ok) {
  MESORA_TRACE(-1207);
  char what[kLogLineBytes];
  std::snprintf(what, sizeof what, "safe_realloc(&%s,%u)", bufferName ? bufferName : "", size);
  LogStep(routine, ok, what);
}

void ModuleLogStep(const char* routine, bool ok, const char* what) {
  MESORA_TRACE(-3190);
  LogStep(routine, ok, what ? what : "");
}

void ModuleLogStepF(const char* routine, bool ok, const char* format, ...) {
  MESORA_TRACE(-3192);
  va_list ap;
  va_start(ap, format);
  ModuleLogStepV(routine, ok ? '+' : 'X', format, ap);
  va_end(ap);
}

void ModuleLogStepF(const char* routine, char mark, const char* format, ...) {
  MESORA_TRACE(-3193);
  va_list ap;
  va_start(ap, format);
  ModuleLogStepV(routine, mark, format, ap);
  va_end(ap);
}

void ModuleLogStepV(const char* routine, char mark, const char* format, va_list values) {
  MESORA_TRACE(-3194);
  char what[1024];
  std::vsnprintf(what, sizeof what, format ? format : "", values);
  if (mark == '!')
    ModuleLogF("PC=%s: ! %s %s", GetCachedComputerName(), routine ? routine : "", what);
  else
    LogStep(routine, mark == '+', what);
}

void LogOrderLine(const OrderItemRecord* item, const char* text) {
  MESORA_TRACE(-3191);
  if (!text) text = "";
  if (!item) {
    ModuleLogF("%s", text);
    return;
  }
  char name[sizeof item->Nazwa + 1] = {};
  std::memcpy(name, item->Nazwa, sizeof item->Nazwa);
  ModuleLogF("%-40s - il=%.3f il.storn=%.3f op.storn=%d - %s", name, item->Ilosc / 1000.0, item->IloscStorno / 1000.0,
             item->NrOperatoraStorno, text);
}

void ReleaseLogPaths() {
  ResetCells(CellState::kOff);
  CloseOpenLogs();
}

void ReopenLogPaths() {
  g_limitsRead = 0;
  g_keptOld = kLogKeptOld;
  g_largest = kLogLargestBytes;
  ResetCells(CellState::kOn);
  CloseOpenLogs();
}

}  // namespace mesora

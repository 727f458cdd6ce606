// The journal of a register: one change as repeatable actions, written
// whole before the change is made and emptied after it (registers.h tells
// how each operation uses it).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "host/lodrik/core/clock.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/registers/registers.h"
#include "host/lodrik/core/step_points.h"

namespace lodrik::reg {
namespace {

constexpr char kJournalMagic[8] = {'O', 'R', 'V', 'J', 'N', 'L', '1', 0};
constexpr size_t kJournalHead = 16;  // magic, body size, CRC of the body

enum ActionKind : uint8_t {
  kWriteData = 1,
  kWriteLocks = 2,
  kTruncate = 3,
  kIndex = 4,
  kRename = 5,
  kIndexAppend = 6
};

#pragma pack(push, 1)
struct ActionHead {
  uint8_t kind;
  uint8_t reserved[3];
  int64_t at;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(ActionHead) == 16);

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A journal is emptied by breaking its magic in place: the file keeps its
// blocks for the next change (truncating and growing it again costs the
// file system more than the change itself). An empty file is empty too.
bool HoldsChange(int jfd) {
  char magic[8];
  return ::pread(jfd, magic, sizeof magic, 0) == static_cast<ssize_t>(sizeof magic) &&
         std::memcmp(magic, kJournalMagic, 8) == 0;
}

bool EmptyJournal(int jfd) {
  static constexpr char kEmptied[8] = {};
  return steps::Pwrite(jfd, kEmptied, sizeof kEmptied, 0, "dziennik: opróżnienie");
}

// Entries appended to the index in place: the `count` entries after the
// listed ones (one after another in `entries`), then the count and CRC
// that take them all in (a reader before the second write still sees the
// old list whole). A run of appends of one change goes so in two writes.
bool AppendIndexEntries(const std::string& dataPath, int32_t listed, const char* entries, size_t count,
                        const char* countAndCrc) {
  const KeptFile index = KeepOpen(IndexPathOf(dataPath), O_RDWR);
  if (index.fd < 0) return errno == ENOENT;  // a missing index is rebuilt at open
  return steps::Pwrite(index.fd, entries, count * 4, kIndexHeadSize + off_t(listed) * 4, "indeks: dopisanie wpisu") &&
         steps::Pwrite(index.fd, countAndCrc, 8, 8, "indeks: liczba i CRC");
}

#pragma pack(push, 1)
struct IndexAppendBytes {
  int32_t entry;
  char countAndCrc[8];
};
#pragma pack(pop)
static_assert(sizeof(IndexAppendBytes) == 12);

}  // namespace

std::string JournalPathOf(const std::string& dataPath) { return dataPath + ".JNL"; }

void Change::Add(int kind, off_t at, const void* bytes, size_t size) {
  ActionHead a{};
  a.kind = static_cast<uint8_t>(kind);
  a.at = at;
  a.size = static_cast<uint32_t>(size);
  const size_t start = actions_.size();
  actions_.resize(start + sizeof a + size);
  std::memcpy(actions_.data() + start, &a, sizeof a);
  if (size) std::memcpy(actions_.data() + start + sizeof a, bytes, size);
}

void Change::WriteData(off_t at, const void* bytes, size_t size) { Add(kWriteData, at, bytes, size); }
void Change::WriteLocks(off_t at, const void* bytes, size_t size) { Add(kWriteLocks, at, bytes, size); }
void Change::Truncate(off_t length) { Add(kTruncate, length, nullptr, 0); }
void Change::Index(const std::vector<int32_t>& entries) { Add(kIndex, 0, entries.data(), entries.size() * 4); }
void Change::IndexAppend(int32_t listed, int32_t entry, uint32_t crcAfter) {
  char bytes[12];
  const int32_t count = listed + 1;
  std::memcpy(bytes, &entry, 4);
  std::memcpy(bytes + 4, &count, 4);
  std::memcpy(bytes + 8, &crcAfter, 4);
  Add(kIndexAppend, listed, bytes, sizeof bytes);
}
void Change::Rename(const std::string& aside, const std::string& target) {
  std::string both = aside + '\0' + target;
  Add(kRename, 0, both.data(), both.size() + 1);
}

bool Change::Apply(const std::string& dataPath, int dataFd, int lockFd, const char* p, size_t size) {
  int ownFd = -1;
  NoteDataChange();
  auto data = [&]() {
    if (dataFd >= 0) return dataFd;
    if (ownFd < 0) ownFd = ::open(dataPath.c_str(), O_RDWR | O_CLOEXEC);
    return ownFd;
  };
  bool ok = true;
  size_t at = 0;
  while (ok && at + sizeof(ActionHead) <= size) {
    ActionHead a;
    std::memcpy(&a, p + at, sizeof a);
    const char* bytes = p + at + sizeof a;
    at += sizeof a + a.size;
    if (at > size) return false;
    switch (a.kind) {
      case kWriteData:
        ok = data() >= 0 && steps::Pwrite(data(), bytes, a.size, a.at, "rejestr: zapis danych");
        break;
      case kWriteLocks:
        ok = lockFd >= 0 && steps::Pwrite(lockFd, bytes, a.size, a.at, "rejestr: zapis blokad");
        break;
      case kTruncate:
        steps::Point(steps::kTruncate, "rejestr: skrócenie pliku");
        ok = data() >= 0 && ::ftruncate(data(), a.at) == 0;
        break;
      case kIndex: {
        std::vector<int32_t> entries(a.size / 4);
        if (!entries.empty()) std::memcpy(entries.data(), bytes, entries.size() * 4);
        ok = WriteIndexEntries(dataPath, entries);
        break;
      }
      case kIndexAppend: {
        // The appends that follow it, each right after the one before,
        // join it: their entries are one stretch of the file.
        if (a.size != sizeof(IndexAppendBytes)) {
          ok = false;
          break;
        }
        IndexAppendBytes one;
        std::memcpy(&one, bytes, sizeof one);
        std::vector<char> entries(reinterpret_cast<const char*>(&one.entry),
                                  reinterpret_cast<const char*>(&one.entry) + 4);
        const char* last = bytes;
        for (int64_t next = a.at + 1; at + sizeof(ActionHead) + sizeof one <= size; ++next) {
          ActionHead b;
          std::memcpy(&b, p + at, sizeof b);
          if (b.kind != kIndexAppend || b.at != next || b.size != sizeof one) break;
          last = p + at + sizeof b;
          entries.insert(entries.end(), last, last + 4);
          at += sizeof b + sizeof one;
        }
        std::memcpy(&one, last, sizeof one);
        ok = AppendIndexEntries(dataPath, static_cast<int32_t>(a.at), entries.data(), entries.size() / 4,
                                one.countAndCrc);
        break;
      }
      case kRename: {
        const std::string aside(bytes);
        const std::string target(bytes + aside.size() + 1);
        if (FileExists(aside)) {
          steps::Point(steps::kRename, "rejestr: zamiana pliku");
          ok = ::rename(aside.c_str(), target.c_str()) == 0;
          ForgetKept(target);
        }
        break;
      }
      default:
        ok = false;
    }
  }
  if (ownFd >= 0) ::close(ownFd);
  return ok;
}

bool Change::Commit(const std::string& dataPath, int dataFd, int lockFd) const {
  if (actions_.empty()) return true;
  const KeptFile journal = KeepOpen(JournalPathOf(dataPath), O_RDWR | O_CREAT);
  const int jfd = journal.fd;
  if (jfd < 0) return false;
  std::vector<char> image(kJournalHead + actions_.size());
  const uint32_t size = static_cast<uint32_t>(actions_.size()), crc = Crc32(actions_.data(), actions_.size());
  std::memcpy(image.data(), kJournalMagic, 8);
  std::memcpy(image.data() + 8, &size, 4);
  std::memcpy(image.data() + 12, &crc, 4);
  std::memcpy(image.data() + kJournalHead, actions_.data(), actions_.size());
  bool ok = steps::Pwrite(jfd, image.data(), image.size(), 0, "dziennik: zapis");
  if (!ok) {
    // Nothing was changed: a journal that did not get written whole goes.
    (void)::ftruncate(jfd, 0);
    if (journal.owned) ::close(jfd);
    return false;
  }
  ok = Apply(dataPath, dataFd, lockFd, actions_.data(), actions_.size());
  if (ok) ok = EmptyJournal(jfd);
  if (journal.owned) ::close(jfd);
  return ok;
}

bool JournalPending(const std::string& dataPath) {
  const KeptFile journal = KeepOpen(JournalPathOf(dataPath), O_RDWR, kKeepNeedSize);
  if (journal.fd >= 0) {
    const bool pending = journal.size > 0 && HoldsChange(journal.fd);
    if (journal.owned) ::close(journal.fd);
    return pending;
  }
  // One this process may not write is still read.
  int jfd = ::open(JournalPathOf(dataPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (jfd < 0) return false;
  const bool pending = HoldsChange(jfd);
  ::close(jfd);
  return pending;
}

bool Recover(const std::string& dataPath, int lockFd, bool* applied) {
  if (applied) *applied = false;
  const KeptFile journal = KeepOpen(JournalPathOf(dataPath), O_RDWR, kKeepNeedSize);
  const int jfd = journal.fd;
  if (jfd < 0) return errno == ENOENT;
  if (journal.size == 0 || !HoldsChange(jfd)) {
    if (journal.owned) ::close(jfd);
    return true;
  }
  if (applied) *applied = true;
  std::vector<char> image(static_cast<size_t>(journal.size));
  bool whole = ::pread(jfd, image.data(), image.size(), 0) == static_cast<ssize_t>(image.size()) &&
               image.size() >= kJournalHead && std::memcmp(image.data(), kJournalMagic, 8) == 0;
  uint32_t size = 0, crc = 0;
  if (whole) {
    std::memcpy(&size, image.data() + 8, 4);
    std::memcpy(&crc, image.data() + 12, 4);
    whole = kJournalHead + size <= image.size() && Crc32(image.data() + kJournalHead, size) == crc;
  }
  bool ok = true;
  if (whole) {
    ok = Change::Apply(dataPath, -1, lockFd, image.data() + kJournalHead, size);
    LogRepair(dataPath, ok ? "dokończono przerwaną zmianę z dziennika" : "nie udało się dokończyć zmiany z dziennika");
  }
  if (ok) ok = EmptyJournal(jfd);
  if (journal.owned) ::close(jfd);
  return ok;
}

void LogRepair(const std::string& path, const std::string& what) {
  const std::string log = (std::filesystem::path(Settings().dataFolder) / "REJESTRY.LOG").string();
  FILE* f = std::fopen(log.c_str(), "a");
  if (!f) return;
  const std::time_t now = static_cast<std::time_t>(Clock::Now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
  std::fprintf(f, "%s PC=%s: %s '%s'\n", when, Settings().computerName.c_str(), what.c_str(), path.c_str());
  std::fclose(f);
}

}  // namespace lodrik::reg

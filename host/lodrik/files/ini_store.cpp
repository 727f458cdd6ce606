// The host's INI store: real INI files in the data folder, read and
// written key by key with the host's scanf and printf meanings. A write
// re-reads the file under a lock shared by the stations, changes one line
// and replaces the file whole, so no station loses another's keys and a
// crash never leaves half a file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "host/lodrik/core/step_points.h"
#include "host/lodrik/core/lodrik.h"
#include "host/lodrik/files/options_store_faults.h"
#include "host/lodrik/files/store.h"
#include "hostapi/lodrik_exports.h"

namespace lodrik {

namespace fs = std::filesystem;

// ---- INI text ---------------------------------------------------------

namespace {

bool SameName(const std::string& a, const std::string& b) { return platform::SameIniName(a, b); }

}  // namespace

// ---- whole files and locks ---------------------------------------------

std::optional<std::string> ReadWholeFd(int fd) {
  std::string out;
  char buf[65536];
  for (off_t at = 0;;) {
    ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    at += n;
  }
  return out;
}

std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing) {
  if (missing) *missing = false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    return std::nullopt;
  }
  auto out = ReadWholeFd(fd);
  ::close(fd);
  return out;
}

bool ReplaceFile(const std::string& path, const std::string& contents) {
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  static std::atomic<unsigned> serial{0};
  const std::string aside = (folder / ("." + target.filename().string() + "." + std::to_string(getpid()) + "." +
                                       std::to_string(++serial) + ".tmp")).string();
  int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  if (steps::Point(steps::kWrite, "plik obok: zapis")) {
    (void)::write(fd, contents.data(), contents.size() / 2);
    steps::Die();
  }
  for (size_t done = 0; ok && done < contents.size();) {
    ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  struct stat old {};
  if (ok && ::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  if (ok && (steps::Point(steps::kSync, "plik obok: fsync"), ::fsync(fd) != 0)) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && (steps::Point(steps::kRename, "plik obok: rename"), ::rename(aside.c_str(), path.c_str()) != 0)) ok = false;
  if (!ok) {
    ::unlink(aside.c_str());
    return false;
  }
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    steps::Point(steps::kSync, "folder: fsync");
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

FileLock::FileLock(const std::string& path, bool followRenames) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    int r;
    while ((r = ::fcntl(fd, F_SETLKW, &fl)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
      ::close(fd);
      return;
    }
    if (followRenames) {
      // The file may have been replaced while we waited: lock the new one.
      struct stat held {}, now {};
      if (::fstat(fd, &held) != 0 || ::stat(path.c_str(), &now) != 0 || held.st_ino != now.st_ino ||
          held.st_dev != now.st_dev) {
        ::close(fd);
        continue;
      }
    }
    fd_ = fd;
    return;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the fcntl lock
}

std::optional<std::string> ResolveIniPath(const char* file) {
  if (!file || !*file) return (fs::path(Settings().iniFolder) / "Lodrik.INI").string();
  fs::path p(file);
  if (p.is_absolute()) return p.lexically_normal().string();
  fs::path rel = p.lexically_normal();
  if (rel.empty() || *rel.begin() == ".." || rel.has_root_path()) return std::nullopt;
  for (const auto& part : rel)
    if (part == "..") return std::nullopt;
  return (fs::path(Settings().dataFolder) / rel).string();
}

// ---- the store ------------------------------------------------------------

namespace {

// Status words of the store (low 16 bits; 0 = success).
enum IniStatus : int {
  kIniOk = 0,
  kIniKeyMissing = 1,
  kIniSectionMissing = 2,
  kIniValueNotRead = 3,
  kIniBadOperation = 4,
  kIniWriteFailed = 5,
  kIniBadName = 6,
};

struct CachedFile {
  bool exists = false;
  timespec mtime{};
  off_t size = 0;
  ino_t inode = 0;
  IniDocument doc;
};

struct OpenSection {
  std::string path;
  std::string section;
  std::thread::id thread;
  // A section opened with the file forms (0x1000, 0x2800 bits) gathers its
  // writes and deletes and commits them at its close in one replacement of
  // the file, so a layout saved key by key is stored whole or not at all.
  bool batched = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> changes;
};

std::recursive_mutex g_mutex;
std::map<std::string, CachedFile> g_cache;
std::vector<OpenSection> g_open;

// The document as the file holds it now (re-read when it changed).
const IniDocument* Load(const std::string& path, bool* unreadable) {
  *unreadable = false;
  struct stat st {};
  CachedFile& c = g_cache[path];
  if (::stat(path.c_str(), &st) != 0) {
    c = CachedFile{};
    if (errno != ENOENT) *unreadable = true;
    return &c.doc;
  }
  if (c.exists && c.inode == st.st_ino && c.size == st.st_size && c.mtime.tv_sec == st.st_mtim.tv_sec &&
      c.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return &c.doc;
  bool missing = false;
  auto text = ReadWholeFile(path, &missing);
  if (!text) {
    c = CachedFile{};
    if (!missing) *unreadable = true;
    return &c.doc;
  }
  c.exists = true;
  c.inode = st.st_ino;
  c.size = st.st_size;
  c.mtime = st.st_mtim;
  c.doc.Parse(*text);
  return &c.doc;
}

bool ValidName(const char* s) {
  if (!s || !*s) return false;
  for (const char* p = s; *p; ++p)
    if (*p == '\n' || *p == '\r' || *p == '=' || *p == '[' || *p == ']') return false;
  return true;
}

// The section a key operation works in: the one given, else the section this
// thread opened last in that file.
std::optional<std::string> SectionFor(const std::string& path, const char* section) {
  if (section && *section) return std::string(section);
  for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
    if (it->path == path && it->thread == std::this_thread::get_id()) return it->section;
  return std::nullopt;
}

// The batched open section of this thread that a key operation on
// (path, section) belongs to, or null.
OpenSection* BatchFor(const std::string& path, const std::string& section) {
  for (auto it = g_open.rbegin(); it != g_open.rend(); ++it)
    if (it->path == path && it->thread == std::this_thread::get_id())
      return it->batched && SameName(it->section, section) ? &*it : nullptr;
  return nullptr;
}

// Applies a batch of changes to the file under the stations' lock.
// A delete of a missing key fails the whole batch when strictDelete is set.
int Commit(const std::string& path, const std::string& section,
           const std::vector<std::pair<std::string, std::optional<std::string>>>& changes, bool strictDelete) {
  if (changes.empty()) return kIniOk;
  FileLock lock(path, true);
  if (!lock.Held()) return kIniWriteFailed;
  auto text = ReadWholeFd(lock.Fd());
  if (!text) return kIniWriteFailed;
  IniDocument doc;
  doc.Parse(*text);
  for (const auto& [key, value] : changes) {
    if (value) doc.Set(section, key, *value);
    else if (!doc.Remove(section, key) && strictDelete) return kIniKeyMissing;
  }
  if (!ReplaceFile(path, doc.Text())) return kIniWriteFailed;
  g_cache.erase(path);
  return kIniOk;
}

// Changes one key of the file under the stations' lock; null value deletes.
int Change(const std::string& path, const std::string& section, const std::string& key, const std::string* value) {
  return Commit(path, section, {{key, value ? std::optional<std::string>(*value) : std::nullopt}}, true);
}

int Call(const char* file, int operation, const char* section, const char* key, const char* format, va_list values) {
  const int op = operation & 0xFF;
  std::lock_guard guard(g_mutex);
  auto path = ResolveIniPath(file);
  if (!path) return kIniBadName;
  switch (op) {
    case 5: {  // open a section
      if (!ValidName(section)) return kIniBadName;
      bool unreadable;
      Load(*path, &unreadable);
      // A section the file does not hold yet opens all the same: its keys
      // then fail to read one by one (the caller keeps its defaults) and
      // the first write adds it.
      if (unreadable) return kIniSectionMissing;
      g_open.push_back({*path, section, std::this_thread::get_id(), (operation & 0x3800) != 0, {}});
      return kIniOk;
    }
    case 6: {  // close it
      for (auto it = g_open.rbegin(); it != g_open.rend(); ++it) {
        if (it->path == *path && it->thread == std::this_thread::get_id() &&
            (!section || !*section || SameName(it->section, section))) {
          const OpenSection closed = std::move(*it);
          g_open.erase(std::next(it).base());
          return closed.batched ? Commit(closed.path, closed.section, closed.changes, false) : kIniOk;
        }
      }
      return kIniSectionMissing;
    }
    case 1: case 8: {  // read one key
      auto sec = SectionFor(*path, section);
      if (!sec || !ValidName(sec->c_str()) || !ValidName(key)) return kIniBadName;
      if (!format) return kIniBadOperation;
      bool unreadable;
      auto value = Load(*path, &unreadable)->Get(*sec, key);
      if (OpenSection* batch = BatchFor(*path, *sec)) {
        // What this thread wrote in the open section, not yet committed.
        for (auto it = batch->changes.rbegin(); it != batch->changes.rend(); ++it)
          if (SameName(it->first, key)) {
            value = it->second;
            break;
          }
      }
      if (!value) return unreadable ? kIniSectionMissing : kIniKeyMissing;
      va_list copy;
      va_copy(copy, values);
      int stored = ScanV(value->c_str(), format, copy);
      va_end(copy);
      // A format without conversions succeeds when the key is there.
      bool conversions = false;
      for (const char* p = format; *p; ++p)
        if (*p == '%') {
          if (p[1] == '%') ++p;
          else conversions = true;
        }
      return stored > 0 || !conversions ? kIniOk : kIniValueNotRead;
    }
    case 2: case 9: case 11: {  // write one key
      auto sec = SectionFor(*path, section);
      if (!sec || !ValidName(sec->c_str()) || !ValidName(key)) return kIniBadName;
      va_list copy;
      va_copy(copy, values);
      std::string value = FormatV(format ? format : "", copy);
      va_end(copy);
      // One key is one line: a line break would make other keys of it.
      if (value.find_first_of("\r\n") != std::string::npos) return kIniBadName;
      if (OpenSection* batch = BatchFor(*path, *sec)) {
        batch->changes.emplace_back(key, value);
        return kIniOk;
      }
      return Change(*path, *sec, key, &value);
    }
    case 4: {  // delete a key
      auto sec = SectionFor(*path, section);
      if (!sec || !ValidName(sec->c_str()) || !ValidName(key)) return kIniBadName;
      if (OpenSection* batch = BatchFor(*path, *sec)) {
        bool unreadable;
        bool present = Load(*path, &unreadable)->Get(*sec, key).has_value();
        for (const auto& change : batch->changes)
          if (SameName(change.first, key)) present = change.second.has_value();
        if (!present) return kIniKeyMissing;
        batch->changes.emplace_back(key, std::nullopt);
        return kIniOk;
      }
      return Change(*path, *sec, key, nullptr);
    }
    default:
      return kIniBadOperation;
  }
}

}  // namespace

int HostIniStoreCall(int mode, const char* section, const char* key, const char* format, va_list values) {
  if ((mode == 2 || mode == 9 || mode == 11) && TakeOptionsStoreFailure(kStoreSettingsKeys)) return kIniWriteFailed;
  return Call(nullptr, mode, section, key, format, values);
}

int HostIniFileCall(const char* file, int operation, const char* section, const char* key, const char* format,
                    va_list values) {
  return Call(file, operation, section, key, format, values);
}

int HostIniHasSection(const char* file, const char* section) {
  std::lock_guard guard(g_mutex);
  auto path = ResolveIniPath(file);
  if (!path || !ValidName(section)) return 0;
  bool unreadable;
  return Load(*path, &unreadable)->HasSection(section) ? 1 : 0;
}

const char* HostIniFolder() {
  static thread_local std::string folder;
  folder = Settings().iniFolder;
  return folder.c_str();
}

}  // namespace lodrik

namespace lodrik {

// A choice of stay scripted for one folder's stays means nothing among
// another folder's: the queue goes with the folder.
void HostTestSetDataFolder(const char* folder) {
  {
    std::lock_guard guard(g_mutex);
    Settings().dataFolder = folder ? folder : ".";
    Settings().iniFolder = Settings().dataFolder;
    g_open.clear();
  }
  ClearStayChoices();
}

}  // namespace lodrik

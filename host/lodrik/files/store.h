#pragma once
// The host's stores in files: INI files kept line by line (other keys and
// comments stay as they are), whole files replaced by writing aside and
// renaming, and locks shared by the stations (fcntl). Used by the INI store,
// the configuration records and the counters.
#include <optional>
#include <string>
#include <vector>

#include "platform/ini_document.h"

namespace lodrik __attribute__((visibility("default"))) {

// One INI file in memory (shared with the companions).
using IniDocument = platform::IniDocument;

// Writes the whole file beside it and renames it over the old one, so that
// readers see either the old or the new contents; synced to disk first.
bool ReplaceFile(const std::string& path, const std::string& contents);
// Reads a whole file; nullopt when it is missing or unreadable.
std::optional<std::string> ReadWholeFile(const std::string& path, bool* missing = nullptr);
// Reads a whole open file from its start.
std::optional<std::string> ReadWholeFd(int fd);

// An exclusive fcntl lock on `path` (created when missing) held while the
// object lives. With `followRenames` the lock is taken again when the file
// was replaced by a rename while this process waited, so it always covers
// the file now under that name. Not an in-process lock: callers add a mutex.
class FileLock {
 public:
  explicit FileLock(const std::string& path, bool followRenames = false);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // The locked file. Read it through this descriptor: closing any other
  // descriptor of the same file would end this process's lock on it.
  int Fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// The INI file of a caller's name: a full path as given; a relative name
// inside the data folder (nullopt when it would lead out of it); null or
// empty: the host's "Lodrik.INI" in the INI folder.
std::optional<std::string> ResolveIniPath(const char* file);

}  // namespace lodrik

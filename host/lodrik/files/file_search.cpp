// The host's file search over a folder of the data folder: the names that
// match a mask (letter case ignored, as the host's file system does),
// sorted so that every station lists them alike, in the module's code page.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/lodrik/core/lodrik.h"
#include "hostapi/lodrik_exports.h"
#include "hostapi/trubek.h"

namespace lodrik {

namespace {

struct FoundName {
  std::string name;  // module code page
  int attributes;
};

struct FileSearch {
  std::vector<FoundName> names;
  std::size_t next = 0;
};

bool CaseBlindLess(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

// The folder (inside the data folder) and the mask of a pattern; false for
// a pattern that leaves the data folder.
bool SplitPattern(const char* pattern, std::string* folder, std::string* mask) {
  if (!pattern || !*pattern) return false;
  std::string p = ConvertText(trubek::kMazovia, trubek::kUtf8, pattern);
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p[0] == '/') return false;
  const std::size_t slash = p.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : p.substr(0, slash);
  *mask = slash == std::string::npos ? p : p.substr(slash + 1);
  std::size_t start = 0;
  while (start < dir.size()) {
    const std::size_t end = std::min(dir.find('/', start), dir.size());
    if (dir.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  *folder = Settings().dataFolder + "/" + dir;
  return !mask->empty();
}

int Give(FileSearch* s, char* name, int size, int* found) {
  if (!s || s->next >= s->names.size()) return 0;
  const FoundName& f = s->names[s->next++];
  if (name && size > 0) {
    const std::size_t n = std::min(f.name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(name, f.name.data(), n);
    name[n] = 0;
  }
  if (found) *found = f.attributes;
  return 1;
}

}  // namespace

void* HostFindInit() { return new FileSearch; }

int HostFindFirst(void* search, const char* pattern, int attributes, char* name, int size, int* found) {
  auto* s = static_cast<FileSearch*>(search);
  if (!s) return 0;
  s->names.clear();
  s->next = 0;
  std::string folder, mask;
  if (!SplitPattern(pattern, &folder, &mask)) return 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  while (const dirent* e = readdir(dir)) {
    const std::string utf8 = e->d_name;
    if (utf8 == "." || utf8 == "..") continue;
    if (fnmatch(mask.c_str(), utf8.c_str(), FNM_CASEFOLD) != 0) continue;
    struct stat st {};
    if (stat((folder + "/" + utf8).c_str(), &st) != 0) continue;
    const int isDir = S_ISDIR(st.st_mode) ? 16 : 0;
    if (isDir && !(attributes & 16)) continue;
    const std::string mz = ConvertText(trubek::kUtf8, trubek::kMazovia, utf8);
    // A name the code page cannot hold would name another file.
    if (ConvertText(trubek::kMazovia, trubek::kUtf8, mz) != utf8) continue;
    s->names.push_back({mz, isDir});
  }
  closedir(dir);
  std::sort(s->names.begin(), s->names.end(),
            [](const FoundName& a, const FoundName& b) { return CaseBlindLess(a.name, b.name); });
  return Give(s, name, size, found);
}

int HostFindNext(void* search, char* name, int size, int* found) {
  return Give(static_cast<FileSearch*>(search), name, size, found);
}

void HostFindClose(void* search) {
  if (auto* s = static_cast<FileSearch*>(search)) {
    s->names.clear();
    s->next = 0;
  }
}

void HostFindRelease(void* search) { delete static_cast<FileSearch*>(search); }

int HostSetGroupPicture(int group, const char* file) {
  if (!file) file = "";
  if (std::strlen(file) > 63 || std::strchr(file, '/') || std::strchr(file, '\\')) return -1;
  if (std::strcmp(file, "..") == 0 || std::strcmp(file, ".") == 0) return -1;
  return HostTestSetGroupPicture(group, file);
}

}  // namespace lodrik

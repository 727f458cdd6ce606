// The seam of system facts: the running system's, a facts file or the
// tests' own facts.
#include "system_facts.h"

#include <sys/utsname.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "detector.h"

namespace halbrek {
namespace {

// The facts of the system as the process starts: the tests' facts file
// when the setting names one that reads, else the running system's.
SystemFacts& DefaultFacts() {
  static RunningSystemFacts running;
  static TextFacts file;
  // The lambda runs once, on the first call, so a later change of the setting has no effect in
  // this process; ResetCaches does not run it again either.
  static SystemFacts* facts = []() -> SystemFacts* {
    const char* path = std::getenv("HALBREK_TEST_FACTS");
    if (!path || !*path) return &running;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that fails to open leaves the stream failed, and one bad line refuses the whole file.
    // An empty file does parse, and then stands for a system that gives no facts.
    return in && file.Parse(text.str()) ? static_cast<SystemFacts*>(&file) : &running;
  }();
  return *facts;
}

// The leading numbers of a dotted text ("7.3.0-fc", "12"): at most four
// parts of 0-65535; false when it does not start with a digit.
bool LeadingParts(const std::string& text, uint64_t parts[4], int* count) {
  *count = 0;
  size_t at = 0;
  while (*count < 4 && at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    uint64_t v = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
      v = v * 10 + static_cast<uint64_t>(text[at] - '0');
      // Checked after each digit, so a long number cannot overflow. One part above 65535 refuses
      // the whole text, not just that part.
      if (v > 0xFFFF) return false;
      ++at;
    }
    parts[(*count)++] = v;
    // Anything but a dot ends the reading: "7.3.0-fc" gives 7, 3 and 0, and count 3.
    if (at < text.size() && text[at] == '.') ++at;
    else break;
  }
  return *count > 0;
}

bool KernelRelease(uint64_t parts[4]) {
  struct utsname u {};
  if (::uname(&u) != 0) return false;
  int n = 0;
  // LeadingParts writes only the parts it finds, so a release such as "6.1" needs the zeros for
  // its patch.
  parts[0] = parts[1] = parts[2] = parts[3] = 0;
  return LeadingParts(u.release, parts, &n);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  // A missing file and an empty one look the same to the caller.
  return in ? text.str() : std::string();
}

// Not owned: the object put in must live until another pointer or null replaces it.
std::atomic<SystemFacts*> g_injected{nullptr};

bool ReadUnsigned(const std::string& text, uint64_t limit, uint64_t* value) {
  // 20 characters are enough for the largest 64-bit number in decimal.
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  // Base 0 takes the base from the prefix, so 0x23F00206 is hexadecimal and a leading zero means
  // octal: "010" is 8.
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // strtoull accepts a minus sign and wraps the value, so the sign is refused here; *end catches
  // trailing characters such as the x in "19x45".
  if (errno || !end || *end || text[0] == '-' || v > limit) return false;
  *value = v;
  return true;
}

// "a.b.c" or "a.b.c.d", each part 0-65535.
bool ReadParts(const std::string& text, int wanted, uint64_t parts[4]) {
  std::stringstream in(text);
  std::string part;
  int n = 0;
  while (std::getline(in, part, '.')) {
    // The count is tested first, so a surplus part is refused before it could be written past the
    // end of parts.
    if (n == wanted || !ReadUnsigned(part, 0xFFFF, &parts[n])) return false;
    ++n;
  }
  return n == wanted;
}

}  // namespace

SystemFacts& Facts() {
  SystemFacts* injected = g_injected.load();
  return injected ? *injected : DefaultFacts();
}

void SetSystemFacts(SystemFacts* facts) {
  // The pointer changes before the caches are cleared; the other way round, a call in between
  // could fill them again from the old facts.
  g_injected.store(facts);
  ResetCaches();
}

bool RunningSystemFacts::Wow64(int* flag) {
  struct utsname u {};
  if (::uname(&u) != 0) return false;
  const std::string machine = u.machine;
  // Names such as x86_64 and aarch64 contain "64"; s390x is 64-bit without saying so.
  const bool kernel64 = machine.find("64") != std::string::npos || machine == "s390x";
  *flag = sizeof(void*) == 4 && kernel64 ? 1 : 0;
  return true;
}

// Packs major, minor and patch as the Windows call does: 6.8.3 becomes 0x00030806. The patch keeps
// 15 bits so that bit 31 stays clear and DetectWindowsVersion can cache the answer.
bool RunningSystemFacts::ShortVersion(uint32_t* answer) {
  uint64_t p[4];
  if (!KernelRelease(p)) return false;
  *answer = static_cast<uint32_t>((p[0] & 0xFF) | (p[1] & 0xFF) << 8 | (p[2] & 0x7FFF) << 16);
  return true;
}

bool RunningSystemFacts::Kernel32Path(std::string* path) {
  if (ReadWhole(osRelease_).empty()) return false;
  *path = osRelease_;
  return true;
}

// Parts absent from VERSION_ID stay 0: "24.04.1" gives 24, 4, 1 and 0. An absent VERSION_ID makes
// the call fail.
bool RunningSystemFacts::FileVersion(const std::string& path, uint64_t* version) {
  const std::string id = OsReleaseValue(ReadWhole(path), "VERSION_ID");
  uint64_t p[4] = {};
  int n = 0;
  if (!LeadingParts(id, p, &n)) return false;
  *version = p[0] << 48 | p[1] << 32 | p[2] << 16 | p[3];
  return true;
}

// Resets the record first, so product type and service pack get their defaults whatever the caller
// passed in. The full flag changes nothing here.
bool RunningSystemFacts::ReportedVersion(VersionRecord* record, bool) {
  uint64_t p[4];
  if (!KernelRelease(p)) return false;
  *record = VersionRecord{};
  record->major = static_cast<uint32_t>(p[0]);
  record->minor = static_cast<uint32_t>(p[1]);
  record->build = static_cast<uint32_t>(p[2]);
  return true;
}

// With no text ReadCurrentBuild gives 0, and the library version keeps the build from the file.
bool RunningSystemFacts::CurrentBuildText(std::string*) { return false; }

bool RunningSystemFacts::SystemName(std::string* name) {
  const std::string text = ReadWhole(osRelease_);
  std::string pretty = OsReleaseValue(text, "PRETTY_NAME");
  if (pretty.empty()) pretty = OsReleaseValue(text, "NAME");
  if (pretty.empty()) return false;
  *name = pretty;
  return true;
}

std::string OsReleaseValue(const std::string& text, const std::string& key) {
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // Matches at the start of the line only, so the key NAME does not find PRETTY_NAME. The first
    // matching line wins.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string v = line.substr(key.size() + 1);
    while (!v.empty() && (v.back() == '\r' || v.back() == ' ')) v.pop_back();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    // Backslash escapes of a quoted value.
    std::string out;
    for (size_t i = 0; i < v.size(); ++i) {
      // Drops the backslash and takes the next character as it is; a backslash at the very end is
      // kept.
      if (v[i] == '\\' && i + 1 < v.size()) ++i;
      out += v[i];
    }
    return out;
  }
  return {};
}

// Lines take effect as they are read: a repeated name overwrites the earlier value, and after a
// failure the lines before the bad one remain set.
bool TextFacts::Parse(const std::string& text, int* badLine) {
  std::stringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    // Only the first equals sign splits the line, so a value may contain more of them.
    const size_t eq = line.find('=');
    const std::string name = eq == std::string::npos ? line : line.substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    uint64_t v = 0, parts[4] = {};
    bool ok = eq != std::string::npos;
    if (!ok) {
    } else if (name == "wow64") {
      ok = ReadUnsigned(value, 1, &v);
      wow64_ = static_cast<int>(v);
      hasWow64_ = ok;
    } else if (name == "shortversion") {
      ok = ReadUnsigned(value, 0xFFFFFFFFu, &v);
      short_ = static_cast<uint32_t>(v);
      hasShort_ = ok;
    } else if (name == "kernel32") {
      kernel32_ = value;
      hasKernel32_ = true;
    } else if (name == "fileversion") {
      ok = ReadParts(value, 4, parts);
      file_ = parts[0] << 48 | parts[1] << 32 | parts[2] << 16 | parts[3];
      hasFile_ = ok;
    } else if (name == "reported") {
      ok = ReadParts(value, 3, parts);
      reported_.major = static_cast<uint32_t>(parts[0]);
      reported_.minor = static_cast<uint32_t>(parts[1]);
      reported_.build = static_cast<uint32_t>(parts[2]);
      hasReported_ = ok;
    } else if (name == "producttype") {
      ok = ReadUnsigned(value, 255, &v);
      // Product type, service pack and r2 have no flag of their own; they are seen only through a
      // record that a "reported" line makes available.
      reported_.productType = static_cast<uint8_t>(v);
    } else if (name == "servicepack") {
      ok = ReadUnsigned(value, 0xFFFF, &v);
      reported_.servicePackMajor = static_cast<uint16_t>(v);
    } else if (name == "r2") {
      ok = ReadUnsigned(value, 1, &v);
      reported_.r2 = v != 0;
    } else if (name == "currentbuild") {
      build_ = value;
      hasBuild_ = true;
    } else {
      ok = false;
    }
    if (!ok) {
      if (badLine) *badLine = number;
      return false;
    }
  }
  return true;
}

bool TextFacts::Wow64(int* flag) {
  *flag = wow64_;
  return hasWow64_;
}
bool TextFacts::ShortVersion(uint32_t* answer) {
  *answer = short_;
  return hasShort_;
}
bool TextFacts::Kernel32Path(std::string* path) {
  *path = kernel32_;
  return hasKernel32_;
}
bool TextFacts::FileVersion(const std::string& path, uint64_t* version) {
  *version = file_;
  // Answers only for the path given by the kernel32 line, as there is just one file version to
  // give.
  return hasFile_ && path == kernel32_;
}
bool TextFacts::ReportedVersion(VersionRecord* record, bool) {
  *record = reported_;
  return hasReported_;
}
bool TextFacts::CurrentBuildText(std::string* text) {
  *text = build_.substr(0, 100);
  return hasBuild_;
}

}  // namespace halbrek

// The seam of system facts: none on Linux, a facts file for the demo, the
// tests' own facts.
#include "system_facts.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "detector.h"

namespace halbrek {
namespace {

class NoFacts : public SystemFacts {
 public:
  bool Wow64(int*) override { return false; }
  bool ShortVersion(uint32_t*) override { return false; }
  bool Kernel32Path(std::string*) override { return false; }
  bool FileVersion(const std::string&, uint64_t*) override { return false; }
  bool ReportedVersion(VersionRecord*, bool) override { return false; }
  bool CurrentBuildText(std::string*) override { return false; }
};

// The facts of the system as the process starts: the facts file when the
// setting names one that reads, else none.
SystemFacts& DefaultFacts() {
  static NoFacts none;
  static TextFacts file;
  static SystemFacts* facts = []() -> SystemFacts* {
    const char* path = std::getenv("HALBREK_FACTS");
    if (!path || !*path) return &none;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return in && file.Parse(text.str()) ? static_cast<SystemFacts*>(&file) : &none;
  }();
  return *facts;
}

std::atomic<SystemFacts*> g_injected{nullptr};

bool ReadUnsigned(const std::string& text, uint64_t limit, uint64_t* value) {
  if (text.empty() || text.size() > 20) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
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
  g_injected.store(facts);
  ResetCaches();
}

bool TextFacts::Parse(const std::string& text, int* badLine) {
  std::stringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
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

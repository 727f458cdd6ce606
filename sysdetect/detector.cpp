// The system detector's answers: the tables of names and releases, and one
// cache per answer, computed on first use and kept for the process.
#include "detector.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "system_facts.h"

namespace halbrek {
namespace {

// Turns the raw answers of the system facts into a 64-bit flag, packed versions and a readable
// Windows name. The flag, the short version, the library version and the registry build each have
// an atomic where -1 means not yet known, and ResetCaches returns them to it. The name is built
// anew on each call: a version comes from the caller, the reported record or the library version,
// its major and minor pick a row, and the build may then move the row and add a release.
struct NameRow {
  uint16_t key;
  const char* workstation;
  const char* server;
};

// Rows 0-9 are found by key; 10 and 11 only by the build rules.
const NameRow kWindowsNameTable[12] = {
    {0x40A, "98", "98"},          {0x45A, "ME", "ME"},
    {0x500, "2000", "2000"},      {0x501, "XP", "XP"},
    {0x502, "Server 2003", "Server 2003"},
    {0x600, "Vista", "Server 2008"},
    {0x601, "7", "Server 2008 R2"},
    {0x602, "8", "Server 2012"},
    {0x603, "8.1", "Server 2012 R2"},
    {0xA00, "10", "Server 2016"}, {0xA00, "10", "Server 2019"},
    {0xA00, "11", "Server 2022"},
};

struct ReleaseRow {
  uint16_t build;
  int number;        // printed with "%d" when text is null
  const char* text;
};

// The build must match exactly, so one that falls between two rows gets no release. Texts may
// repeat, as 21H2 does for 19044, 20348 and 22000.
const ReleaseRow kWindowsReleaseTable[20] = {
    {10240, 1507, nullptr},  {10586, 1511, nullptr},  {14393, 1607, nullptr},  {15063, 1703, nullptr},
    {16299, 1709, nullptr},  {17134, 1803, nullptr},  {17763, 1809, nullptr},  {18362, 1903, nullptr},
    {18363, 1909, nullptr},  {19041, 2004, nullptr},  {19042, 0, "20H2"},      {19043, 0, "21H1"},
    {19044, 0, "21H2"},      {19045, 0, "22H2"},      {20348, 0, "21H2"},      {22000, 0, "21H2"},
    {22621, 0, "22H2"},      {22631, 0, "23H2"},      {26100, 0, "24H2"},      {26200, 0, "25H2"},
};

constexpr uint8_t kWorkstation = 1;

std::atomic<int> g_wow64{-1};
std::atomic<int> g_version{-1};
std::atomic<int64_t> g_kernel32{-1};
// Holds the build shifted left by 16, up to 0xFFFF0000, so it needs 64 bits to stay apart from -1.
std::atomic<int64_t> g_build{-1};


uint64_t ReadKernel32Version(const std::string& path) {
  uint64_t version = 0;
  return Facts().FileVersion(path, &version) ? version : 0;
}

// Returns 0 both when a needed fact is missing and when the file agrees with the reported major
// and minor; only a difference gives a version.
uint64_t ComputeKernel32Version() {
  std::string path;
  if (!Facts().Kernel32Path(&path) || path.empty() || path.size() > 260) return 0;
  const uint64_t file = ReadKernel32Version(path);
  if (!file) return 0;
  VersionRecord reported;
  if (!Facts().ReportedVersion(&reported, false)) return 0;
  const uint64_t fileMajor = file >> 48, fileMinor = (file >> 32) & 0xFFFF;
  if (fileMajor == reported.major && fileMinor == reported.minor) return 0;
  const uint32_t build = ReadCurrentBuild();
  // Replaces bits 16-31 alone and keeps the revision: 10.0.19041.3570 with registry build 19045
  // becomes 10.0.19045.3570.
  if (build) return (file & ~(uint64_t{0xFFFF} << 16)) | build;
  return file;
}

}  // namespace

void ResetCaches() {
  g_wow64 = -1;
  g_version = -1;
  g_kernel32 = -1;
  g_build = -1;
}

int DetectWindows64Bit() {
  int cached = g_wow64.load();
  if (cached >= 0) return cached;
  int flag = 0;
  cached = Facts().Wow64(&flag) && flag ? 1 : 0;
  g_wow64 = cached;
  return cached;
}

int DetectWindowsVersion() {
  int cached = g_version.load();
  if (cached >= 0) return cached;
  uint32_t answer = 0;
  if (!Facts().ShortVersion(&answer)) answer = 0;
  // Swaps the two low bytes so that major stands above minor: 0x23F00206 becomes 0x23F00602.
  const uint32_t major = answer & 0xFF, minor = (answer >> 8) & 0xFF;
  cached = static_cast<int>((answer & 0xFFFF0000u) | major << 8 | minor);
  // With bit 31 set the answer is negative and would read as not yet known, so it is returned but
  // computed again next time.
  if (cached >= 0) g_version = cached;
  return cached;
}

uint32_t ReadCurrentBuild() {
  int64_t cached = g_build.load();
  if (cached >= 0) return static_cast<uint32_t>(cached);
  std::string text;
  uint32_t build = 0;
  if (Facts().CurrentBuildText(&text) && !text.empty()) {
    bool digits = true;
    for (char c : text) {
      // Testing build before it grows stops a long text from wrapping 32 bits: 99999999999 ends at
      // its sixth digit.
      if (c < '0' || c > '9' || build > 0xFFFF) {
        digits = false;
        break;
      }
      build = build * 10 + static_cast<uint32_t>(c - '0');
    }
    // Catches a last digit that passes the limit, as in 70000; 19045 becomes 0x4A650000. A refused
    // text is cached as 0 too.
    build = digits && build <= 0xFFFF ? build << 16 : 0;
  }
  g_build = build;
  return build;
}

uint64_t DetectWindowsVersionKernel32() {
  int64_t cached = g_kernel32.load();
  if (cached >= 0) return static_cast<uint64_t>(cached);
  const uint64_t answer = ComputeKernel32Version();
  // A version with the top bit set would read as "not yet known".
  if (static_cast<int64_t>(answer) >= 0) g_kernel32 = static_cast<int64_t>(answer);
  return answer;
}

// Version 0 asks for the library's version, one with bit 63 set for the reported record, and other
// values are used as given. A negative server or servicePack is filled from the record when there
// is one. Returns the length without the terminator.
int GetWindowsName(char* out, int size, uint64_t version, int server, int servicePack) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  // A system that is not Windows names itself, when its version is to be
  // detected; a version given by the caller is named by the table.
  std::string own;
  if ((version == 0 || static_cast<int32_t>(version >> 32) < 0) && Facts().SystemName(&own)) {
    own = own.substr(0, static_cast<size_t>(size - 1));
    std::memcpy(out, own.c_str(), own.size() + 1);
    return static_cast<int>(own.size());
  }
  VersionRecord record;
  bool available = Facts().ReportedVersion(&record, true);
  // What a failed read leaves: an empty record.
  if (!available) record = VersionRecord{0, 0, 0, 0, 0, false};
  uint32_t major, minor, build;
  if (version == 0) {
    const uint64_t kernel = DetectWindowsVersionKernel32();
    if (kernel == 0 || static_cast<int64_t>(kernel) < 0) return 0;
    major = static_cast<uint32_t>(kernel >> 48);
    minor = static_cast<uint32_t>((kernel >> 32) & 0xFFFF);
    build = static_cast<uint32_t>((kernel >> 16) & 0xFFFF);
  } else if (static_cast<int32_t>(version >> 32) < 0) {
    major = record.major;
    minor = record.minor;
    build = record.build;
  } else {
    major = static_cast<uint32_t>(version >> 48);
    minor = static_cast<uint32_t>((version >> 32) & 0xFFFF);
    build = static_cast<uint32_t>((version >> 16) & 0xFFFF);
    available = true;
  }
  uint32_t key = (major & 0xFF) << 8 | (minor & 0xFF);
  // Without this the masks would let 262.1 pass for 6.1.
  if (major > 0xFF || minor > 0xFF) key = 0xFFFFFFFF;
  int row = -1;
  for (int i = 9; i >= 0 && row < 0; --i)
    if (kWindowsNameTable[i].key == key) row = i;
  std::string name;
  if (row >= 0) {
    const ReleaseRow* release = nullptr;
    // With both values given by the caller this block is skipped, so 10.0.19045 with 0 and 0 is
    // plain Windows 10, without a release.
    if (server < 0 || servicePack < 0) {
      if (available) {
        if (server < 0) server = record.productType != kWorkstation ? 1 : 0;
        if (servicePack < 0) servicePack = record.servicePackMajor;
      }
      if (key == 0xA00)
        for (const ReleaseRow& r : kWindowsReleaseTable)
          if (r.build == build) release = &r;
      if (server > 0) {
        if (build == 17763) {
          row = 10;
          release = nullptr;
        } else if (build == 20348) {
          row = 11;
        }
      } else if (server == 0 && key == 0xA00 && build >= 22000) {
        // Windows 11 still has version 10.0, so the build decides.
        key = 0xB00;
        row = 11;
      }
    }
    // Without a record the unknown values stay negative, and the fallback form below is used.
    if (server >= 0 && servicePack >= 0) {
      const NameRow& r = kWindowsNameTable[row];
      std::string tail;
      char part[64];
      if (servicePack >= 1) {
        std::snprintf(part, sizeof part, " (SP%d)", servicePack);
        tail = part;
      } else if (release) {
        if (release->text) {
          std::snprintf(part, sizeof part, " (%s)", release->text);
        } else {
          char number[16];
          std::snprintf(number, sizeof number, "%d", release->number);
          std::snprintf(part, sizeof part, " (%s)", number);
        }
        tail = part;
      }
      name = std::string("Windows ") + (server ? r.server : r.workstation) + (key == 0x502 && record.r2 ? " R2" : "") + tail;
    }
  }
  if (name.empty()) {
    char buildPart[64] = "";
    if (available)
      std::snprintf(buildPart, sizeof buildPart, " build %u%s", build,
                    record.productType != kWorkstation ? " (serwerowy)" : "");
    char text[128];
    // The minor prints in hexadecimal, so 6.10 reads 6.a.
    std::snprintf(text, sizeof text, "Windows %u.%x%s", major, minor, buildPart);
    name = text;
  }
  const size_t length = std::min(name.size(), static_cast<size_t>(size - 1));
  std::memcpy(out, name.data(), length);
  out[length] = 0;
  return static_cast<int>(length);
}

}  // namespace halbrek

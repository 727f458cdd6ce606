#pragma once
// Every fact of the system the detector reads comes through this one seam:
// the process's 64-bit flag, the version the system reports, its system
// file's version and the registry's current build. By default the running
// system answers (RunningSystemFacts); the tests put in facts of their own
// or name a facts file with the setting HALBREK_TEST_FACTS.
#include <cstdint>
#include <string>
#include <utility>

namespace halbrek {

// The system's extended-version record.
struct VersionRecord {
  uint32_t major = 0, minor = 0, build = 0;
  uint8_t productType = 1;       // 1 workstation, 2 domain controller, 3 server
  uint16_t servicePackMajor = 0;
  bool r2 = false;               // 5.2: the R2 release is reported
};

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  // The IsWow64Process flag of this process; false when it cannot be had.
  virtual bool Wow64(int* flag) = 0;
  // The system's short version answer (major in the low byte, minor in the
  // next, build and platform bit in the high word).
  virtual bool ShortVersion(uint32_t* answer) = 0;
  // The full path of the loaded system library "Kernel32".
  virtual bool Kernel32Path(std::string* path) = 0;
  // The fixed file version of a file (the long version layout).
  virtual bool FileVersion(const std::string& path, uint64_t* version) = 0;
  // The extended-version record: basic (versions and build) or full (with
  // product type and service pack).
  virtual bool ReportedVersion(VersionRecord* record, bool full) = 0;
  // The registry's "CurrentBuild" under the version key, as stored (at most
  // 100 bytes are read).
  virtual bool CurrentBuildText(std::string* text) = 0;
  // The system's own readable name where it is not Windows (the name table
  // does not apply); false when the facts give none.
  virtual bool SystemName(std::string*) { return false; }
};

// The running system: a 32-bit process on a 64-bit kernel is the 64-bit
// flag; the kernel's release (uname: major.minor.patch) is the reported
// version; the system file is os-release (osRelease), its VERSION_ID the
// file version and its PRETTY_NAME the system's name; a workstation, no
// service pack, no registry.
class RunningSystemFacts : public SystemFacts {
 public:
  explicit RunningSystemFacts(std::string osRelease = "/etc/os-release") : osRelease_(std::move(osRelease)) {}
  bool Wow64(int* flag) override;
  bool ShortVersion(uint32_t* answer) override;
  bool Kernel32Path(std::string* path) override;
  bool FileVersion(const std::string& path, uint64_t* version) override;
  bool ReportedVersion(VersionRecord* record, bool full) override;
  bool CurrentBuildText(std::string* text) override;
  bool SystemName(std::string* name) override;

 private:
  std::string osRelease_;
};

// A value of an os-release text ("KEY=value", the value perhaps quoted);
// empty when absent.
std::string OsReleaseValue(const std::string& text, const std::string& key);

// The facts in use: the injected ones, else those of the facts file named by
// HALBREK_TEST_FACTS when it reads, else the running system's.
SystemFacts& Facts();
// Tests and the demo put their own facts in (null: back to the default).
// The caches start again.
void SetSystemFacts(SystemFacts* facts);

// Facts read from text: one "name=value" a line, names
//   wow64, shortversion, kernel32, fileversion (a.b.c.d), reported (a.b.c),
//   producttype, servicepack, r2, currentbuild
// a name that is absent is a fact the system does not give. False with the
// line number when a line does not read.
class TextFacts : public SystemFacts {
 public:
  bool Parse(const std::string& text, int* badLine = nullptr);
  bool Wow64(int* flag) override;
  bool ShortVersion(uint32_t* answer) override;
  bool Kernel32Path(std::string* path) override;
  bool FileVersion(const std::string& path, uint64_t* version) override;
  bool ReportedVersion(VersionRecord* record, bool full) override;
  bool CurrentBuildText(std::string* text) override;

 private:
  bool hasWow64_ = false, hasShort_ = false, hasKernel32_ = false, hasFile_ = false, hasReported_ = false,
       hasBuild_ = false;
  int wow64_ = 0;
  uint32_t short_ = 0;
  std::string kernel32_, build_;
  uint64_t file_ = 0;
  VersionRecord reported_;
};

}  // namespace halbrek

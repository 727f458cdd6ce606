#pragma once
// The host's query function and a fixture that puts the plug-in's state
// back after each test (the module stopped when a start was wired in); the
// module runs in a temporary data folder, so its log never lands in the
// current folder.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "hostapi/trubek.h"
#include "module/core/plugin.h"
#include "module/core/tests/log_fixture.h"
#include "platform/library.h"

namespace mesora::test {

inline std::string Utf8(const char* mazovia) {
  char out[4096];
  int n = trubek_Convert(trubek::kMazovia, trubek::kUtf8, mazovia, -1, out, sizeof out);
  return std::string(out, n < 0 ? 0 : n);
}

inline HostQueryFn HostQuery() {
  static platform::LibraryHandle core = platform::LoadedLibrary("liblodrik.so", "lodrik");
  return reinterpret_cast<HostQueryFn>(platform::GetProcAddress(core, 30006u));
}

// The slot of a host function by its ordinal, -1 when none binds it.
inline int SlotOfOrdinal(unsigned ordinal) {
  for (int i = 0; i < hostapi::kSlotCount; ++i)
    if (hostapi::kSlotInfo[i].ordinal == ordinal) return i;
  return -1;
}

class PluginTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    saved_ = Plugin().missingCount;
    HostTestClearBoxes(0);
  }
  void TearDown() override {
    PluginState& p = Plugin();
    if (p.moduleStop) p.moduleStop();
    p.missingCount = saved_;
    p.startAttempted = false;
    p.configEntry = nullptr;
    p.lastFeatureAnswer = 0xFFFFFFFF;
    ClearRecordSizeMismatches();
    HostTestClearBoxes(0);
    DataFolderTest::TearDown();
  }
  int saved_ = 0;
};

}  // namespace mesora::test

#pragma once
// The plug-in's outer face: module-wide state, the exports by ordinal and the
// compatibility checks.
#include <cstdint>
#include <vector>

#include "hostapi/types.h"
#include "platform/library.h"

namespace mesora {

struct RecordSizeMismatch {
  int32_t moduleSize;
  int32_t hostSize;  // 0 when the host has no such table
  const char* tableName;
};

struct PluginState {
  platform::LibraryHandle moduleHandle = nullptr;
  char modulePath[300] = {};
  const char* moduleFileName = modulePath;
  platform::LibraryHandle hostCore = nullptr;
  HostQueryFn hostQuery = nullptr;
  int (*runEntry)() = nullptr;
  int (*configEntry)(void*) = nullptr;
  // The module's start and stop, installed by the start-up wiring above the
  // subsystems when the library loads; without them the entry refuses.
  int (*moduleStart)() = nullptr;
  int (*moduleStop)() = nullptr;
  bool startAttempted = false;
  uint32_t lastFeatureAnswer = 0xFFFFFFFF;
  int missingCount = 0;
  uint16_t missingOrdinals[8] = {};
  std::vector<RecordSizeMismatch> sizeMismatches;
  bool loadRefused = false;  // the host refused the key-field table at load
};

PluginState& Plugin();

// Stores the module's own handle and path and binds the host core (its query
// function, taken by export number 30006).
void BindHostCore();
void SetModulePath(const char* path);
// Appends a record-size mismatch once per table name.
void AddRecordSizeMismatch(int32_t moduleSize, int32_t hostSize, const char* tableName);
void ClearRecordSizeMismatches();

int CheckHostFeatures(int mask, char* out, int size);
int CheckMissingHostFunctions(char* out, int size);
int CheckRecordSizes(char* out, int size);
int CheckModuleDate(uint32_t hostDate, uint32_t moduleDate, int exact, char* out, int size);
int CheckModuleBuildDate();
int QueryHostCode3();
void RunCompatibilityChecks();

// The five exports, callable in-process by the tests.
int PluginEntry(HostQueryFn query, ModuleNameRecord* record);
int PluginVerify(int show);
int PluginRunEntry();
int PluginConfigEntry(void* argument);
int PluginProbe(int32_t ignored);

}  // namespace mesora

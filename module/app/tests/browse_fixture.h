/*
 * Calls a register's installed list callback directly on rows held in memory, and prepares the
 * data folder and hooks such a call needs. FakeList owns the rows, while the current row lives in
 * the module's shared descriptor, so At writes there and the destructor puts the old positions
 * back. Press passes the same count, row pointers and reload field on each call, so what one key
 * changes is there for the next. Browse installs the type hook before the callbacks and clears
 * scripts and denials on both sides of a test.
 */
#pragma once
// A list window's state as the host hands it to a register's callback, and
// a data folder with the module's registers for the callbacks' tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "hostapi/safefile.h"
#include "module/app/browse_callbacks.h"
#include "module/core/register_catalogue.h"
#include "module/core/registers.h"
#include "module/operators/tests/operators_fixture.h"

namespace mesora::test {

using namespace listkey;

// One list window's state as the host hands it to a callback.
struct FakeList {
  explicit FakeList(int descriptorId, int recordSize, int rows)
      : descriptor(ModuleDescriptor(descriptorId)), size(recordSize), storage(static_cast<size_t>(rows)) {
    for (auto& r : storage) r.assign(static_cast<size_t>(recordSize), 0);
    // These point into the rows' own buffers, so a row must not be resized once the list is built.
    for (auto& r : storage) pointers.push_back(r.data());
    count = rows;
    saved = *descriptor;
    descriptor->listPos50 = descriptor->listPos54 = descriptor->listPos58 = 0;
  }
  ~FakeList() {
    descriptor->listPos50 = saved.listPos50;
    descriptor->listPos54 = saved.listPos54;
    descriptor->listPos58 = saved.listPos58;
  }
  void At(int row) { descriptor->listPos58 = row; }
  template <typename T>
  T* Row(int row) {
    return reinterpret_cast<T*>(storage[static_cast<size_t>(row)].data());
  }
  // Sends one key to the callback and returns its answer. The callback gets the address of count
  // and reload, so a test reads both afterwards; a table it hands back is freed here and must come
  // from malloc.
  int Press(int code, int registerType, short editKind = 0) {
    RegisterBrowseCallback cb = InstalledBrowseCallback(descriptor->registerId & 0xFFFF);
    int* table = nullptr;
    // An empty before means the callback gets null instead of an earlier record.
    const int answer = cb(code, registerType, &count, pointers.data(), before.empty() ? nullptr : before.data(),
                          descriptor, &table, dataFile, nullptr, editKind, &reload);
    std::free(table);
    return answer;
  }
  RegisterDescriptor* descriptor;
  RegisterDescriptor saved;
  int size;
  std::vector<std::vector<uint8_t>> storage;
  std::vector<void*> pointers;
  std::vector<uint8_t> before;
  int count = 0;
  short reload = 0;
  FILE* dataFile = nullptr;
};

inline std::string ListLog() { return HostTestListLog(1); }

class Browse : public test::OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    InstallRegisterTypeHook();
    InstallBrowseCallbacks();
    HostTestDenyRights("");
    HostTestDenyRegisters("");
    HostTestListLog(1);
    HostTestSetDialogScript(nullptr);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestDialogFailures(1);
    HostTestDenyRights("");
    HostTestQueueInputText("");
    HostTestListLog(1);
    RemoveCatalogueHooks();
    OperatorsFolderTest::TearDown();
  }
  std::string RegisterName(int type, int number = 0) {
    char name[260] = {};
    HostOpenRegister(type, nullptr, name, number);
    return name;
  }
  // A failed assertion here leaves only this helper; the test itself runs on.
  void Append(int type, int descriptorId, const void* record, int number = 0) {
    const std::string name = RegisterName(type, number);
    ASSERT_EQ(Nowy_rekord(nullptr, nullptr, nullptr, nullptr, name.c_str(), type, BoundModuleDescriptor(descriptorId),
                          record, hostapi::kAppendOpenByHost),
              0);
  }
  // The register's data file as a list holds it open.
  FILE* OpenStored(SAFEFILE* data, int type, int descriptorId, int number = 0) {
    // The file belongs to the caller's SAFEFILE, which must outlive the use of the returned
    // pointer.
    int32_t count = 0;
    OpenRegisterFile(data, type, RegisterName(type, number).c_str(), BoundModuleDescriptor(descriptorId), &count);
    return data->Get();
  }
  // A null text becomes an empty string, since std::string cannot be built from null.
  std::string Box(int i) { return HostTestBoxText(i, 1) ? HostTestBoxText(i, 1) : ""; }
};

}  // namespace mesora::test

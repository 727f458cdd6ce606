#pragma once
// A temporary data folder (INI store, data items, wording file) for one
// kiosk test, the module's templates handed to the host, the language back
// to Polish afterwards.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "module/core/tests/log_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

class KioskTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostSetCurrentLanguage("pl");
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestClearBoxes(0);
    HostSetCurrentLanguage("pl");
    DataFolderTest::TearDown();
  }
  std::string Ini() const { return Read(folder_ / "Lodrik.INI"); }
};

}  // namespace mesora::test

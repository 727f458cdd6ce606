#pragma once
// A data folder with the operators' registers and the module's templates
// handed to the host, for screens run from a dialog script; the script,
// its failures and the picture folder are cleared around each test.
#include <gtest/gtest.h>

#include <string>

#include "hostapi/host_slots.h"
#include "module/operators/tests/operators_fixture.h"
#include "module/templates/templates.h"

namespace mesora::test {

class ScriptedScreenTest : public OperatorsFolderTest {
 protected:
  void SetUp() override {
    OperatorsFolderTest::SetUp();
    ASSERT_EQ(HostSetTemplateBlock(GetDialogTemplateBlock()), 0);
    HostTestSetDialogScript(nullptr);
    HostTestDialogFailures(1);
  }
  void TearDown() override {
    HostTestSetDialogScript(nullptr);
    HostTestSetPictureFolder(nullptr);
    HostTestDialogFailures(1);
    OperatorsFolderTest::TearDown();
  }
};

// The entry of a menu table with that caption, in any submenu.
inline const HostMenuItem* MenuEntry(const HostMenuItem* table, const std::string& caption) {
  for (const HostMenuItem* e = table; e && e->caption; ++e) {
    if (e->handler && caption == e->caption) return e;
    if (const HostMenuItem* inner = MenuEntry(e->submenu, caption)) return inner;
  }
  return nullptr;
}

}  // namespace mesora::test

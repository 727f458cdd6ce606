#pragma once
// A data folder for tests of the operators: station "KASA1", no boxes
// shown yet, the module's registers known to the host.
#include "hostapi/host_slots.h"
#include "module/core/register_catalogue.h"
#include "module/core/tests/log_fixture.h"

namespace mesora::test {

class OperatorsFolderTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    HostTestSetComputerName("KASA1");
    HostTestClearBoxes(0);
    RegisterDescriptorsWithHost();
  }
};

}  // namespace mesora::test

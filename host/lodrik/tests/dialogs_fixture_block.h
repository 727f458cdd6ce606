#pragma once
// The dialog runtime's test templates (dialogs_fixture.dlg, compiled by the
// build) as the host's template block.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/lodrik/dialogs/templates.h"

namespace lodrik::test {

inline ::testing::AssertionResult StoreDialogsFixture() {
  // The host keeps pointers into the block: it lives as long as the program.
  static const std::vector<uint8_t> block = [] {
    std::ifstream in(MESORA_DIALOGS_FIXTURE_BIN, std::ios::binary);
    return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }();
  if (block.empty()) return ::testing::AssertionFailure() << "no " << MESORA_DIALOGS_FIXTURE_BIN;
  TemplateBlockTrailer trailer{{'D', 'L', 'G', '0'}, block.data(), nullptr, 0, nullptr};
  if (StoreTemplateBlock(&trailer) != 0) return ::testing::AssertionFailure() << "the block was refused";
  return ::testing::AssertionSuccess();
}

}  // namespace lodrik::test

#pragma once
// A data folder for the document tests: the order folder of the order
// tests, and readers of the documents the host's registers hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/billing/documents.h"
#include "module/orders/tests/order_fixture.h"

namespace mesora::test {

class DocumentFolderTest : public OrderFolderTest {
 protected:
  void SetUp() override {
    OrderFolderTest::SetUp();
    HostTestFailDocumentStep(0, 0);
  }
  void TearDown() override {
    HostTestFailDocumentStep(0, 0);
    OrderFolderTest::TearDown();
  }

  // A warehouse line (warehouse 1) of an order, sent to the kitchen.
  static OrderItemRecord Goods(const char* name, int16_t product, int32_t quantity, double price, int16_t item = 0) {
    OrderItemRecord l = Line(name, product, quantity, price);
    l.NrMag = 1;
    l.NrTowaru = item;
    l.IloscKuchnia = quantity;
    std::strcpy(l.Jm, "szt.");
    return l;
  }
  // The documents of a kind as stored: headers and their lines.
  template <class Header, class Line>
  struct Stored {
    Header header;
    std::vector<Line> lines;
  };
  template <class Header, class Line>
  static std::vector<Stored<Header, Line>> Documents(int kind) {
    std::vector<Stored<Header, Line>> out;
    const int n = HostTestDocumentCount(kind);
    for (int i = 0; i < n; ++i) {
      Stored<Header, Line> d{};
      const int lines = HostTestReadDocument(kind, i, &d.header, sizeof d.header, nullptr, 0);
      d.lines.resize(static_cast<size_t>(lines > 0 ? lines : 0));
      HostTestReadDocument(kind, i, &d.header, sizeof d.header, d.lines.data(), lines);
      out.push_back(std::move(d));
    }
    return out;
  }
  // The module log so far (UTF-8).
  std::string ModuleLog() const {
    std::ifstream in(folder_ / "LOG" / "MESORA.LOG", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    return log.str();
  }
  // Files of the data folder whose names end in the extension.
  int FilesEndingIn(const std::string& extension) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder_)) {
      const std::string name = e.path().filename().string();
      if (name.size() >= extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
        ++n;
    }
    return n;
  }
};

}  // namespace mesora::test

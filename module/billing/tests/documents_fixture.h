#pragma once
// A data folder for the document tests: the order folder of the order
// tests, and readers of the documents the host's registers hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/billing/documents.h"
#include "module/orders/tests/order_fixture.h"
#include "tests/killharness/killharness.h"

namespace mesora::test {

// The return document of the order as give makes it when nothing cuts it,
// made in a child (the caller puts its folder back afterwards); the note
// file carries it out.
inline hostdoc::ReturnHeader ReturnMadeUncut(const std::function<int()>& give, int32_t orderIdent,
                                             const std::filesystem::path& note) {
  hostdoc::ReturnHeader whole{};
  const killharness::ChildRun run = killharness::RunInChild([&] {
    hostdoc::ReturnHeader made{};
    if (give() != 0 || !FindReturnOfOrder(orderIdent, &made)) return 1;
    std::ofstream(note) << +made.identifier << " " << +made.number << "\n";
    return 0;
  });
  EXPECT_EQ(run.answer, 0);
  std::ifstream in(note);
  int32_t identifier = 0, number = 0;
  in >> identifier >> number;
  whole.identifier = identifier;
  whole.number = number;
  return whole;
}

// What a return cut short leaves of its numbers: its document's identifier
// and number those of the return that was not cut, and the next ones drawn
// after them (none lost, none given twice).
inline std::vector<std::string> ReturnNumberProblems(const hostdoc::ReturnHeader& made,
                                                     const hostdoc::ReturnHeader& whole) {
  std::vector<std::string> out;
  if (made.identifier != whole.identifier || made.number != whole.number)
    out.push_back("return " + std::to_string(made.identifier) + " number " + std::to_string(made.number) + " (not " +
                  std::to_string(whole.identifier) + ", " + std::to_string(whole.number) + ")");
  if (const int next = HostNewDocumentId(); next != whole.identifier + 1)
    out.push_back("next identifier " + std::to_string(next));
  if (const int next = HostNextNumber(hostdoc::kReceiptReturn); next != whole.number + 1)
    out.push_back("next number " + std::to_string(next));
  return out;
}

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

// The order in its bill's header and as the host's temporary sales document.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hostapi/host_slots.h"
#include "module/orders/order_document.h"
#include "module/order_window/zamowienie2.h"
#include "module/orders/tests/order_lines_fixture.h"

namespace mesora::test {
namespace {

// The waiter already in the header wins: 2 stays although the order has operator 5. Only a 0 is
// filled from the order, while the order number is copied either way.
TEST_F(Helpers, CopyingToTheHeaderKeepsItsWaiter) {
  CZamowienie o;
  o.stoliki.operatorNumber = 5;
  o.orderNumber = 31;
  OrderHeaderRecord* h = CRachunki::Current();
  h->NrOperatora = 2;
  o.CopyToHeader();
  EXPECT_EQ(+h->NrOperatora, 2);
  EXPECT_EQ(+h->NrZamowienia, 31);
  h->NrOperatora = 0;
  o.CopyToHeader();
  EXPECT_EQ(+h->NrOperatora, 5);
}

TEST_F(Helpers, TheOrderGoesToTheHostAsATemporaryDocument) {
  // An argument of 1 empties the host's list of documents, and 0 only reads the count.
  HostTestPassedDocumentCount(1);  // what earlier tests handed over
  CZamowienie2 w;
  w.PassOrderToHost(-4, 3, nullptr, 0, 0);
  ASSERT_EQ(HostTestPassedDocumentCount(0), 1);
  // The -1 values show up in the checks if the host leaves an output unset.
  int mode = -1, count = -1, position = -1;
  ASSERT_EQ(HostTestPassedDocument(0, -1, &mode, &count, &position, nullptr, 0), 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(count, 0) << "an order without lines passes the mode alone";

  OrderItemRecord waiting = Line("Ryba", 8, 600, 900000);
  waiting.Status = 0x1000;
  // Lines from lists 0 and 2 end up in one document, in list order. Status 0x1000 marks the dish
  // still to be weighed, so its 600 must arrive as 0.
  Put(w, 0, {Line("Zupa", 7, 2000, 120000)});
  Put(w, 2, {waiting});
  w.PassOrderToHost(0, 3, nullptr, 2, 77);
  ASSERT_EQ(HostTestPassedDocumentCount(0), 2);
  // The first document is still held, so this one has index 1. As the second argument, 0 and up
  // pick a line, -1 the header and -2 the extra line that carries the 77.
  ASSERT_EQ(HostTestPassedDocument(1, -1, &mode, &count, &position, nullptr, 0), 0);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(position, 1);
  char line[kDocumentLineSize];
  ASSERT_EQ(HostTestPassedDocument(1, 0, nullptr, nullptr, nullptr, line, sizeof line), 0);
  int32_t q = 0;
  // Numbers are copied out with memcpy because the documents are raw bytes and a field may lie at
  // an unaligned offset, such as 219 in the header.
  std::memcpy(&q, line + kDocumentLineQuantityOffset, 4);
  EXPECT_EQ(q, 2000);
  EXPECT_STREQ(line + 2, "Zupa");
  ASSERT_EQ(HostTestPassedDocument(1, 1, nullptr, nullptr, nullptr, line, sizeof line), 0);
  std::memcpy(&q, line + kDocumentLineQuantityOffset, 4);
  EXPECT_EQ(q, 0) << "a dish still to be weighed counts nothing";
  ASSERT_EQ(HostTestPassedDocument(1, -2, nullptr, nullptr, nullptr, line, sizeof line), 0);
  int32_t extra = 0;
  std::memcpy(&extra, line + kDocumentLineExtraOffset, 4);
  EXPECT_EQ(extra, 77);
  char header[kDocumentHeaderSize];
  ASSERT_EQ(HostTestPassedDocument(1, -1, nullptr, nullptr, nullptr, header, sizeof header), 0);
  int16_t kind = 0;
  std::memcpy(&kind, header + 219, 2);
  EXPECT_EQ(kind, 2);
  EXPECT_STREQ(header + 539, "3");
}

}  // namespace
}  // namespace mesora::test

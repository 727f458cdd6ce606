#pragma once
// Receipts stored in the host's document store for the batch
// fiscalisation's tests.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostapi/document_records.h"
#include "hostapi/host_slots.h"
#include "module/billing/documents.h"

namespace mesora::test {

// A stored receipt of one line (the product at the price, quantity 1): its
// identifier.
inline int32_t StoreReceipt(const char* date, uint16_t flags, int32_t product, double price) {
  using namespace hostdoc;
  SalesDocument d;
  d.kind = kReceipt;
  d.header.identifier = HostNewDocumentId();
  d.header.number = d.header.identifier;
  std::strcpy(d.header.saleDate, date);
  SalesLine l{};
  std::strcpy(l.name, "Zupa");
  std::strcpy(l.unit, "szt.");
  l.product = static_cast<int16_t>(product);
  l.quantity = 1000;
  l.netPrice = l.price = price;
  d.lines.push_back(l);
  d.AssignNumber();
  d.Total();
  d.header.flags = flags;
  d.header.billValue = price;
  EXPECT_EQ(ZapiszDokumentSprzedazyWRejestrze(d, kReceipt, kReceiptContent, ".PAR"), kDocumentWritten);
  return d.header.identifier;
}

inline uint16_t StoredReceiptFlags(int32_t identifier) {
  hostdoc::SalesHeader h{};
  std::vector<uint8_t> lines;
  EXPECT_TRUE(ReadStoredDocument(hostdoc::kReceipt, identifier, 0, &h, sizeof h, &lines, sizeof(hostdoc::SalesLine)));
  return h.flags;
}

}  // namespace mesora::test

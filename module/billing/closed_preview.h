#pragma once
// The read-only preview of a stored sales document's positions (31911).
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/dialogs.h"
#include "hostapi/document_records.h"

namespace mesora {

class CPokazDokSprzedazyZawartosc : public WDialogBase {
 public:
  // Loads the positions of the document (none when it or its position file
  // is missing).
  CPokazDokSprzedazyZawartosc(int32_t documentId, int32_t documentRegister);
  int HandleEvent(short controlId, short eventCode) override;
  intptr_t HandleSlot(int slot, short a, short b) override;
  // Row texts: -1 the count (as text), -2 the footer with the sum.
  const char* HandleEvent22(int row);
  int Run();

  int16_t cursor = 0;
  std::vector<hostdoc::SalesLine> positions;

 private:
  std::string rowText;
};

}  // namespace mesora

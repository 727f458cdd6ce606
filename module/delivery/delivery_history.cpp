// "Historia transakcji" (31910): the customer's sales documents from his
// documents file, the chosen one previewed on "Zawartość".
#include <cstdio>
#include <cstring>

#include "hostapi/dialogs.h"
#include "hostapi/host_slots.h"
#include "hostapi/registers.h"
#include "module/billing/closed_preview.h"
#include "module/delivery/customer_documents.h"
#include "module/delivery/delivery_form.h"
#include "module/inc/host_edge.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {

// Gathers one customer's sales documents into an array, then runs a dialog that only reads that
// array. The dialog is asked for its rows through a callback slot, and the contents button turns
// the chosen row back into a document and opens its preview. Rows are found by index alone, so the
// array has to be filled before the dialog runs and must outlive it.
constexpr int kHistoryTemplate = 31910;
constexpr short kContents = 16642;
constexpr size_t kGrowth = 100;

class HistoryDialog : public WDialogBase {
 public:
  explicit HistoryDialog(const GrowableArray<CustomerDocumentRecord>& documents) : documents_(documents) {}
  int HandleEvent(short id, short event) override {
    return GuardedDialogEvent(id, event, [&] { return Event(id, event); });
  }
  // An index of -1 asks for the number of rows, 0 and up for the text of one row; an index out of
  // range gets 0. The text is built in row_, so each answer overwrites the one before it.
  intptr_t HandleSlot(int slot, short a, short b) override {
    if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
    return GuardedCallback<intptr_t>(0, [&]() -> intptr_t {
      if (a == -1) return static_cast<intptr_t>(documents_.size());
      if (a < 0 || static_cast<size_t>(a) >= documents_.size()) return 0;
      const CustomerDocumentRecord& d = documents_[static_cast<size_t>(a)];
      // Values are held in ten-thousandths: 123400 is shown as 12.34. A carriage return closes
      // each column, and a text too long for row_ is cut.
      std::snprintf(row_, sizeof row_, "%d\r%s\r%s\r%.2f\r", a + 1, FieldText(d.date).c_str(),
                    FieldText(d.numberText).c_str(), d.value / 10000.0);
      return reinterpret_cast<intptr_t>(row_);
    });
  }
  int16_t row = 0;

 private:
  int Event(short id, short event) {
    MESORA_TRACE(-811121);
    if (event != dialogs::kCommand || id != kContents) return dialogs::kDefault;
    // Brings the list's current choice into row; it may still point at nothing, as with an empty
    // list, hence the range check after it.
    HostUpdateDialogData(&row, dialogs::kControlsToData);
    if (row < 0 || static_cast<size_t>(row) >= documents_.size()) return dialogs::kHandled;
    const CustomerDocumentRecord& d = documents_[static_cast<size_t>(row)];
    CPokazDokSprzedazyZawartosc preview(d.documentId, d.documentRegister);
    preview.Run();
    return dialogs::kHandled;
  }
  const GrowableArray<CustomerDocumentRecord>& documents_;
  char row_[160] = {};
};

}  // namespace

int LoadCustomerDocuments(int32_t customer, GrowableArray<CustomerDocumentRecord>& out) {
  MESORA_TRACE(-811122);
  out.Free();
  char file[260] = {};
  if (customer <= 0 || !HostBuildRegisterFileName(customer, file, "MMM", ".KON", 0)) return 0;
  if (HostFileExists(file) != 0) return 1;
  CustomerDocumentRecord r{};
  RegisterDescriptor d{};
  d.recordSize = sizeof r;
  d.currentRecord = &r;
  void* scan = HostOpenRegisterScan(file, &d, 0);
  if (!scan) return 0;
  int answer = 1;
  while (HostNextRegisterRecord(scan) == 1) {
    if (r.kind != 1 && r.kind != 3 && r.kind != 5 && r.kind != 50) continue;
    // A failed append leaves the loop with break, not return, so that the scan is still closed;
    // the documents gathered so far stay in out.
    if (!out.Append(r, kGrowth, "LoadCustomerDocuments", "dokumenty")) {
      answer = 0;
      break;
    }
  }
  HostCloseRegisterScan(scan);
  return answer;
}

int ShowCustomerHistory(int32_t customer) {
  MESORA_TRACE(-811123);
  if (customer <= 0) return 0;
  GrowableArray<CustomerDocumentRecord> documents;
  LoadCustomerDocuments(customer, documents);
  HistoryDialog dialog(documents);
  return RunDialogWithSlots(&dialog, kHistoryTemplate, &dialog.row, 2);
}

}  // namespace mesora

// The preview of a stored sales document: quantity, name, value and
// discount of each position.
#include "module/billing/closed_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/billing/closed_list.h"
#include "module/billing/documents.h"
#include "module/inc/host_edge.h"
#include "module/inc/list_paging.h"
#include "module/inc/run_dialog.h"
#include "module/inc/text_field.h"
#include "module/inc/trace.h"

namespace mesora {

namespace {
constexpr int kFooter = 0x5802;
constexpr int kPagingKeys[] = {0x8400, 0x4900, 0x5100, 0x7600, 0x4F00};
// Byte offset of a second value inside a SalesLine, read raw, so it must move whenever that
// record's layout does.
constexpr size_t kSecondValueAt = 176;

// Gives the larger of the line's two stored values. The second is copied out with memcpy because
// it is reached by byte offset, which need not suit a double's alignment.
double ShownValue(const hostdoc::SalesLine& p) {
  double second;
  std::memcpy(&second, reinterpret_cast<const char*>(&p) + kSecondValueAt, sizeof second);
  return std::max(+p.value, second);
}
}  // namespace

// A zero identifier or a failed read leaves positions empty, so the window then shows no rows and
// a sum of 0.00.
CPokazDokSprzedazyZawartosc::CPokazDokSprzedazyZawartosc(int32_t documentId, int32_t documentRegister) {
  MESORA_TRACE(-24050);
  hostdoc::SalesHeader header;
  std::vector<uint8_t> lines;
  if (documentId == 0 || !ReadStoredDocument(documentRegister, documentId, 0, &header, sizeof header, &lines,
                                             sizeof(hostdoc::SalesLine)))
    return;
  // The division drops a trailing partial record, and the copy below takes just the whole ones.
  positions.resize(lines.size() / sizeof(hostdoc::SalesLine));
  if (!positions.empty()) std::memcpy(positions.data(), lines.data(), positions.size() * sizeof(hostdoc::SalesLine));
}

// The text lives in rowText, so the returned pointer holds only until the next call.
const char* CPokazDokSprzedazyZawartosc::HandleEvent22(int row) {
  MESORA_TRACE(-24051);
  if (row == -1) {
    rowText = std::to_string(positions.size());
  } else if (row == -2) {
    double sum = 0;
    for (const auto& p : positions) sum += ShownValue(p);
    rowText = TextPrintf("Suma: %.2f", sum / 10000.0);
  } else if (row >= 0 && row < static_cast<int>(positions.size())) {
    const hostdoc::SalesLine& p = positions[static_cast<size_t>(row)];
    // Columns end with \r. Values are kept in ten-thousandths, quantity and discount in
    // thousandths: 123400 shows as 12.34, a quantity of 1500 as 1.5.
    rowText = TextPrintf("%d\r%g\r%s\r%.2f\r%.2f\r", row + 1, p.quantity / 1000.0, FieldText(p.name).c_str(),
                         ShownValue(p) / 10000.0, p.discount / 1000.0);
  } else {
    rowText.clear();
  }
  return rowText.c_str();
}

int CPokazDokSprzedazyZawartosc::HandleEvent(short controlId, short eventCode) {
  MESORA_TRACE(-24052);
  return GuardedDialogEvent(controlId, eventCode, [&]() -> int {
    if (eventCode == dialogs::kStart) {
      HostSetControlColor(0x460A, 0xC866AA4D);
      HostSetControlText(kFooter, HandleEvent22(-2));
      return dialogs::kDefault;
    }
    if (eventCode != dialogs::kCommand) return dialogs::kDefault;
    // Without the unsigned cast 0x8400 would arrive as -31744 and never match its entry in
    // kPagingKeys.
    const int id = static_cast<unsigned short>(controlId);
    for (int key : kPagingKeys)
      if (id == key) return PageList(id) ? 0x4001 : dialogs::kHandled;
    return id == 0x460A ? dialogs::kHandled : dialogs::kDefault;
  });
}

intptr_t CPokazDokSprzedazyZawartosc::HandleSlot(int slot, short a, short b) {
  MESORA_TRACE(-24053);
  if (slot != dialogs::kEventSlot + 1) return WDialogBase::HandleSlot(slot, a, b);
  return GuardedCallback(intptr_t{0}, [&]() -> intptr_t {
    // The count goes back here as a number, while other rows return a text pointer cast to
    // intptr_t.
    if (a == -1) return static_cast<intptr_t>(positions.size());
    return reinterpret_cast<intptr_t>(HandleEvent22(a));
  });
}

int CPokazDokSprzedazyZawartosc::Run() {
  MESORA_TRACE(-24054);
  return RunDialogWithSlots(this, 31911, &cursor, 2);
}

void ShowSalesDocumentContents(int32_t documentId, int32_t documentRegister) {
  MESORA_TRACE(-24055);
  // The positions are read before the dialog opens and go with this local object when Run returns.
  CPokazDokSprzedazyZawartosc window(documentId, documentRegister);
  window.Run();
}

}  // namespace mesora

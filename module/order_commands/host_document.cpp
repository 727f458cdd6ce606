// The order handed to the host as a temporary sales document from the
// order window.
#include "module/orders/order_document.h"

#include <cstdio>
#include <cstring>

#include "hostapi/host_slots.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {
namespace {

constexpr uint16_t kWeightToConfirm = 0x1000;

using document_fields::PutAt;
using document_fields::PutTextAt;

}  // namespace

// A lineOrMode from 0 up is the index of the chosen line in the given list, with mode 0. A
// negative one carries the mode and chooses no line: -3 gives mode 3.
void CZamowienie2::PassOrderToHost(int lineOrMode, int operatorNumber, const int* lineCounts, int list,
                                   int32_t extra) {
  MESORA_TRACE(-31248);
  RegisterDescriptor* headerDescriptor = HostGetRegisterDescriptor(44);
  RegisterDescriptor* lineDescriptor = HostGetRegisterDescriptor(45);
  if (!headerDescriptor || !lineDescriptor) return;
  const int* cs = lineCounts ? lineCounts : counts;
  const int mode = lineOrMode < 0 ? -lineOrMode : 0;
  int total = 0;
  for (int l = 0; l < 3; ++l) total += cs[l];
  // An empty order sends code 4 with no document.
  if (total == 0) {
    HostPassOrderDocument(4, nullptr, 0, nullptr, 0, nullptr);
    return;
  }
  // The buffers are static and keep the previous call's bytes, so both are zeroed each time.
  static char header[kDocumentHeaderSize];
  static char spare[kDocumentLineSize];
  std::memset(header, 0, sizeof header);
  std::memset(spare, 0, sizeof spare);
  void* lines = nullptr;
  int32_t loaded = 0;
  if (HostLoadTableRecords(&lines, total + 1, &loaded, 0, lineDescriptor, nullptr) != 1 || !lines) return;
  char today[16] = {}, now[16] = {};
  HostTodayDate(today);
  HostCurrentTime(now);
  PutAt(header, 219, static_cast<int16_t>(2));
  PutTextAt(header, 221, today, 9);
  PutTextAt(header, 230, today, 9);
  int hh = 0, mm = 0;
  std::sscanf(now, "%d:%d", &hh, &mm);
  const int minute = hh * 60 + mm;
  // Minutes since midnight: 08:05 gives 485, and midnight itself is stored as 1 instead of 0.
  PutAt(header, 544, static_cast<int16_t>(minute == 0 ? 1 : minute));
  char waiter[8];
  // Keeps the last four digits, so operator 12345 becomes 2345.
  std::snprintf(waiter, sizeof waiter, "%d", operatorNumber % 10000);
  PutTextAt(header, 539, waiter, 5);

  int added = 0, chosen = -1;
  char* at = static_cast<char*>(lines);
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < cs[l]; ++i) {
      // The slot moves on only when the host accepts the line, so a refused line is overwritten by
      // the next and numbering has no gaps.
      char* docLine = at + static_cast<size_t>(added) * kDocumentLineSize;
      OrderItemToDocumentLine(docLine, &lists[l][i], 0);
      if (lists[l][i].Status & kWeightToConfirm) {
        // Not weighed yet: it counts nothing in the document.
        PutAt(docLine, kDocumentLineQuantityOffset, static_cast<int32_t>(0));
        PutAt(docLine, kDocumentLinePriceOffset, 0.0);
        PutAt(docLine, 204, 0.0);
        PutAt(docLine, 338, 0.0);
      }
      PutAt(docLine, 513, static_cast<int16_t>(added + 1));
      if (HostAddDocumentItem(0, docLine, header, 1) == 0) {
        if (l == list && i == lineOrMode) {
          chosen = added;
          std::memcpy(spare, docLine, sizeof spare);
          PutAt(spare, kDocumentLineExtraOffset, extra);
        }
        ++added;
      }
    }
  // The chosen line's copy, carrying the extra value, is added after all the ordinary lines and is
  // not counted in added.
  if (chosen >= 0) HostAddDocumentItem(0, spare, header, 1);
  if (added > 0) {
    HostEndDocumentItems(header);
    HostCompleteDocument(lines, added, header, 0, 0);
    HostFinishDocument(header, 0, lines, added);
    HostPassOrderDocument(mode, lines, chosen, header, added, chosen >= 0 ? spare : nullptr);
  }
  HostFreeTableRecords(lines);
}

}  // namespace mesora

/*
 * Reports a caught exception on stderr and to the trace, and picks the answer for a dialog event
 * whose handling failed.
 */
#include "module/inc/host_edge.h"

#include <cstdio>
#include <exception>

#include "hostapi/dialogs.h"
#include "module/inc/trace.h"

namespace mesora {
namespace {
void Report(int functionId, const char* what) noexcept {
  std::fprintf(stderr, "Mesora: %s\n", what);
  ReportTracedException(functionId, kCppExceptionCode, what, nullptr);
}
}  // namespace

void ReportStoppedException(int functionId) noexcept {
  try {
    // Rethrows the exception being handled, so call this only inside a catch block; with none
    // active the program terminates.
    throw;
  } catch (const std::exception& e) {
    Report(functionId, e.what());
  } catch (...) {
    Report(functionId, "unknown exception");
  }
}

int DialogFailureAnswer(short controlId, short eventCode) noexcept {
  // Only closing with the cancel id gets kDefault.
  if (eventCode == dialogs::kClosing && controlId == static_cast<short>(dialogs::kCancel)) return dialogs::kDefault;
  return dialogs::kHandled;
}

}  // namespace mesora

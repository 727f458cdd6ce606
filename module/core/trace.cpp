#include "module/inc/trace.h"

#include "module/core/binding.h"

namespace mesora {

TraceFrame::TraceFrame(int functionId, const char* functionName, const void* arguments) noexcept
    : functionId_(functionId), arguments_(arguments), uncaught_(std::uncaught_exceptions()) {
  record_.functionName = functionName;
  try {
    HostTraceEnter(&frame_, functionId, arguments, &record_);
    open_ = true;
  } catch (...) {
    // A host without trace frames: the function runs untraced.
  }
}

TraceFrame::~TraceFrame() {
  if (std::uncaught_exceptions() > uncaught_) ReportTracedException(functionId_, kCppExceptionCode, nullptr, arguments_);
  if (open_) {
    try {
      HostTraceLeave(&frame_);
    } catch (...) {
    }
  }
}

void ReportTracedException(int functionId, unsigned code, const void* info, const void* arguments) noexcept {
  try {
    if (HostExceptionHandlerFn handler = HostTracedExceptionHandler(functionId, code, info, arguments)) handler();
  } catch (...) {
    // Nothing more can be done while an exception is already on its way.
  }
}

}  // namespace mesora

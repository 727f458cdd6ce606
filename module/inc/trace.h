#pragma once
// A trace frame for one module function: opened with the host on entry and
// closed on every exit. When an exception leaves the function the frame
// reports it to the host with the function's id before it travels on, as
// every function of the module catches, reports and raises again.
#include <exception>

#include "hostapi/host_slots.h"

namespace mesora {

// Reports an exception that left function `functionId` to the host and
// calls the handler the host gives back. Never throws.
void ReportTracedException(int functionId, unsigned code, const void* info, const void* arguments) noexcept;

// The code under which C++ exceptions are reported.
inline constexpr unsigned kCppExceptionCode = 0xE06D7363;

class TraceFrame {
 public:
  TraceFrame(int functionId, const char* functionName, const void* arguments = nullptr) noexcept;
  ~TraceFrame();
  TraceFrame(const TraceFrame&) = delete;
  TraceFrame& operator=(const TraceFrame&) = delete;

 private:
  HostTraceFrame frame_{};
  HostTraceRecord record_{};
  int functionId_;
  const void* arguments_;
  int uncaught_;
  bool open_ = false;
};

}  // namespace mesora

// Opens the trace frame of the current function under its id.
#define MESORA_TRACE(id) ::mesora::TraceFrame mesoraTraceFrame_((id), __func__)

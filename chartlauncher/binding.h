#pragma once
// How the chart launcher meets the host: the host core's two entries bound
// as the library loads, every other host function on its first call.
#include <stdexcept>

#include "hostapi/types.h"

namespace wykres {

// Thrown by a call of a host function the host does not have.
class UnboundHostFunction : public std::runtime_error {
 public:
  explicit UnboundHostFunction(unsigned ordinal);
  unsigned ordinal() const { return ordinal_; }

 private:
  unsigned ordinal_;
};

struct LauncherState {
  HostQueryFn hostEntry = nullptr;  // the host core's 30006, or the one export 30001 was given
  void* hostCoreSecond = nullptr;   // the host core's 30007
  char ownPath[4096] = {};          // this library's file
  unsigned missing[8] = {};         // ordinals the host lacked, for a report
  int missingCount = 0;
};
LauncherState& Launcher();

}  // namespace wykres

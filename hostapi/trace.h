#pragma once
// Trace frames: every module function opens one on entry and closes it on
// every exit. The frame and the per-function record live with the caller.
#include <cstdint>

struct HostTraceRecord {
  const char* functionName;
  int32_t calls;
};

struct HostTraceFrame {
  HostTraceFrame* previous;
  int32_t functionId;
  const void* arguments;
  HostTraceRecord* record;
};

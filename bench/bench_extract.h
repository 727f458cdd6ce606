#pragma once
// One run of the closed-bill extract as its list window's F4 makes it: the
// extract register emptied, then filled for the stored period (the period
// dialog confirmed). Answers the lines written; aborts when they are not
// `expected`.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostapi/host_slots.h"
#include "module/reports/closed_extract.h"
#include "module/core/register_catalogue.h"

namespace bench {

inline int32_t RunClosedBillExtract(const std::string& file, int64_t expected) {
  using namespace mesora;
  if (!HostWriteRegisterFile(file.c_str(), ModuleDescriptor(1280), nullptr, 0)) std::abort();
  int32_t count = 0;
  FILE* f = HostOpenRegisterFile(GASTRO_WYCIAG_ZAMKNIETYCH, file.c_str(), ModuleDescriptor(1280), &count);
  if (!f) std::abort();
  HostTestSetDialogScript("click 20481\n");
  const int32_t written = PrintClosedBillsReport(f, &count);
  std::fclose(f);
  if (written != expected) {
    std::fprintf(stderr, "extract: %d lines, %lld expected\n", written, static_cast<long long>(expected));
    std::abort();
  }
  return written;
}

}  // namespace bench

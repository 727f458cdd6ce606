#pragma once
// The benchmarks' closed-bills register: `count` receipts in time order,
// 2,000 a day, the last tenth in the current shift (not reported), the
// rest reported in earlier shifts. Aborts when it cannot be written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hostapi/host_slots.h"
#include "module/orders/rachunki.h"
#include "module/core/register_catalogue.h"

namespace bench {

inline void WriteClosedBills(const std::string& file, int count) {
  using namespace mesora;
  std::vector<ClosedBillRecord> records(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ClosedBillRecord& r = records[size_t(i)];
    std::memset(&r, 0, sizeof r);
    const int day = i / 2000;
    std::snprintf(r.DataZamkniecia, sizeof r.DataZamkniecia, "%02d.%02d.%02d", 20 + day / 336 % 10,
                  1 + day / 28 % 12, 1 + day % 28);
    const int second = (i % 2000) * 30;
    std::snprintf(r.GodzZamkniecia, sizeof r.GodzZamkniecia, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60,
                  second % 60);
    r.IdentDok = 1 + i;
    r.RodzajDok = kClosedKindReceipt;
    r.NrZamowienia = static_cast<int16_t>(1 + i % 9999);
    std::snprintf(r.NrDok, sizeof r.NrDok, "PAR %d", 1 + i % 999999);
    r.Wartosc = 10000.0 * (1 + i % 300);
    r.Gotowka = r.Wartosc;
    const bool current = i >= count - count / 10;
    r.FlagiRaportu = current ? 0 : 0x02;
    r.NrRaportuZmiany = static_cast<int16_t>(current ? 0 : 1 + day);
  }
  if (!HostWriteRegisterFile(file.c_str(), CRachunki::ClosedDescriptor(), records.data(), count)) std::abort();
}

}  // namespace bench

// The exports of libhalbrek.so, by ordinal and by name; the library needs
// no start of its own.
#include <cstdint>

#include "detector.h"

// Gives the detector's answers unmangled C names that a host can look up in the loaded library.
// The named exports forward to the ordinal ones, which call the detector, so both forms give the
// same answers from the same caches. A changed signature must be changed in both forms.
#define HALBREK_EXPORT extern "C" __attribute__((visibility("default")))

HALBREK_EXPORT int halbrek_ord_1() { return halbrek::DetectWindows64Bit(); }
HALBREK_EXPORT int halbrek_ord_2() { return halbrek::DetectWindowsVersion(); }
HALBREK_EXPORT uint64_t halbrek_ord_3() { return halbrek::DetectWindowsVersionKernel32(); }
HALBREK_EXPORT int halbrek_ord_4(char* out, int size, uint64_t version, int server, int servicePack) {
  return halbrek::GetWindowsName(out, size, version, server, servicePack);
}

HALBREK_EXPORT int detectWindows64BIT() { return halbrek_ord_1(); }
HALBREK_EXPORT int detectWindowsVersion() { return halbrek_ord_2(); }
HALBREK_EXPORT uint64_t detectWindowsVersionKernel32() { return halbrek_ord_3(); }
HALBREK_EXPORT int getWindowsName(char* out, int size, uint64_t version, int server, int servicePack) {
  return halbrek_ord_4(out, size, version, server, servicePack);
}

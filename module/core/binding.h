#pragma once
// Binding of the host functions while the library loads, the classes it
// registers with the host, and the shared exception plumbing.
#include <cstdint>
#include <stdexcept>

#include "hostapi/host_slots.h"

namespace mesora {

// Thrown by a call through a host-function slot that did not bind.
class UnboundHostFunction : public std::runtime_error {
 public:
  UnboundHostFunction(unsigned ordinal, const char* name);
  unsigned ordinal() const { return ordinal_; }

 private:
  unsigned ordinal_;
};

// Looks the ordinal up through the host connector handle and stores the
// address (null included) in the slot; a null is recorded as missing.
void* ResolveHostFunction(unsigned ordinal, void** slot);
void* ResolveHostFunctionByName(const char* name, void** slot);
void RecordMissingOrdinal(unsigned ordinal);
int RunPreloadEntry(void (*binder)());

// Sets the calling thread's structured-exception translator to the host's.
// Every thread the module starts calls it first.
void InstallExceptionTranslator();

// The 64-bit time source: the host is asked for its time function on the
// first call only.
int64_t Time64(int64_t* out = nullptr);
int Time64SourceBindings();

// Binds everything as the library loads; runs once (the library's
// earliest initialiser calls it). Public for the tests.
void BindModule();

}  // namespace mesora

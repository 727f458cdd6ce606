#pragma once
// Injected write failures of the options stores (HostTestFailOptionsStore):
// each store asks before it writes.
namespace lodrik {

enum OptionsStore : int {
  kStoreConfigRecords = 1,
  kStoreSettingsKeys = 2,
  kStoreGeneralSettings = 3,
  kStoreLook = 4,
};

// True when this write of the store is to fail (one failure used up).
bool TakeOptionsStoreFailure(int store);

}  // namespace lodrik

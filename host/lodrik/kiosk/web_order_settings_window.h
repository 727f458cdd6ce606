#pragma once
// The internet-order service's settings as a form a person fills in a
// window (web_order_settings_window.cpp), where no queued answer waits, and
// the service's side that keeps them (web_orders_host.cpp).
#include <string>

namespace lodrik {

// The settings form over the service's settings record and the order
// file's address: 0x5001 when they were stored, 0x5002 when it was
// cancelled or the store failed (the person is told).
int EditWebOrderSettingsInWindow();

// The service takes a settings record (448 bytes) and the order file's
// address and keeps them for the next start too (configuration record
// kWebOrderServiceRecord of the data folder); false when they could not
// be stored, and nothing changes then.
bool StoreWebOrderService(const void* record, int size, const std::string& address);
// The alert the start screen gives for waiting orders (HostWebOrderSettings):
// flags 0x1 flash, 0x2 play the sound file.
void StoreWebOrderAlert(int flags, const std::string& soundFile);

// The stored service: the settings record, then the address.
inline constexpr int kWebOrderServiceRecord = 9402;
inline constexpr int kWebOrderSettingsSize = 448;
inline constexpr int kWebOrderAddressSize = 256;

}  // namespace lodrik

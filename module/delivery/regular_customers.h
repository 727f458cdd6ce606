#pragma once
// Regular customers of deliveries: the customer register searched by phone,
// name and address.
#include <cstdint>

namespace mesora {

// The customer number of the regular customer with that phone (and name,
// address when given), 0 when there is none.
int32_t FindRegularCustomer(const char* phone, const char* name, const char* address);

}  // namespace mesora

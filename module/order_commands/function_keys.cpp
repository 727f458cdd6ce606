// The order window's function keys: the command the general settings give
// a key (F1-F10, F11, "@").
#include <cstdio>

#include "module/buttons/order_commands.h"
#include "module/inc/trace.h"
#include "module/order_window/zamowienie2.h"

namespace mesora {

int CZamowienie2::CommandForKey(int key) {
  MESORA_TRACE(-6204);
  const int slot = FunctionKeySlot(key);
  if (slot < 0) return key;
  const int n = opcjeOkna.Record().keyCommands[slot];
  if (n == 0) return 0;
  const OrderCommand* c = GetOrderCommand(n);
  if (!c) {
    // A stored number beyond the table (another version's settings, a
    // damaged record): the key stays off rather than run some other key.
    std::fprintf(stderr, "Mesora: klawisz %04X: brak polecenia %d\n", key, n);
    return 0;
  }
  return c->id;
}

}  // namespace mesora

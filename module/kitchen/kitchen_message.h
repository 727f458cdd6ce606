#pragma once
// A message to the kitchen: asked on the message screen, printed on the
// chosen message printers and shown on the kitchen display.

namespace mesora {

// Order data of a kitchen message.
struct KitchenMessageOrder {
  int hall = 0, table = 0, operatorNumber = 0, orderNumber = 0, deliveryWord = 0;
};
// Asks for the message and prints it on every chosen message printer; the
// kitchen display gets one record for all of them. 0 printed on at least
// one printer, 1 otherwise; *cancelled (when given) tells whether the
// waiter cancelled the message or chose no printer.
int PrintKitchenMessage(const KitchenMessageOrder& order, bool* cancelled = nullptr);

}  // namespace mesora

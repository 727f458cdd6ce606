#pragma once
// Stand-ins for the exchange directory's two serving steps, which another
// part of the module provides: each logs its call and does nothing.
namespace mesora {

class MobileLoggerRegistry;
class CTowaryGastro;

void HandleHandheldCommands(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue);
void ImportHandheldOrders(const char* directory, MobileLoggerRegistry* log, CTowaryGastro* catalogue);

}  // namespace mesora

#pragma once
// The catalogue the order screen opens with.
namespace mesora {

class CTowaryGastro;

// When the order screen opens: loads the selling catalogue (mode 0) and
// writes what it holds to the module log ("Katalog towarów wczytany ...").
// Answers the load's result, -1 when the host has no warehouse list.
int LoadOrderScreenCatalogue(CTowaryGastro& catalogue);

}  // namespace mesora

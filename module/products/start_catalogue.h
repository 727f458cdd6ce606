#pragma once
namespace mesora {
// At module start: when the host has a warehouse list, loads a selling
// catalogue (without happy hours) and writes what it holds to the module
// log; answers the number of products (-1 when there is nothing to load).
int LogCatalogueAtStart();
}  // namespace mesora

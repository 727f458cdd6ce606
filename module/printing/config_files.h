#pragma once
namespace mesora {

// Registers the printer settings, the print layouts and the phrase
// dictionary in the host's list of configuration files: 1 when all three
// were accepted, else 0.
int RegisterPrintingConfigFiles();

}  // namespace mesora

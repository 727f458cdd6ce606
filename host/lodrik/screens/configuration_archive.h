#pragma once
// The configuration archive of the manager's tools.
#include <string>

namespace lodrik {

// Packs this station's configuration (the configuration records, the INI
// files of the host's INI folder and of the data folder) into a new zip
// archive in the data folder's "ARCHIWUM_KONFIGURACJI" folder and tells the person
// where it is: 0 made, 1 not (told in a box). *made gets the archive's path.
int MakeConfigurationArchive(std::string* made = nullptr);

}  // namespace lodrik

#pragma once
// The host's product groups screen of the manager's tools.

namespace lodrik {

// The named product groups in their display order; choosing one asks its
// new name and stores it, then the list comes again; Esc ends. 0.
int RunProductGroupsScreen();

}  // namespace lodrik

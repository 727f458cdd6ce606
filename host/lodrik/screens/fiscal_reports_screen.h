#pragma once
// The host's screen of the fiscal printer's reports (the manager's tools).

namespace lodrik {

// Runs the list of the fiscal printer's periodic reports for printer 1
// (the main one) or 2 (the auxiliary one) until Esc: 0 when a report was
// printed, 1 when none was.
int RunFiscalReportsScreen(int printer);

}  // namespace lodrik

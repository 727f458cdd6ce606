#pragma once
// "Utarg": the totals of the closed bills and cash records that no shift
// report has counted yet, shown on the screen.

namespace mesora {

// Writes the summary into this station's "rap%d.txt" and shows it in the
// viewer: 0 shown (or stopped by the user), 1 when the closed bills cannot
// be opened (said) or the file cannot be written.
int PrintShiftSummary();

}  // namespace mesora

#pragma once
// The national e-invoice exchange (KSeF) of the manager's tools.

namespace lodrik {

// Direction 0 sends the stored invoices not sent yet, 1 fetches the
// acknowledgements (UPO) of those sent; a box says what was done. 0 when
// nothing failed.
int KsefExchange(int direction);

}  // namespace lodrik

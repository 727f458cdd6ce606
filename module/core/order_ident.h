#pragma once
// Order identifiers (Ident_dok) drawn from the host's counter 24.

namespace mesora {

// A new order identifier from the host's counter 24, above every one this
// program handed out; 0 when none can be had.
int NextIdentDok();
// Whether the module runs unattended (no boxes, automatic retries).
bool UnattendedMode();

}  // namespace mesora

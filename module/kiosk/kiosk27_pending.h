#pragma once
// Functions of other work the kiosk calls (their stand-ins live in
// kiosk27_pending.cpp until the real ones link).
namespace mesora {

// Promotions computed by the outside user program applied to the order: 2
// when they changed the order's value, 3 applied without a change, other
// values otherwise.
int ZastosujPromocjeZProgramu();

}  // namespace mesora

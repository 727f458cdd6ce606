#pragma once
// The restaurant start screen, built by the start screen's own work; until
// it lands a stand-in (floor21_pending.cpp) records its call and goes the
// way of the start screen's F2: straight into the working screen.
namespace mesora {

class CRestauracja;

// The start screen's closing command.
int RunRestaurantScreen(CRestauracja* screen);

}  // namespace mesora

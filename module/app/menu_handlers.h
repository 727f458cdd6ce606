#pragma once
// Handlers of the module's menu entries that open lists, host dialogs or
// the self-service order screen.
namespace mesora {

// The events list and its archive in the host's list window. 0.
int MenuImprezy(int parameter = 0);
int MenuImprezyArchiwum(int parameter = 0);
// The internet-order service's settings and its product mapping. 0.
int MenuWebOrderSettings(int parameter = 0);
int MenuWebProductMapping(int parameter = 0);
// Self-service: parameter 2 (the top menu's entry) opens the kiosk's order
// screen; any other parameter lets an operator log in (starting the login
// reader of the station's mode) and opens a fast-food order for them. In
// a run mode the host program ends afterwards. 0.
int MenuSamoobsluga(int parameter);

// Lists the entries run.
inline constexpr int kEventsList = 945;
inline constexpr int kEventsArchiveList = 948;

}  // namespace mesora

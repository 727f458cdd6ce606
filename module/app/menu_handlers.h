#pragma once
// Handlers of the module's menu entries that open host dialogs or the
// self-service order screen (the events lists' are the events dialog's).
namespace mesora {

// The internet-order service's settings and its product mapping. 0.
int MenuWebOrderSettings(int parameter = 0);
int MenuWebProductMapping(int parameter = 0);
// Self-service: parameter 2 (the top menu's entry) opens the kiosk's order
// screen; any other parameter lets an operator log in (starting the login
// reader of the station's mode) and opens a fast-food order for them. In
// a run mode the host program ends afterwards. 0.
int MenuSamoobsluga(int parameter);

}  // namespace mesora

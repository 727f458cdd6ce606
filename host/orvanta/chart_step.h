#pragma once
// The host's further plug-in, the chart launcher: loaded on first use from
// the path of the setting ORVANTA_CHART_PLUGIN (default libwykres.so beside
// the host program), its entry given the host's, and its chart call (30002)
// run by the script step
//   chart "<title>" <count> ["<values>" ["<labels>"]]
// with the values separated by blanks and the labels by '|'; "-" stands for
// no title, no values or no labels. Texts are UTF-8 (given to the launcher
// in the module code page).
#include "host/lodrik/dialogs/dialog_host.h"

namespace orvanta {

// Runs one chart step; the launcher's answer is printed. A step that cannot
// be run (a bad number, no launcher) is recorded as a script failure.
void RunChartStep(const lodrik::ScriptStep& step);
// Unloads the launcher when it was loaded.
void CloseChartLauncher();

}  // namespace orvanta

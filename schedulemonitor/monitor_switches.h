#pragma once
// The schedule monitor's command line: "-KONIEC", "-CZEKAJ=n", "-USLUGA",
// "-S tip text", and everything else passed on to the schedule program.
#include <optional>
#include <string>
#include <vector>

namespace schedulemonitor {

struct MonitorSwitches {
  bool stop = false;       // "-KONIEC": tell a running schedule to stop, then end
  bool service = false;    // "-USLUGA": start, wait, end; no tray
  unsigned delaySeconds = 0;
  std::string delayText;   // what stood behind "-CZEKAJ="
  std::string tipTail;     // from the first "-S" to the end, at most 31 characters
  std::string passOn;      // the switch text (capitals) after the monitor's own are taken out
};

// None when the delay is not a number from 0 to 1440 that ends the line
// (decimal, "0X" hexadecimal or a leading 0 octal); `error` then holds
// the message to log.
std::optional<MonitorSwitches> ParseMonitorSwitches(const std::string& commandLine, std::string* error);

// The passed-on text as arguments: split at blanks and tabs, double quotes
// keep blanks inside one argument and are dropped.
std::vector<std::string> SplitArguments(const std::string& text);

}  // namespace schedulemonitor

#pragma once
// The installation's own programs at the moments of the order window.
#include <string>
#include <vector>

namespace mesora {

// The moments, as the settings' program slots.
enum UserProgramSlot : int {
  kProgramEnter = 0,
  kProgramExit = 1,
  kProgramBeforePrint = 2,
  kProgramBillPrint = 3,
  kProgramAfterPrint = 4,
  kProgramAfterQuantity = 5,
  kProgramBeforeFinalBill = 6,
};

// A program's command line as its words: blanks separate them, double
// quotes keep blanks inside one; nothing else is special.
std::vector<std::string> SplitProgramLine(const char* line);
// Runs the command line's program with its words as arguments and waits:
// 0 when it returned 0, -3 (said to the waiter) when it could not start or
// returned another code.
int RunProgramAndWait(const char* commandLine);
// The number after the first "RETURN=" line of the file (any case), 0
// without one.
int ReadUserProgramReturn(const std::string& path);
// Where the order is handed over: "Zamowienie.txt" of the station's data
// folder.
std::string UserProgramFile();

}  // namespace mesora

#pragma once
// The installation's own programs on the order being taken: at eight
// moments of the order window the order is written to "Zamowienie.txt", the
// program of that moment runs (from its argument vector, in the station's
// hand-off folder, with a bounded wait) and the file it leaves is read back
// into the order. A program path holding ".menu" names a menu file of
// programs and fixed discounts. The host's promotion engine is applied to
// the order through the same lines (ZastosujPromocjeZProgramu).
//
// Command lines: blanks separate the words, double quotes keep blanks
// inside one word (a quote itself cannot be given); nothing else is
// special, no shell reads the line.
//
// The answer is checked whole before it touches the order: a file over
// 4 MiB, a byte below 32 (other than tab and line ends), a number that does
// not read as one, a negative "Danie" or "PozWDaniu", a quantity or a price
// out of range, or a "RETURN=" without a number refuses the whole answer
// with a message naming the line; the order stays as it was. A value the
// program left as it was written changes nothing (a quantity of 0.2885
// written as 0.289 stays 0.2885).
//
// Settings (section "Gastro"): "UserProgram" and the seven moment keys
// (COpcjeOgolne), and "CzasProgramuUzytkownika", the seconds a program may
// run (default 120, 1-3600): a program still running then is stopped,
// said to the waiter, and its answer is not read.
#include <cstdint>
#include <string>
#include <vector>

#include "module/inc/order_records.h"

namespace mesora {

class CZamowienie2;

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

// The user program's flags of the local settings ("UserProgram", second
// value): it waits for the line tapped after the command, and the command
// stays armed after a line.
inline constexpr uint16_t kUserProgramWaitsForLine = 0x0001;
inline constexpr uint16_t kUserProgramStaysArmed = 0x0002;

// Results of the hand-off besides the program's "RETURN=" value.
inline constexpr int kProgramMenuLineFailed = 1;
inline constexpr int kProgramMenuClosed = -1;
inline constexpr int kProgramMenuUnreadable = -2;
inline constexpr int kProgramFailed = -3;
// ImportOrderFromUserProgram: the answer was refused whole (said).
inline constexpr int kProgramAnswerRefused = -4;

std::vector<std::string> SplitProgramLine(const char* line);
// Where the order is handed over: the station's own folder under the data
// folder ("PROGRAMY/<computer name>"), made when missing; empty when it
// cannot be.
std::string UserProgramFolder();
// "Zamowienie.txt" of that folder.
std::string UserProgramFile();
// Runs the command line's program with its words as arguments in the
// hand-off folder and waits (bounded): 0 when it returned 0, -3 (said to
// the waiter) when it could not start, returned another code, was ended by
// a signal or ran too long.
int RunProgramAndWait(const char* commandLine);
// The number after the first "RETURN=" line of the file (any case), 0
// without one.
int ReadUserProgramReturn(const std::string& path);
// Splits "key=value" at the first '=': both trimmed and cut to their
// buffers, the value without its line end. False without a '='.
bool ParseKeyValueLine(const char* line, char* key, int keySize, char* value, int valueSize);
// The VAT code of a VAT text ("zw" 5, "23" 33, "22" 1, ...) and back.
int ParseVatCode(const char* text);
std::string VatCodeText(int code);

// The order (null lists/counts: the window's own) into the file: 0 written
// (also when a write failed part-way: writing stops there), 1 the file
// could not be made.
int ExportOrderForUserProgram(const std::string& path, int selectedPosition, int selectedList, CZamowienie2& window,
                              OrderItemRecord* const* lists = nullptr, const int* counts = nullptr);
// The file read back into the window's order: the "RETURN=" value, -1 when
// a new line could not be inserted, -2 when the file could not be opened,
// kProgramAnswerRefused when the answer was refused (nothing changed).
int ImportOrderFromUserProgram(CZamowienie2& window);
// Export, run (or the menu) and import: 0 done, 1 the program of a menu
// line failed, -1 the menu was closed without a choice, -2 the menu file
// could not be opened, -3 export, program or import failed, else the
// program's "RETURN=" value.
int RunUserProgramOnOrder(const char* program, int selectedPosition, int selectedList, CZamowienie2& window);

// The moments: the result of RunUserProgramOnOrder, 0 without a program.
// An empty "UserProgram" explains where programs are set.
int RunHookUserProgram(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookEnterProgram(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookExitProgram(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookBeforePrint(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookBillPrint(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookAfterPrint(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookAfterQuantity(CZamowienie2& window, int selectedPosition, int selectedList);
int RunHookBeforeRachunekPrint(CZamowienie2& window, int selectedPosition, int selectedList);

// The host's promotions applied to lists 0-2: 0 nothing changed, 1 error
// (said), 2 lines changed or added, 3 only a discount line was added.
int ZastosujPromocjeZProgramu(CZamowienie2& window);

}  // namespace mesora

#pragma once
// Moving items between the order being split and the second order: the
// quantity a press on a row's cell asks for, the "half" command and the
// check that both orders still add up to the order as it was.
#include <cstdint>

namespace mesora {

class CZamowienie2;
struct OrderItemRecord;

inline constexpr int kSplitTemplate = 32190;
// Controls of the split dialog: the two lists (list control, first cell),
// the buttons that choose the list shown, "half", the exit.
inline constexpr int kSplitFirstList = 16642;
inline constexpr int kSplitSecondList = 16643;
inline constexpr int kSplitFirstCell = 17665;
inline constexpr int kSplitSecondCell = 17715;
inline constexpr int kSplitListRows = 8;
inline constexpr int kSplitFirstListButton = 16651;
inline constexpr int kSplitHalf = 0x3D00;  // F3
inline constexpr int kSplitExit = 17409;

// Runs the split dialog over the window's order (its lists) and the
// second order (its second set of lists): the end code.
int RunSplitDialog(CZamowienie2& w);

// Lines left with nothing leave the list (course separators stay).
void DropEmptyLines(OrderItemRecord* list, int& count);

// The quantity (thousandths) a press on cell 0-2 of a row moves: cell 0 the
// whole line, cell 1 the number typed on the pad (in thousandths, at most
// the line's quantity; 0 when cancelled), cell 2 one unit when the line
// holds more than one, else the whole line.
int AskQuantityToMove(const char* lineName, int32_t quantity, int cell);

// Half of a quantity in thousandths, rounded toward zero.
inline int32_t HalfQuantity(int32_t quantity) { return quantity / 2; }

// The value (money x 10,000) of lists 0-2 of both orders of the window.
double ValueOfBothOrders(CZamowienie2& w);
// "Na pół": half of every line of lists 0-2 of the order being split that
// is neither an add-on nor a set component goes to the second order; a
// failure is said and the rest of that list skipped. The lines moved.
int MoveHalfOfEveryLine(CZamowienie2& w);
// The sum check after a move: the current lists of both orders rebuilt; a
// sum that differs from `before` by 0.00001 or more is said. 1 when the
// sums agree.
int CheckSumsAfterMove(CZamowienie2& w, double before);

}  // namespace mesora

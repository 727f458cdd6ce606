#pragma once
// Moving items between the order being split and the second order: the
// quantity a press on a row's cell asks for, the "half" command and the
// check that both orders still add up to the order as it was.
#include <cstdint>

namespace mesora {

class CZamowienie2;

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

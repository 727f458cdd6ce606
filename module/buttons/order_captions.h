#pragma once
// Texts the order window and its neighbours show about an order and the
// logged-in operator: a table or order button's state, the operator's
// caption.
#include "module/inc/order_records.h"
#include "module/inc/table_button_state.h"

namespace mesora {

// The state of a table or order button from an order header. With a null
// label the record is cleared and nothing else is done. Answers `state`.
TableButtonState* FillOrderButtonState(TableButtonState* state, const char* label, const OrderHeaderRecord* header);
// The moment of the order's last change (seconds since 1970, local
// calendar time): its opening date with the time of the last change, a
// day later when that time lies before the opening; 0 without a time.
int64_t LastChangeMoment(const OrderHeaderRecord& header);

// The operator caption of the running window (control 17415): the name in
// green, or "Brak operatora / Zaloguj się!" in red without one.
void SetOperatorCaption(const char* name);

// Orders of the internet shop waiting: when more than *said arrived the
// configured alert sounds and the count is shown; *said follows the count.
void AnnounceWebOrders(int* said);

// Controls of the order window the captions go to.
inline constexpr int kOrderTitleControl = 16675;
inline constexpr int kOperatorCaptionControl = 17415;
inline constexpr int kChangeLabelControl = 17863;
inline constexpr int kBillPanelAreaControl = 26036;
inline constexpr int kBackgroundCaptionControl = 26024;

// Appends c when the text (of size bytes) has room: 1 appended.
int AppendCharToText(char* text, char c, int size);
// The number written in a typed text (0 when none).
double ParseEnteredNumber(const char* text);

}  // namespace mesora

#pragma once
// Booking a handheld's order file into an open order: the order found or
// made, locked, the received items merged into the stored ones, the
// changes printed in the kitchen and saved, then the file's command (a
// finish of the bill, a hotel charge, a pre-bill) carried out and the
// handheld answered.
#include "module/inc/order_records.h"

namespace mesora {

class CTowaryGastro;
class MobileLoggerRegistry;

// The number of changes booked (0 or more), -1 on failure (the handheld
// then gets an answer file saying why, the stored order is untouched).
int ImportHandheldOrder(const char* directory, const char* fileName, MobileLoggerRegistry* log,
                        CTowaryGastro* catalogue);
// 1 when the two item records differ in any byte, else 0.
int ItemsDiffer(const OrderItemRecord* a, const OrderItemRecord* b);

// Whether the handheld may close bills as fiscalised on itself ("FISKALNY"):
// INI section "Pondrel", key "Fiskalny<NN>" set to 1 (off by default).
bool HandheldIsFiscal(int handheld);

}  // namespace mesora

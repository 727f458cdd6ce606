#pragma once
// Kitchen tickets: which of an order's lines go to which kitchen printer,
// one ticket per printer rendered from its kitchen templates, previewed,
// journalled and sent; the printers that printed are reported back.
#include <functional>

#include "module/printing/print_jobs.h"

namespace mesora {

// The order's first three lists (the fourth, cancelled lines, only in the
// summary). *printedMask gets the bit of every kitchen printer that printed
// and of those the send left out (not chosen); a printer switched off or
// one whose send failed keeps its bit clear, so its lines stay to be
// printed. handheld: a send of the handheld service (no boxes, its own
// preview option); fire: every line with the "NaOgien" template. 0 a
// kitchen printer was handled (printed, failed, switched off or not
// chosen), 1 kitchen printers exist and none was handled (nothing to
// print, or a preview cancelled), 2 no kitchen printer is defined.
// printerSent, when given, is told each printer (0-11) right after its
// ticket went out, before the next printer is sent to.
int PrintKitchenTickets(PrintOrder& order, int* printedMask, int handheld, int fire, int zone, int printerMask,
                        const std::function<void(int)>* printerSent = nullptr);

// Merges one line into the summary of capacity entries (the used ones
// first, an entry without a product ends them): the entry of the line's
// product takes its quantity (one unit for a product counted by pieces)
// and cancelled quantity, else the first empty entry takes the line. The
// entry's index; -1 for a line the summary leaves out or when it is full.
int SummaryAddLine(OrderItemRecord* summary, int capacity, const OrderItemRecord* line);

// One printer's ticket into the spool file: 0 lines printed, 1 the ticket
// is empty, -1 the file cannot be created.
int RenderKitchenTicket(CDrukarki& holder, const PrintOrder& order, int printer, const char* spoolPath, int fire,
                        int zone);

// The text written into a printer's journal after a failed ticket.
extern const char* const kKitchenPrintFailedNote;

}  // namespace mesora

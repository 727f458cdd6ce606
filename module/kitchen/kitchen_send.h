#pragma once
// Kitchen tickets: which of an order's lines go to which kitchen printer,
// one ticket per printer rendered from its kitchen templates, previewed,
// journalled and sent; the printers that printed are reported back.
#include "module/kitchen/print_jobs.h"

namespace mesora {

// The order's first three lists (the fourth, cancelled lines, is not
// printed). *printedMask gets the bit of every kitchen printer that printed
// or counts as done (not active, not chosen). handheld: a send of the
// handheld service (no boxes, its own preview option); fire: every line
// with the "NaOgien" template. 0 a kitchen printer was handled, 1 kitchen
// printers exist and none printed, 2 no kitchen printer is defined.
int PrintKitchenTickets(PrintOrder& order, int* printedMask, int handheld, int fire, int zone, int printerMask);

// One printer's ticket into the spool file: 0 lines printed, 1 the ticket
// is empty, -1 the file cannot be created.
int RenderKitchenTicket(CDrukarki& holder, const PrintOrder& order, int printer, const char* spoolPath, int fire,
                        int zone);

// The text written into a printer's journal after a failed ticket.
extern const char* const kKitchenPrintFailedNote;

}  // namespace mesora
